// Start-up and shut-down of the formula package. Its expression manager,
// recogniser and rewriters join here as they are built; for now the package
// holds no state.
#include "tessel/core/wff/wff.h"

void WffPkg_init(TesselEnv_ptr) {}

void WffPkg_quit(TesselEnv_ptr) {}
