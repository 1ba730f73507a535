// Registration of the bdd commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/bdd/bddCmd.h"

void Bdd_Init(TesselEnv_ptr) {}

void Bdd_End(TesselEnv_ptr) {}
