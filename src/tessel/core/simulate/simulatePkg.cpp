// Start-up and shut-down of the simulation package. The simulation state is
// created by the simulation commands; until those exist there is none.
#include "tessel/core/simulate/simulate.h"

void Simulate_Pkg_init(TesselEnv_ptr) {}

void Simulate_Pkg_quit(TesselEnv_ptr) {}
