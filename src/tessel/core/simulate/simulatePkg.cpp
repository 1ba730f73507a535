// Start-up and shut-down of the simulation package. The simulation state is
// created by the first pick of a state and destroyed here.
#include "tessel/core/simulate/SimulateState.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/utils/TesselEnv.h"

void Simulate_Pkg_init(TesselEnv_ptr) {}

void Simulate_Pkg_quit(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, ENV_SIMULATE_STATE)) return;
  SimulateState_destroy(SIMULATE_STATE(TesselEnv_remove_value(env, ENV_SIMULATE_STATE)));
}
