// Registration of the prop commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/prop/propCmd.h"

void PropPkg_init_cmd(TesselEnv_ptr) {}

void PropPkg_quit_cmd(TesselEnv_ptr) {}
