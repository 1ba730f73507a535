// Start-up and shut-down of the machines package: the machines live in the
// environment slots of the compilation package, so there is nothing to do.
#include "tessel/core/fsm/fsm.h"

void Fsm_init(TesselEnv_ptr) {}

void Fsm_quit(TesselEnv_ptr) {}
