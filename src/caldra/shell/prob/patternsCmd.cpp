// compile_patterns: the flattened model's patterns into the property
// database.
#include "caldra/shell/prob/patternsCmd.h"

#include "caldra/core/prob/patterns/PropPattern.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

// Registers, runs and removes the command that compiles property patterns into the property
// database. The handler takes no option but -h, insists on a flattened model, and returns the
// status of the compile step as its own.
constexpr Cmd_CommandTexts COMPILE_PATTERNS_TEXTS = {
    .help = nullptr,
    .usage = "usage: compile_patterns [-h] \n"
             "  -h \t\tPrints the command usage.\n",
};

const Cmd_CommandRow PATTERNS_COMMANDS[] = {
    {"compile_patterns", CommandCompilePatterns, &COMPILE_PATTERNS_TEXTS, true, 0},
};

} // namespace

int CommandCompilePatterns(TesselEnv_ptr env, int argc, char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  // The first option found, be it -h or an unknown letter, already means usage, so one scanner
  // call is enough.
  if (Utils_getopt(&st, argc, argv, "h") != -1 || st.optind != argc)
    return Cmd_CommandUsage(env, COMPILE_PATTERNS_TEXTS);
  if (Compile_check_if_flattening_was_built(
          env, StreamMgr_get_error_stream(TesselEnv_streams(env))) != 0)
    return 1;
  return PatternsCompile_AndUpdatePropertyDatabase(env);
}

void PatternsPkg_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, PATTERNS_COMMANDS);
}

void PatternsPkg_quit_cmd(TesselEnv_ptr env) {
  // Walks the table used for registration, so a row added there is removed here too.
  for (const Cmd_CommandRow& row : PATTERNS_COMMANDS)
    (void)Cmd_CommandRemove(env, row.name);
}
