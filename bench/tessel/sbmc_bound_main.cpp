// SBMC against plain BMC, bound by bound, up to the bound where each finds
// the counterexample. Generated models: a counter over 0..M-1 that wraps,
// beside a ring of token-passing processes that enlarges the state (its
// variables are free of the properties). Two false properties:
// - G !(cnt = M-1 & O (cnt = 1)), with a past operator: a counterexample
//   of bound M-1 (a path without a loop suffices);
// - F G (cnt = 0): the counterexample is a lasso through every value.
// Engines (each a command run once per property, on a fresh session):
// check_ltlspec_bmc (a fresh solver per bound, every loopback),
// check_ltlspec_bmc_inc (one incremental solver), check_ltlspec_sbmc_inc
// (incremental SBMC) and, when registered, check_ltlspec_sbmc
// (non-incremental SBMC). The time of a bound is the thread's processor time
// between the engine's lines of consecutive bounds, read from the output
// stream as it is written; the table puts the engines side by side per
// bound and gives each engine's total up to its counterexample.
//
//   build-bench/bench/sbmc_bound_bench [M ...]      (default 8 16 24)
#include "generated_models.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The times at which the output received a line about a bound.
struct Clock {
  std::string pending;
  std::vector<double> stamps; // one per bound line, in order
  bool found = false;         // an "is false" verdict was printed
};

ssize_t clock_write(void* cookie, const char* buf, size_t size) {
  Clock* c = static_cast<Clock*>(cookie);
  c->pending.append(buf, size);
  for (std::size_t nl; (nl = c->pending.find('\n')) != std::string::npos;) {
    const std::string line = c->pending.substr(0, nl);
    c->pending.erase(0, nl + 1);
    // One line per finished bound: "no counterexample found with bound k"
    // or the verdict of the bound that found it.
    if (line.find("no counterexample found with bound") != std::string::npos ||
        line.find("is false") != std::string::npos)
      c->stamps.push_back(bench_models::cpu_seconds());
    if (line.find("is false") != std::string::npos) c->found = true;
  }
  return static_cast<ssize_t>(size);
}

std::string model(int m) {
  std::string text = bench_models::model_text(bench_models::RING, 6);
  // The ring's module is main; the counter joins it.
  text += "VAR cnt : 0.." + std::to_string(m - 1) + ";\n";
  text +=
      "ASSIGN init(cnt) := 0; next(cnt) := cnt = " + std::to_string(m - 1) + " ? 0 : cnt + 1;\n";
  text += "LTLSPEC G !(cnt = " + std::to_string(m - 1) + " & O (cnt = 1))\n";
  text += "LTLSPEC F G (cnt = 0)\n";
  return text;
}

// One session: the model read and set up, the command run on property n
// with the output timed; the times per bound (empty when the command is
// unknown or failed).
std::vector<double> run(const std::string& text, const std::string& command, int n, int k,
                        bool* found) {
  TesselCore_init_data();
  TesselShell_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  FP_V_E pairs[1][2] = {{CInit_init_cmd, CInit_quit_cmd}};
  TesselCore_init(env, pairs, 1);
  Clock clock;
  cookie_io_functions_t io{nullptr, clock_write, nullptr, nullptr};
  FILE* out = fopencookie(&clock, "w", io);
  std::setvbuf(out, nullptr, _IOLBF, 0);
  FILE* sink = std::fopen("/dev/null", "w");
  StreamMgr_set_output_stream(TesselEnv_streams(env), out);
  StreamMgr_set_error_stream(TesselEnv_streams(env), sink);
  char path[] = "/tmp/wardex_sbmc_benchXXXXXX";
  const int fd = mkstemp(path);
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  ok =
      ok &&
      Cmd_CommandExecute(
          env,
          (std::string("set counter_examples 0; read_model -i ") + path + "; go_bmc").c_str()) == 0;
  unlink(path);
  std::vector<double> per_bound;
  if (ok) {
    const std::string cmd = command + " -n " + std::to_string(n) + " -k " + std::to_string(k);
    const double start = bench_models::cpu_seconds();
    ok = Cmd_CommandExecute(env, cmd.c_str()) == 0;
    std::fflush(out);
    double prev = start;
    for (double t : clock.stamps) {
      per_bound.push_back(t - prev);
      prev = t;
    }
  }
  *found = clock.found;
  StreamMgr_reset_output_stream(TesselEnv_streams(env));
  StreamMgr_reset_error_stream(TesselEnv_streams(env));
  std::fclose(out);
  std::fclose(sink);
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  TesselCore_free_data();
  if (!ok) per_bound.clear();
  return per_bound;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i)
    sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {8, 16, 24};
  const std::vector<std::string> engines = {"check_ltlspec_bmc", "check_ltlspec_bmc_inc",
                                            "check_ltlspec_sbmc", "check_ltlspec_sbmc_inc"};
  const char* props[] = {"G !(cnt = M-1 & O (cnt = 1))", "F G (cnt = 0)"};
  for (int m : sizes) {
    const std::string text = model(m);
    for (int p = 0; p < 2; ++p) {
      std::printf("\n## M = %d, %s (processor ms per bound; * the counterexample's bound)\n\n", m,
                  props[p]);
      std::vector<std::vector<double>> times;
      std::vector<bool> found;
      std::vector<std::string> shown;
      for (const std::string& e : engines) {
        bool f = false;
        std::vector<double> t = run(text, e, p, 2 * m + 2, &f);
        if (t.empty()) continue; // not registered here
        times.push_back(t);
        found.push_back(f);
        shown.push_back(e);
      }
      std::printf("| k |");
      for (const std::string& e : shown)
        std::printf(" %s |", e.c_str());
      std::printf("\n|---|");
      for (std::size_t i = 0; i < shown.size(); ++i)
        std::printf("---|");
      std::printf("\n");
      std::size_t rows = 0;
      for (const auto& t : times)
        rows = std::max(rows, t.size());
      for (std::size_t k = 0; k < rows; ++k) {
        std::printf("| %zu |", k);
        for (std::size_t e = 0; e < times.size(); ++e) {
          if (k < times[e].size())
            std::printf(" %.2f%s |", 1e3 * times[e][k],
                        found[e] && k + 1 == times[e].size() ? " *" : "");
          else
            std::printf(" |");
        }
        std::printf("\n");
      }
      std::printf("| total |");
      for (const auto& t : times) {
        double s = 0;
        for (double x : t)
          s += x;
        std::printf(" %.1f |", 1e3 * s);
      }
      std::printf("\n");
    }
  }
  return 0;
}
