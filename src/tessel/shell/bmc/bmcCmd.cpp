// Registration of the bmc commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/bmc/bmcCmd.h"

void Bmc_AddCmd(TesselEnv_ptr) {}

void Bmc_Cmd_quit(TesselEnv_ptr) {}
