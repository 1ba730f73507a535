// The framework's own commands. `reset` accepts only -h and no further word;
// anything else prints its usage on the error stream and fails.
// `print_usage` prints the process's CPU and BDD statistics; words after
// its options are ignored.
#include "tessel/shell/cinit/cinitCmd.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

// Both commands follow one path: a single call of Utils_getopt with "h" sends -h and unknown
// options to the usage text, and what remains goes to one core function. The rows in cinit_AddCmd
// bind each body to its texts.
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

constexpr Cmd_CommandTexts PRINT_USAGE_TEXTS = {
    .help = "Command print_usage: prints processor and BDD statistics\n"
            "\n"
            "usage: print_usage [-h]\n"
            "\n"
            "Prints the resources the process has used so far, the number of BDD nodes\n"
            "allocated and, once the BDD model is built, its statistics.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n",
    .usage = "usage: print_usage [-h]\n"
             "   -h \t\tPrints the command usage.\n",
};

} // namespace

// The result is whatever Compile_print_usage yields. The word count is not compared with optind,
// which is why extra words do no harm here.
int CommandPrintUsage(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state state;
  Utils_getopt_init(&state);
  if (Utils_getopt(&state, argc, argv, "h") != -1) return Cmd_CommandUsage(env, PRINT_USAGE_TEXTS);
  return Compile_print_usage(env, StreamMgr_get_output_stream(TesselEnv_streams(env)));
}

// All checks come before TesselCore_reset, since the model cannot be brought back once it is
// thrown away.
int CommandCmdReset(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state state;
  Utils_getopt_init(&state);
  if (Utils_getopt(&state, argc, argv, "h") != -1) return Cmd_CommandUsage(env, RESET_TEXTS);
  // With plain "reset" argc and optind are both 1; "reset now" has argc 2 and is refused without
  // touching the model.
  if (argc != state.optind) return Cmd_CommandUsage(env, RESET_TEXTS);
  TesselCore_reset(env);
  return 0;
}

void cinit_AddCmd(TesselEnv_ptr env) {
  // An interrupt in the middle of a reset may leave structures half torn down, so that row is
  // marked not reentrant; print_usage keeps the default true.
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "reset", .fp = CommandCmdReset, .texts = &RESET_TEXTS, .reentrant = false},
      {.name = "print_usage", .fp = CommandPrintUsage, .texts = &PRINT_USAGE_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}
