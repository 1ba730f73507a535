// Registration of the mc commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/mc/mcCmd.h"

void Mc_Init(TesselEnv_ptr) {}

void Mc_End(TesselEnv_ptr) {}
