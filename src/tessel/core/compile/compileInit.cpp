// Start-up and shut-down of the compilation package. The machines and the
// flat hierarchy it frees are built by the model commands; until those exist
// the package holds nothing, and shut-down only announces itself.
#include "tessel/core/compile/compile.h"

#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"

void Compile_init(TesselEnv_ptr) {}

void Compile_quit(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 2))
    Logger_log(LOGGER(TesselEnv_get_value(env, ENV_LOGGER)), "Shutting down the compiler...\n");
}
