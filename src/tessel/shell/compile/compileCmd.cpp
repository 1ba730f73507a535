// Registration of the compile commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/compile/compileCmd.h"

void Compile_init_cmd(TesselEnv_ptr) {}
