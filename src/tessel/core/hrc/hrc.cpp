// Start-up and shut-down of the module hierarchy package. The hierarchy
// itself is built by the model reader; until that exists there is nothing to
// create at start-up nor to free at shut-down.
#include "tessel/core/hrc/hrc.h"

void Hrc_init(TesselEnv_ptr) {}

void Hrc_quit(TesselEnv_ptr) {}
