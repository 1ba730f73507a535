// The framework's own commands. `reset` accepts only -h and no further word;
// anything else prints its usage on the error stream and fails.
#include "tessel/shell/cinit/cinitCmd.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

int usage_reset(TesselEnv_ptr env) {
  StreamMgr_ptr streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "usage: reset [-h]\n");
  StreamMgr_print_error(streams, "   -h \t\tPrints the command usage.\n");
  return 1;
}

} // namespace

int CommandCmdReset(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state state;
  Utils_getopt_init(&state);
  if (Utils_getopt(&state, argc, argv, "h") != -1) return usage_reset(env);
  if (argc != state.optind) return usage_reset(env);
  TesselCore_reset(env);
  return 0;
}

void cinit_AddCmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "reset", CommandCmdReset, 0, false);
}
