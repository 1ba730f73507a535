// check_invar_local, in both modes, against check_invar on the same
// generated hierarchies: a large part (a chain of instances of 5-bit
// counters stepped by inputs, each reading its predecessor) and a few small
// instances holding the invariants, some of them reading a variable of the
// large part through a parameter. Each side is one wardex run per model
// ("go" then the check), timed as a child process in one run of this
// program (medians of RUNS runs). A local "true" where check_invar says
// "false" is a fault and ends the benchmark.
//
//   invar_local_bench [RUNS]
#include "bench_time.h"
#include "support/subprocess.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// The model: `chain` counters of 0..31 in the large part, four small
// instances with two invariants each.
std::string model(int chain) {
  std::string m = "MODULE Big(prev, en)\n"
                  "VAR v : 0..31; i : boolean;\n"
                  "ASSIGN init(v) := 0;\n"
                  "  next(v) := case en & i : (v + 1) mod 32; en & prev = v : (v * 3) mod 32;\n"
                  "    TRUE : v; esac;\n"
                  "MODULE Small(k, x)\n"
                  "VAR c : 0..3; f : boolean;\n"
                  "ASSIGN init(c) := 0; next(c) := case f : (c + 1) mod 4; TRUE : c; esac;\n"
                  "INVARSPEC c != k\n"
                  "INVARSPEC c < 4 | x\n"
                  "MODULE main\n"
                  "VAR e : boolean;\n"
                  "VAR b0 : Big(1, e);\n";
  for (int i = 1; i < chain; ++i)
    m += "VAR b" + std::to_string(i) + " : Big((b" + std::to_string(i - 1) + ".v + b" +
         std::to_string((i * 7) % i) + ".v) mod 32, " + (i % 2 != 0 ? "!e" : "e") + ");\n";
  for (int j = 0; j < 4; ++j)
    m += "VAR s" + std::to_string(j) + " : Small(" + std::to_string(j % 2 != 0 ? j + 1 : 4) +
         ", b" + std::to_string(j) + ".v = 3);\n";
  return m;
}

// Processor seconds of one finished child and its output; false when it
// failed.
bool timed(const std::vector<std::string>& argv, double& seconds, std::string& output) {
  const double before = bench_support::cpu(RUSAGE_CHILDREN);
  const test_support::RunResult r = test_support::run_program(argv);
  seconds = bench_support::cpu(RUSAGE_CHILDREN) - before;
  output = r.output;
  if (r.status != 0) std::fprintf(stderr, "%s failed:\n%s\n", argv[0].c_str(), r.output.c_str());
  return r.status == 0;
}

std::map<std::string, bool> verdicts(const std::string& output) {
  static const std::regex line("-- invariant (.*) is (true|false)");
  std::map<std::string, bool> out;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it)
    out[(*it)[1].str()] = (*it)[2].str() == "true";
  return out;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  test_support::TempDir dir;
  const char* sides[] = {"check_invar", "check_invar_local", "check_invar_local -k"};
  std::printf("%6s %14s %14s %14s %8s %8s\n", "chain", "check_invar", "local", "local -k", "ratio",
              "ratio -k");
  double total[3] = {0, 0, 0};
  for (int chain : {16, 20, 24}) {
    const std::string path = dir.path() + "/m" + std::to_string(chain) + ".smv";
    std::ofstream(path) << model(chain);
    double median[3];
    std::map<std::string, bool> found[3];
    for (int s = 0; s < 3; ++s) {
      const std::string script = dir.path() + "/s" + std::to_string(s) + ".cmd";
      std::ofstream(script) << "go\n" << sides[s] << "\nquit\n";
      std::vector<double> times;
      for (int k = 0; k < runs; ++k) {
        double t = 0;
        std::string output;
        if (!timed({WARDEX_BINARY, "-quiet", "-source", script, path}, t, output)) return 1;
        times.push_back(t);
        found[s] = verdicts(output);
      }
      median[s] = bench_support::median(times);
      total[s] += median[s];
    }
    for (int s = 1; s < 3; ++s)
      for (const auto& [prop, holds] : found[s]) {
        auto whole = found[0].find(prop);
        if (whole == found[0].end() || (holds && !whole->second)) {
          std::fprintf(stderr, "%s: %s true locally, not on the whole model\n", sides[s],
                       prop.c_str());
          return 1;
        }
      }
    std::printf("%6d %14.3f %14.3f %14.3f %8.2f %8.2f\n", chain, median[0], median[1], median[2],
                median[1] / median[0], median[2] / median[0]);
  }
  std::printf("%6s %14.3f %14.3f %14.3f %8.2f %8.2f   both modes: %.2f (goal: at most 1.00)\n",
              "total", total[0], total[1], total[2], total[1] / total[0], total[2] / total[0],
              (total[1] + total[2]) / (2 * total[0]));
  return 0;
}
