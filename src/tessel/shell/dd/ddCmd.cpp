// Registration of the dd commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/dd/ddCmd.h"

void dd_AddCmd(TesselEnv_ptr) {}
