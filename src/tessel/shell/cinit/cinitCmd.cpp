// The framework's own commands. `reset` accepts only -h and no further word;
// anything else prints its usage on the error stream and fails.
#include "tessel/shell/cinit/cinitCmd.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

constexpr Cmd_CommandTexts RESET_TEXTS = {
    .help = "Command reset: resets the whole system\n"
            "\n"
            "usage: reset [-h]\n"
            "\n"
            "Throws away the model and everything computed from it (hierarchy, encodings,\n"
            "machines, properties and traces), keeping the options, aliases and history.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: reset [-h]\n"
             "   -h \t\tPrints the command usage.\n",
};

} // namespace

int CommandCmdReset(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state state;
  Utils_getopt_init(&state);
  if (Utils_getopt(&state, argc, argv, "h") != -1) return Cmd_CommandUsage(env, RESET_TEXTS);
  if (argc != state.optind) return Cmd_CommandUsage(env, RESET_TEXTS);
  TesselCore_reset(env);
  return 0;
}

void cinit_AddCmd(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "reset", .fp = CommandCmdReset, .texts = &RESET_TEXTS, .reentrant = false},
  };
  Cmd_CommandAddTable(env, commands);
}
