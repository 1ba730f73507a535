// The processor time of one shell command after others, read on the
// thread's clock (nanoseconds: the shell's `time` prints hundredths of a
// second, too coarse for a stage of tens of milliseconds, and the
// difference of two whole runs is lost in a loaded machine's noise). The
// commands run in turn through the shell; the last one is timed and its
// seconds printed. large_model_read.py's stages alone, e.g.:
//
//   stage_time_bench "read_model -i m.smv" flatten_hierarchy encode_variables
//
// Usage: stage_time_bench COMMAND... (the last one timed; exit status 1
// when a command fails)
#include "generated_models.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: stage_time_bench COMMAND... (the last one timed)\n");
    return 2;
  }
  TesselCore_init_data();
  TesselShell_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  FP_V_E addons[1][2] = {{CInit_init_cmd, CInit_quit_cmd}};
  TesselCore_init(env, addons, 1);
  FILE* sink = std::fopen("/dev/null", "w");
  StreamMgr_set_output_stream(TesselEnv_streams(env), sink);
  int status = 0;
  double seconds = 0;
  for (int i = 1; i < argc && status == 0; ++i) {
    const double t0 = bench_models::cpu_seconds();
    status = Cmd_CommandExecute(env, argv[i]);
    seconds = bench_models::cpu_seconds() - t0;
  }
  std::fclose(StreamMgr_reset_output_stream(TesselEnv_streams(env)));
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  TesselCore_free_data();
  if (status != 0) {
    std::fprintf(stderr, "stage_time_bench: a command failed\n");
    return 1;
  }
  std::printf("%.6f\n", seconds);
  return 0;
}
