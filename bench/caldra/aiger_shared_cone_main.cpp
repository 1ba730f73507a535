// Reading AIGER files whose many outputs or invariant constraints share one
// cone: read_aiger_model -m -i (monitor-variables recognition) of a chain
// of 20,000 AND gates with 1 to 2,000 outputs along it, and read_aiger_model
// -i of a chain of C gates with C = 2,000 to 32,000 invariant constraints
// along it, against berkeley-abc's `read f.aig` of the same files, both as
// child processes in one run (own main, prints processor seconds, medians
// of three runs, and the ratios).
//
//   aiger_shared_cone_bench [RUNS] [DIR]   (DIR: where the files are written and kept)
#include "bench_child.h"
#include "libs/aiger/aiger.h"
#include "support/subprocess.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

void write(aiger* aig, const std::string& path) {
  if (!aiger_open_and_write_to_file(aig, path.c_str())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  aiger_reset(aig);
}

// The pattern recognition looks for: latch I (reset 0, next 1) and latch V
// (reset 0, next the chain's end); the chain g_j = g_{j-1} & x_(j mod 16)
// over 16 inputs; the outputs are the last `outputs` gates of the chain.
void write_outputs_file(const std::string& path, unsigned ands, unsigned outputs) {
  aiger* aig = aiger_init();
  const unsigned inputs = 16;
  for (unsigned i = 1; i <= inputs; ++i)
    aiger_add_input(aig, 2 * i, nullptr);
  const unsigned latch_i = 2 * (inputs + 1), latch_v = 2 * (inputs + 2);
  const unsigned first = inputs + 3;
  const unsigned last = 2 * (first + ands - 1);
  aiger_add_latch(aig, latch_i, 1, nullptr);
  aiger_add_reset(aig, latch_i, 0);
  aiger_add_latch(aig, latch_v, last, nullptr);
  aiger_add_reset(aig, latch_v, 0);
  for (unsigned j = 0; j < ands; ++j) {
    const unsigned lhs = 2 * (first + j);
    const unsigned prev = j == 0 ? latch_v : lhs - 2;
    aiger_add_and(aig, lhs, prev, 2 * (1 + j % inputs));
  }
  for (unsigned k = 0; k < outputs; ++k)
    aiger_add_output(aig, last - 2 * k, nullptr);
  write(aig, path);
}

// A chain g_j = g_{j-1} & l_(j mod 16) over 16 latches with one input at its
// foot, and a constraint on every gate: each constraint's cone is the chain
// below it, every one of which reads the input.
void write_constraints_file(const std::string& path, unsigned ands) {
  aiger* aig = aiger_init();
  aiger_add_input(aig, 2, nullptr);
  const unsigned latches = 16, first = latches + 2;
  for (unsigned i = 0; i < latches; ++i)
    aiger_add_latch(aig, 2 * (2 + i), 2 * (2 + i) + 1, nullptr);
  for (unsigned j = 0; j < ands; ++j) {
    const unsigned lhs = 2 * (first + j);
    aiger_add_and(aig, lhs, j == 0 ? 2 : lhs - 2, 2 * (2 + j % latches));
  }
  for (unsigned j = 0; j < ands; ++j)
    aiger_add_constraint(aig, 2 * (first + j), nullptr);
  aiger_add_output(aig, 2 * (first + ands - 1), nullptr);
  write(aig, path);
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) {
    std::fprintf(stderr, "berkeley-abc not found\n");
    return 1;
  }
  test_support::TempDir temp;
  const std::string place = argc > 2 ? std::string(argv[2]) : temp.path();
  struct Row {
    std::string name;
    std::string file;
    const char* flags;
  };
  std::vector<Row> rows;
  for (unsigned outputs : {1u, 1000u, 2000u}) {
    const std::string f = place + "/o" + std::to_string(outputs) + ".aig";
    write_outputs_file(f, 20000, outputs);
    rows.push_back({"-m -i, 20000 gates, " + std::to_string(outputs) + " outputs", f, "-m -i"});
  }
  for (unsigned c : {2000u, 8000u, 32000u}) {
    const std::string f = place + "/c" + std::to_string(c) + ".aig";
    write_constraints_file(f, c);
    rows.push_back({"-i, " + std::to_string(c) + " gates and constraints", f, "-i"});
  }
  std::printf("%-40s %12s %12s %8s\n", "file", "wardex (s)", "abc (s)", "ratio");
  for (const Row& row : rows) {
    const std::string script = row.file + ".cmd";
    {
      std::ofstream s(script);
      s << "read_aiger_model " << row.flags << " " << row.file << "\nquit\n";
    }
    std::vector<double> w, a;
    for (int k = 0; k < runs; ++k) {
      double t = 0;
      if (!bench_support::timed_child({WARDEX_BINARY, "-quiet", "-source", script}, t)) return 1;
      w.push_back(t);
      if (!bench_support::timed_child({abc, "-c", "read " + row.file}, t)) return 1;
      a.push_back(t);
    }
    const double mw = bench_support::median(w), ma = bench_support::median(a);
    std::printf("%-40s %12.3f %12.3f %8.2f\n", row.name.c_str(), mw, ma, ma > 0 ? mw / ma : 0.0);
  }
  return 0;
}
