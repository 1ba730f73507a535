// Guided reachability with the strategy "{TRUE}[*]" (compute_reachable_guided
// -e "{TRUE}[*]") against the framework's own reachable-state computation
// (compute_reachable) on the same generated models, in one run: counters
// with an enable input, shift registers fed by an input and rings of random
// neighbour functions. Each side gets a fresh framework with the model read
// and built, and only the command is timed (processor seconds of this
// process, medians of three runs); prints the table and the total ratio.
//
//   gr_reach_bench [RUNS]
#include "bench_time.h"
#include "caldra/caldra_bench_env.h"

#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <sys/resource.h>

namespace {

std::string counter(int width, int copies) {
  std::string m = "MODULE main\nIVAR en : boolean;\nVAR\n";
  for (int k = 0; k < copies; ++k)
    m += "  c" + std::to_string(k) + " : 0.." + std::to_string((1 << width) - 1) + ";\n";
  m += "ASSIGN\n";
  for (int k = 0; k < copies; ++k) {
    const std::string c = "c" + std::to_string(k);
    m += "  init(" + c + ") := 0;\n  next(" + c + ") := (en | " + c + " < " +
         std::to_string(k + 1) + ") ? (" + c + " + 1) mod " + std::to_string(1 << width) + " : " +
         c + ";\n";
  }
  return m;
}

std::string shift(int bits) {
  std::string m = "MODULE main\nIVAR d : boolean;\nVAR\n";
  for (int k = 0; k < bits; ++k)
    m += "  s" + std::to_string(k) + " : boolean;\n";
  m += "ASSIGN\n";
  for (int k = 0; k < bits; ++k) {
    const std::string s = "s" + std::to_string(k);
    const std::string prev = k == 0 ? "d" : "s" + std::to_string(k - 1);
    m += "  init(" + s + ") := FALSE;\n  next(" + s + ") := " + prev +
         (k % 3 == 2 ? " xor s0" : "") + ";\n";
  }
  return m;
}

std::string ring(int bits, unsigned seed) {
  std::mt19937 rng(seed);
  std::string m = "MODULE main\nIVAR i : boolean;\nVAR\n";
  for (int k = 0; k < bits; ++k)
    m += "  r" + std::to_string(k) + " : boolean;\n";
  m += "ASSIGN\n";
  const char* ops[] = {" & ", " | ", " xor "};
  for (int k = 0; k < bits; ++k) {
    const std::string r = "r" + std::to_string(k);
    const std::string l = "r" + std::to_string((k + bits - 1) % bits);
    const std::string n = "r" + std::to_string((k + 1) % bits);
    m += "  init(" + r + ") := " + (k == 0 ? "TRUE" : "FALSE") + ";\n  next(" + r + ") := i ? (" +
         l + ops[rng() % 3] + n + ") : (" + r + ops[rng() % 3] + "!" + l + ");\n";
  }
  return m;
}

// Processor seconds of the command in a fresh framework holding the model.
double timed(const std::string& path, const std::string& command) {
  TesselEnv_ptr env = caldra_bench_env(path, "go");
  const double before = bench_support::cpu(RUSAGE_SELF);
  const int r = Cmd_CommandExecute(env, command.c_str());
  const double seconds = bench_support::cpu(RUSAGE_SELF) - before;
  if (r != 0) {
    std::fprintf(stderr, "%s failed on %s\n", command.c_str(), path.c_str());
    std::exit(1);
  }
  caldra_bench_env_quit(env);
  return seconds;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"counter 10x2", counter(10, 2)}, {"counter 12x1", counter(12, 1)}, {"shift 40", shift(40)},
      {"shift 80", shift(80)},          {"ring 18", ring(18, 1)},         {"ring 22", ring(22, 2)},
  };
  char dir[] = "/tmp/wardex_gr_benchXXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::printf("%-14s %12s %12s %8s\n", "model", "guided (s)", "plain (s)", "ratio");
  double total_g = 0, total_p = 0;
  for (const Case& c : cases) {
    const std::string path = std::string(dir) + "/m.smv";
    std::ofstream(path) << c.text;
    std::vector<double> g, p;
    for (int k = 0; k < runs; ++k) {
      g.push_back(timed(path, "compute_reachable_guided -e \"{TRUE}[*]\""));
      p.push_back(timed(path, "compute_reachable"));
    }
    const double mg = bench_support::median(g), mp = bench_support::median(p);
    total_g += mg;
    total_p += mp;
    std::printf("%-14s %12.3f %12.3f %8.2f\n", c.name.c_str(), mg, mp, mp > 0 ? mg / mp : 0.0);
    unlink(path.c_str());
  }
  rmdir(dir);
  std::printf("%-14s %12.3f %12.3f %8.2f   (goal: at most 1.10)\n", "total", total_g, total_p,
              total_p > 0 ? total_g / total_p : 0.0);
  return 0;
}
