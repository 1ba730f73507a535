// Registration of the ltl commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/ltl/ltlCmd.h"

void Ltl_Init(TesselEnv_ptr) {}
