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
//
// To profile the timed command alone, run it under perf with the events
// disabled and a control pipe, and name the pipe's two descriptors in
// STAGE_PERF_CTL ("CONTROL,ACK"): the events are enabled just before the
// last command and disabled just after, e.g.
//
//   mkfifo c a; STAGE_PERF_CTL=9,10 perf record -D -1 --control fd:9,10 ...
//     9<>c 10<>a
#include "generated_models.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Sends perf one control word ("enable" or "disable") through the
// descriptors STAGE_PERF_CTL names and waits for its acknowledgement.
void perf_control(const char* word) {
  const char* fds = std::getenv("STAGE_PERF_CTL");
  int ctl = -1;
  int ack = -1;
  if (fds == nullptr || std::sscanf(fds, "%d,%d", &ctl, &ack) != 2) return;
  if (write(ctl, word, std::strlen(word)) < 0) return;
  char reply[8];
  (void)!read(ack, reply, sizeof reply);
}

} // namespace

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
    const bool last = i + 1 == argc;
    if (last) perf_control("enable");
    const double t0 = bench_models::cpu_seconds();
    status = Cmd_CommandExecute(env, argv[i]);
    seconds = bench_models::cpu_seconds() - t0;
    if (last) perf_control("disable");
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
