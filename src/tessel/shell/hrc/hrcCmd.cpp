// Registration of the hrc commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/hrc/hrcCmd.h"

void Hrc_init_cmd(TesselEnv_ptr) {}

void Hrc_quit_cmd(TesselEnv_ptr) {}
