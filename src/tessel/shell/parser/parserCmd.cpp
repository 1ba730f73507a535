// Registration of the parser commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/parser/parserCmd.h"

void Parser_Cmd_init(TesselEnv_ptr) {}
