// Registration of the trace commands. The commands join here with the package
// that performs them; until then the group registers nothing.
#include "tessel/shell/trace/traceCmd.h"

void traceCmd_init(TesselEnv_ptr) {}
