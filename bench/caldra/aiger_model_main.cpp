// Reading an AIGER file as a model and writing the Boolean model back as
// AIGER (read_aiger_model -r, encode_variables, build_boolean_model,
// write_aiger_model -b -f) against berkeley-abc's `read f.aig;
// write_aiger g.aig` on the same generated files of 10^4 to 10^5 AND gates,
// both as child processes in one run (own main, prints the table of
// processor seconds, medians of three runs, and the total ratio). With
// "growth" the sizes double from 12,500 to 100,000 gates and each row also
// shows how much each side's time grew over the row before.
//
//   aiger_model_bench [RUNS] [growth]
#include "bench_child.h"
#include "libs/aiger/aiger.h"
#include "support/random_aiger.h"
#include "support/subprocess.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// A circuit of the size: 64 inputs, 64 latches (resets 0, 1 or none), AND
// gates over the recent signals and one output, no constraint.
void write_circuit(const std::string& path, unsigned ands, unsigned seed) {
  test_support::RandomAigerShape shape;
  shape.inputs = 64;
  shape.latches = 64;
  shape.ands = ands;
  shape.window = 2000;
  aiger* aig = test_support::random_aiger(shape, seed);
  aiger_reencode(aig);
  if (!aiger_open_and_write_to_file(aig, path.c_str())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  aiger_reset(aig);
}

// berkeley-abc's `read; write_aiger` on the file, timed; false (with a
// message) unless it read the circuit and wrote it back: abc reports a file
// it could not read and still exits with 0, so its output is checked and the
// file it wrote must hold the circuit's 64 inputs and 64 latches.
bool abc_read_and_wrote(const std::string& abc, const std::string& in, const std::string& out,
                        double& seconds) {
  std::remove(out.c_str());
  const double before = bench_support::cpu(RUSAGE_CHILDREN);
  const test_support::RunResult r =
      test_support::run_program({abc, "-c", "read " + in + "; write_aiger " + out});
  seconds = bench_support::cpu(RUSAGE_CHILDREN) - before;
  bool ok = r.status == 0;
  for (const char* refusal : {"Cannot", "failed", "Error", "not supported"})
    ok = ok && r.output.find(refusal) == std::string::npos;
  std::ifstream written(out, std::ios::binary);
  std::string magic;
  unsigned maxvar = 0, inputs = 0, latches = 0;
  ok = ok && (written >> magic >> maxvar >> inputs >> latches) && magic == "aig" && inputs == 64 &&
       latches == 64;
  if (!ok)
    std::fprintf(stderr, "berkeley-abc did not read %s and write it back:\n%s\n", in.c_str(),
                 r.output.c_str());
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const bool growth = argc > 2 && std::string(argv[2]) == "growth";
  const std::vector<unsigned> sizes = growth
                                          ? std::vector<unsigned>{12500u, 25000u, 50000u, 100000u}
                                          : std::vector<unsigned>{10000u, 30000u, 100000u};
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) {
    std::fprintf(stderr, "berkeley-abc not found\n");
    return 1;
  }
  test_support::TempDir dir;
  std::printf("%10s %12s %12s %8s", "AND gates", "wardex (s)", "abc (s)", "ratio");
  std::printf(growth ? " %14s %14s\n" : "\n", "wardex growth", "abc growth");
  double total_w = 0, total_a = 0, last_w = 0, last_a = 0;
  for (unsigned ands : sizes) {
    const std::string in = dir.path() + "/f" + std::to_string(ands) + ".aig";
    write_circuit(in, ands, ands);
    const std::string script = dir.path() + "/s" + std::to_string(ands) + ".cmd";
    {
      std::ofstream s(script);
      s << "read_aiger_model -r -i " << in << "\nencode_variables\nbuild_boolean_model\n"
        << "write_aiger_model -b -d " << dir.path() << " -f w" << ands << "\nquit\n";
    }
    std::vector<double> w, a;
    for (int k = 0; k < runs; ++k) {
      double t = 0;
      if (!bench_support::timed_child({WARDEX_BINARY, "-quiet", "-source", script}, t)) return 1;
      w.push_back(t);
      if (!abc_read_and_wrote(abc, in, dir.path() + "/g.aig", t)) return 1;
      a.push_back(t);
    }
    const double mw = bench_support::median(w), ma = bench_support::median(a);
    total_w += mw;
    total_a += ma;
    std::printf("%10u %12.3f %12.3f %8.2f", ands, mw, ma, ma > 0 ? mw / ma : 0.0);
    if (growth && last_w > 0 && last_a > 0) std::printf(" %14.2f %14.2f", mw / last_w, ma / last_a);
    std::printf("\n");
    last_w = mw;
    last_a = ma;
  }
  std::printf("%10s %12.3f %12.3f %8.2f   (goal: at most 2.00)\n", "total", total_w, total_a,
              total_a > 0 ? total_w / total_a : 0.0);
  return 0;
}
