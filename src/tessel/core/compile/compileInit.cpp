// Start-up and shut-down of the compilation package. Start-up makes the
// phase record of the model pipeline; shut-down frees it, so a reset starts
// every phase afresh. The machines and the flat hierarchy are built by the
// model commands; until those exist the package holds nothing else.
#include "tessel/core/compile/compile.h"

#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"

void Compile_init(TesselEnv_ptr) {
  cmps = cmp_struct_init();
}

void Compile_quit(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 2))
    Logger_log(LOGGER(TesselEnv_get_value(env, ENV_LOGGER)), "Shutting down the compiler...\n");
  cmp_struct_quit(cmps);
  cmps = nullptr;
}
