// Start-up and shut-down of the trace package. The trace manager joins with
// the trace package; until then the environment holds none (and the option
// of the default trace plugin accepts any index).
#include "tessel/core/trace/pkg_trace.h"

void TracePkg_init(TesselEnv_ptr) {}

void TracePkg_quit(TesselEnv_ptr) {}
