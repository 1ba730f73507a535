// Registration of the simulate commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/simulate/simulateCmd.h"

void Simulate_Cmd_init(TesselEnv_ptr) {}

void Simulate_Cmd_quit(TesselEnv_ptr) {}
