// qe_go and _qe_qrx_benchmark. qe_go reads its two option letters itself:
// an unknown letter is "Bad usage." without the option scanner's message.
#include "caldra/shell/qe/qeCmd.h"

#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/qe/utils/QeUtils.h"

#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstring>

namespace {

// Implements the quantifier elimination commands: one reads a problem file, runs the engine on it
// and can print the result, the other passes its arguments to a benchmark helper. The main command
// checks its arguments, opens the file, refuses to run once a BDD encoder exists, and calls the
// engine under error protection so that the file can be closed first when an error is raised. The
// two usage helpers return 1, so callers can return their result directly.
int usage(TesselEnv_ptr env) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_output(streams, "\nusage: %s [-h]\n", "qe_go");
  StreamMgr_print_output(streams, "  -h         \tPrints the command usage.\n");
  return 1;
}

int bad_usage(TesselEnv_ptr env) {
  StreamMgr_print_error(TesselEnv_streams(env), "Bad usage.\n");
  return 1;
}

} // namespace

int Qe_cmd_go(TesselEnv_ptr env, int argc, char** argv) {
  QeOpts opts;
  Qe_get_opts(&opts, TesselEnv_options(env));
  bool show = false;
  int options = 0;
  // The last word is taken as the file name, so the scan stops before it: in "qe_go -s p" argc is
  // 3 and just argv[1] is read as an option.
  for (int i = 1; i < argc - 1 && argv[i][0] == '-'; ++i) {
    if (++options > 2 || std::strlen(argv[i]) != 2) return bad_usage(env);
    if (argv[i][1] == 'h') return usage(env);
    if (argv[i][1] != 's') return bad_usage(env);
    show = true;
  }
  // A lone -h is the last word, so the loop above has no round for it and it needs its own test.
  if (argc == 2 && std::strcmp(argv[1], "-h") == 0) return usage(env);
  if (argc < 2) return bad_usage(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* file = std::fopen(argv[argc - 1], "r");
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Cannot open file.\n");
    return bad_usage(env);
  }
  if (TesselEnv_has_value(env, ENV_BDD_ENCODER)) {
    StreamMgr_print_error(streams, "Cannot go after another go.\n");
    std::fclose(file);
    return 1;
  }
  node_ptr result = Nil;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const int failed =
      ErrorMgr_protect(errors, [&] { result = Qe_go(env, file, opts, argv[argc - 1]); });
  std::fclose(file);
  // The caught error is passed on here, after the file has been closed.
  if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
  if (result == Nil) return 1;
  if (show) StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env), "%N\n", result);
  return 0;
}

int Qe_Qrx_cmd_benchmark(TesselEnv_ptr env, int argc, char** argv) {
  return Qe_utils_cmd_benchmark(Qe_Qrx_print_benchmark, env, argc, argv);
}

void Qe_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAdd(env, "_qe_qrx_benchmark", Qe_Qrx_cmd_benchmark, 0, true);
  Cmd_CommandAdd(env, "qe_go", Qe_cmd_go, 0, false);
}

void Qe_quit_cmd(TesselEnv_ptr env) {
  // The second command is removed if the first removal succeeded.
  if (Cmd_CommandRemove(env, "_qe_qrx_benchmark")) Cmd_CommandRemove(env, "qe_go");
}
