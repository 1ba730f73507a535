// Registration of the enc commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/enc/encCmd.h"

void Enc_add_commands(TesselEnv_ptr) {}
