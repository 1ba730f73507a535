// Registration of the utils commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/utils/utilsCmd.h"

void Utils_init_cmd(TesselEnv_ptr) {}

void Utils_quit_cmd(TesselEnv_ptr) {}
