// The simplified LTL check (check_ltlspec_simplify: model simplification,
// then range reduction, then the BDD LTL checker on the result) against the
// plain check_ltlspec on the same generated models, both as child processes
// of the tool in one run. The models carry redundant copies of a counter
// (INVAR equalities), constant variables and wide-range variables, with LTL
// properties over all of them. Prints the processor seconds of each side
// (medians of the runs) and their ratio, and exits 1 when the verdicts
// differ.
//
//   simplified_ltl_bench [MODELS] [RUNS]
#include "bench_time.h"
#include "support/subprocess.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A counter with copies, constants and wide variables that follow it.
std::string model(unsigned seed) {
  std::mt19937 rng(seed);
  const int width = 4 + static_cast<int>(rng() % 2);
  const int top = (1 << width) - 1;
  const int copies = 3 + static_cast<int>(rng() % 3);
  const int constants = 2 + static_cast<int>(rng() % 3);
  std::ostringstream m;
  m << "MODULE main\nIVAR go : boolean;\nVAR x : 0.." << top << ";\n";
  for (int k = 0; k < copies; ++k)
    m << "VAR y" << k << " : 0.." << top << ";\n";
  for (int k = 0; k < constants; ++k)
    m << "VAR c" << k << " : 0..1000;\n";
  m << "VAR w : 0..255;\nVAR s : boolean;\n";
  m << "ASSIGN init(x) := 0; next(x) := go ? (x + 1) mod " << top + 1 << " : x;\n";
  m << "init(w) := 0; next(w) := (w + x) mod 256;\n";
  m << "init(s) := FALSE; next(s) := x = " << top / 2 << " | s;\n";
  for (int k = 0; k < copies; ++k)
    m << "INVAR y" << k << " = " << (k == 0 ? std::string("x") : "y" + std::to_string(k - 1))
      << "\n";
  for (int k = 0; k < constants; ++k)
    m << "INVAR c" << k << " = " << rng() % 1000 << "\n";
  m << "LTLSPEC G (y" << copies - 1 << " = x)\n";
  m << "LTLSPEC G F x = " << top << "\n";
  m << "LTLSPEC F G s\n";
  m << "LTLSPEC G (c0 = c0 & y0 <= " << top << ")\n";
  m << "LTLSPEC G (s -> X s)\n";
  return m.str();
}

std::string write_file(const std::string& text, const char* tpl) {
  std::string path = tpl;
  const int fd = mkstemp(path.data());
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  close(fd);
  return path;
}

// The verdict lines of a run.
std::string verdicts(const std::string& output) {
  std::istringstream in(output);
  std::string r;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("-- specification", 0) == 0) r += line + "\n";
  return r;
}

bool timed(const std::string& script, double& seconds, std::string& out) {
  const double before = bench_support::cpu(RUSAGE_CHILDREN);
  const test_support::RunResult r =
      test_support::run_program({WARDEX_BINARY, "-quiet", "-source", script});
  seconds = bench_support::cpu(RUSAGE_CHILDREN) - before;
  out = r.output;
  if (r.status != 0) std::fprintf(stderr, "%s failed:\n%s\n", script.c_str(), r.output.c_str());
  return r.status == 0;
}

} // namespace

int main(int argc, char** argv) {
  const int models = argc > 1 ? std::atoi(argv[1]) : 12;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::printf("%-6s %12s %12s %8s\n", "model", "plain s", "simplify s", "ratio");
  double plain_total = 0;
  double simp_total = 0;
  int disagree = 0;
  for (int k = 0; k < models; ++k) {
    const std::string smv =
        write_file(model(1000u + static_cast<unsigned>(k)), "/tmp/wardex_simpltl_XXXXXX");
    const std::string plain = write_file("read_model -i " + smv + "\ngo\ncheck_ltlspec\nquit\n",
                                         "/tmp/wardex_simpltl_XXXXXX");
    const std::string simp =
        write_file("read_model -i " + smv + "\ngo\ncheck_ltlspec_simplify\nquit\n",
                   "/tmp/wardex_simpltl_XXXXXX");
    std::vector<double> tp;
    std::vector<double> ts;
    std::string op;
    std::string os;
    for (int r = 0; r < runs; ++r) {
      double t = 0;
      if (!timed(plain, t, op)) return 1;
      tp.push_back(t);
      if (!timed(simp, t, os)) return 1;
      ts.push_back(t);
    }
    if (verdicts(op) != verdicts(os)) {
      std::fprintf(stderr, "model %d: the verdicts differ\n--- plain\n%s--- simplified\n%s", k,
                   verdicts(op).c_str(), verdicts(os).c_str());
      ++disagree;
    }
    const double p = bench_support::median(tp);
    const double s = bench_support::median(ts);
    plain_total += p;
    simp_total += s;
    std::printf("%-6d %12.3f %12.3f %8.2f\n", k, p, s, p > 0 ? s / p : 0);
    for (const std::string& f : {smv, plain, simp})
      std::remove(f.c_str());
  }
  std::printf("total  %12.3f %12.3f %8.2f  (goal <= 1.00)\n", plain_total, simp_total,
              plain_total > 0 ? simp_total / plain_total : 0);
  return disagree == 0 ? 0 : 1;
}
