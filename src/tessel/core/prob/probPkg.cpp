// Start-up and shut-down of the problem package. The property database joins
// with the properties package; until then the environment holds none.
#include "tessel/core/prob/prob.h"

void ProbPkg_init(TesselEnv_ptr) {}

void ProbPkg_quit(TesselEnv_ptr) {}
