// A soak of heartbeats given as text, the way a user or a monitoring
// service feeds a monitor: `heartbeat -n 0 -c "<observation>"` through the
// shell, 10^6 times, reporting the peak memory of the process after 10^4
// heartbeats and at the end. Parsing and compiling an observation must
// leave nothing behind, so the two peaks should be within a few megabytes.
//
// The model is a ring of 6 token-passing processes (12 state bits: t<i>
// holds the token, c<i> is in its critical section); the property is
// G F (t0 & !c0 & X (t0 & !c0 & X c0)), which no finite run decides. The
// observations come from a run of the ring simulated here, every state bit
// observed, each written as a conjunction of literals. There is no peer:
// the figures are the two peaks and their difference.
//
// Usage: rv_heartbeat_text_bench [heartbeats]   (default 1000000)
#include "../tessel/generated_models.h"
#include "ring_run.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"
#include "wardex-lite/core/wardex_lite.h"
#include "wardex-lite/shell/cinit/WardexLiteShell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kProcesses = 6;

// The peak resident size of the process so far, in kilobytes.
long peak_kb() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(status);
  return kb;
}

void start_layer(TesselEnv_ptr env) {
  Wardex_lite_Init(env);
}
void stop_layer(TesselEnv_ptr env) {
  Wardex_lite_Quit(env);
}
void start_commands(TesselEnv_ptr env) {
  Wardex_lite_init_cmd(env);
}
void stop_commands(TesselEnv_ptr env) {
  Wardex_lite_quit_cmd(env);
}

// The state of the ring written as a heartbeat command.
std::string heartbeat_command(const bench_models::RingRun& ring) {
  std::string text = "heartbeat -n 0 -c \"";
  for (int i = 0; i < ring.n; ++i) {
    text += (i > 0 ? " & " : "") + std::string(ring.t[i] ? "" : "!") + "t" + std::to_string(i);
    text += std::string(" & ") + (ring.c[i] ? "" : "!") + "c" + std::to_string(i);
  }
  return text + "\"";
}

} // namespace

int main(int argc, char** argv) {
  const long heartbeats = argc > 1 ? std::atol(argv[1]) : 1000000;

  TesselCore_init_data();
  TesselShell_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  FP_V_E addons[2][2] = {{start_layer, stop_layer}, {CInit_init_cmd, CInit_quit_cmd}};
  TesselCore_init(env, addons, 2);
  start_commands(env);
  FILE* sink = std::fopen("/dev/null", "w");
  StreamMgr_set_output_stream(TesselEnv_streams(env), sink);

  std::string text = bench_models::model_text(bench_models::RING, kProcesses);
  text += "LTLSPEC G F (t0 & !c0 & X (t0 & !c0 & X c0))\n";
  const std::string path = bench_models::write_model_file(text);
  const bool ok =
      !path.empty() && Cmd_CommandExecute(env, ("read_model -i " + path).c_str()) == 0 &&
      Cmd_CommandExecute(env, "go") == 0 && Cmd_CommandExecute(env, "build_monitor -n 0") == 0;
  if (!path.empty()) unlink(path.c_str());
  if (!ok) {
    std::fprintf(stderr, "rv_heartbeat_text_bench: the model or the monitor could not be built\n");
    return 1;
  }

  std::mt19937 rng(1);
  bench_models::RingRun ring(kProcesses);
  long failed = 0;
  long early = -1;
  const long early_at = heartbeats < 10000 ? heartbeats : 10000;
  const double t0 = bench_models::cpu_seconds();
  for (long i = 1; i <= heartbeats; ++i) {
    if (Cmd_CommandExecute(env, heartbeat_command(ring).c_str()) != 0) ++failed;
    ring.step(rng);
    if (i == early_at) early = peak_kb();
  }
  const double seconds = bench_models::cpu_seconds() - t0;
  const long last = peak_kb();
  std::printf("text heartbeats: ring of %d processes, %d observed bits\n", kProcesses,
              2 * kProcesses);
  std::printf("heartbeats %ld  seconds %.1f  heartbeats/s %.0f  failed %ld\n", heartbeats, seconds,
              heartbeats / seconds, failed);
  std::printf("peak memory after %ld: %.1f MB  after %ld: %.1f MB  growth %.1f MB\n", early_at,
              early / 1024.0, heartbeats, last / 1024.0, (last - early) / 1024.0);

  std::fclose(StreamMgr_reset_output_stream(TesselEnv_streams(env)));
  stop_commands(env);
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  TesselCore_free_data();
  return failed == 0 ? 0 : 1;
}
