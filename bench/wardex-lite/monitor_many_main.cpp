// Building many monitors of one model, each build timed on its own: the
// model of `monitor_many.sh` (ten variables 0..3) and N LTL properties
// `G (xi < 3 -> F xj = k)`; `build_monitor -n i` runs once on each property
// through the shell, every monitor kept, and the processor time of each
// build is read with the thread's clock (nanoseconds: a build of the first
// window takes a fraction of a millisecond, below the shell's `time`). Then
// the layer's quit removes every monitor, timed the same way. Prints the
// mean milliseconds per build of windows of W builds at the first build,
// the 100th and the N-th, the ratio of the last to the first (flat near 1
// when a build does not depend on how many monitors exist; goal within 2)
// and the quit. No peer.
//
// Usage: rv_monitor_many_bench [N [W]]   (defaults 1000 and 50)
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
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void start_layer(TesselEnv_ptr env) {
  Wardex_lite_Init(env);
}
void stop_layer(TesselEnv_ptr env) {
  Wardex_lite_Quit(env);
}

std::string model_text(long n) {
  std::string text = "MODULE main\nVAR\n";
  for (int k = 0; k < 10; ++k)
    text += "  x" + std::to_string(k) + " : 0..3;\n";
  text += "ASSIGN\n";
  for (int k = 0; k < 10; ++k)
    text += "  init(x" + std::to_string(k) + ") := 0;\n";
  for (long i = 0; i < n; ++i) {
    text += "LTLSPEC NAME p" + std::to_string(i) + " := G (x" + std::to_string(i % 10) +
            " < 3 -> F x" + std::to_string((i + 1) % 10) + " = " + std::to_string(i % 4) + ")\n";
  }
  return text;
}

} // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000;
  long window = argc > 2 ? std::atol(argv[2]) : 50;
  if (n < 1 || window < 1) {
    std::fprintf(stderr, "usage: rv_monitor_many_bench [N [W]]\n");
    return 2;
  }
  if (window > n) window = n;

  TesselCore_init_data();
  TesselShell_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  FP_V_E addons[2][2] = {{start_layer, stop_layer}, {CInit_init_cmd, CInit_quit_cmd}};
  TesselCore_init(env, addons, 2);
  Wardex_lite_init_cmd(env);
  FILE* sink = std::fopen("/dev/null", "w");
  StreamMgr_set_output_stream(TesselEnv_streams(env), sink);

  const std::string path = bench_models::write_model_file(model_text(n));
  const bool ok = !path.empty() &&
                  Cmd_CommandExecute(env, ("read_model -i " + path).c_str()) == 0 &&
                  Cmd_CommandExecute(env, "go") == 0;
  if (!path.empty()) unlink(path.c_str());
  if (!ok) {
    std::fprintf(stderr, "rv_monitor_many_bench: the model could not be read\n");
    return 1;
  }

  std::vector<double> seconds(static_cast<std::size_t>(n));
  long failed = 0;
  for (long i = 0; i < n; ++i) {
    const std::string command = "build_monitor -n " + std::to_string(i);
    const double t0 = bench_models::cpu_seconds();
    if (Cmd_CommandExecute(env, command.c_str()) != 0) ++failed;
    seconds[static_cast<std::size_t>(i)] = bench_models::cpu_seconds() - t0;
  }

  std::fclose(StreamMgr_reset_output_stream(TesselEnv_streams(env)));
  const double q0 = bench_models::cpu_seconds();
  Wardex_lite_quit_cmd(env);
  TesselCore_quit(env);
  const double quit = bench_models::cpu_seconds() - q0;
  TesselEnv_destroy(env);
  TesselCore_free_data();

  // Windows starting at builds 1, 100 and N - W + 1 (1-based), each clipped
  // to fit.
  std::vector<long> starts{1};
  if (n >= 100 + window - 1) starts.push_back(100);
  if (n - window + 1 > starts.back()) starts.push_back(n - window + 1);
  std::vector<double> ms;
  double total = 0;
  for (double s : seconds)
    total += s;
  std::printf("%12s %14s\n", "builds", "ms per build");
  for (long s : starts) {
    double sum = 0;
    for (long i = s - 1; i < s - 1 + window; ++i)
      sum += seconds[static_cast<std::size_t>(i)];
    ms.push_back(1000 * sum / static_cast<double>(window));
    std::printf("%5ld-%-6ld %14.3f\n", s, s + window - 1, ms.back());
  }
  std::printf("%ld builds: %.3f s (%ld failed); quit: %.3f s; window at %ld / first: %.2f\n", n,
              total, failed, quit, starts.back(), ms.front() > 0 ? ms.back() / ms.front() : 0);
  return failed == 0 ? 0 : 1;
}
