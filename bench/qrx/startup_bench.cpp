// Environment start-up and small files against the `z3` binary.
//
// Cycles: `cycles` times, an environment is created, a trivial SMT-LIB
// file read, asserted and solved, and the environment destroyed; z3 runs on
// the same file as many times. The first cycle of the process is also given
// alone (tables built at their first use are built there), and the creation
// and destruction of an environment alone. Goal: creation under 2 ms.
//
// Small files: every file of bench/qrx/small (one or more per logic the
// solver supports) read, asserted and solved in a fresh environment, and run
// by z3, `runs` times interleaved; per file the median of each side, then
// the totals. Goal: the total at most 1.0 of z3's. Every answer is compared
// with z3's; processor times (z3's from the children's resource usage).
// Usage: qrx_startup_bench [cycles [runs]] (1000 and 5 by default).
#include "solve_file.h"
#include "z3_peer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using bench_support::cpu;
using bench_support::solve_smtlib2_file;

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  namespace fs = std::filesystem;
  const fs::path trivial = fs::temp_directory_path() / "qrx_startup_bench_trivial.smt2";
  std::ofstream(trivial) << "(set-logic QF_UF)\n(declare-fun p () Bool)\n(declare-fun q () Bool)\n"
                            "(assert (and p (or (not p) q)))\n(check-sat)\n";
  int disagreements = 0;

  // The first cycle of the process, then the creation alone.
  double t0 = cpu(RUSAGE_SELF);
  const int first = solve_smtlib2_file(trivial.string());
  const double first_ms = (cpu(RUSAGE_SELF) - t0) * 1e3;
  const int creations = std::max(cycles, 1);
  t0 = cpu(RUSAGE_SELF);
  for (int i = 0; i < creations; ++i) {
    qrx_config cfg = qrx_create_config();
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_destroy_env(env);
  }
  const double create_ms = (cpu(RUSAGE_SELF) - t0) * 1e3 / creations;

  t0 = cpu(RUSAGE_SELF);
  int ours = first;
  for (int i = 0; i < cycles; ++i)
    ours = solve_smtlib2_file(trivial.string());
  const double ours_s = cpu(RUSAGE_SELF) - t0;
  t0 = cpu(RUSAGE_CHILDREN);
  int theirs = -1;
  for (int i = 0; i < cycles; ++i)
    theirs = bench_support::run_z3(trivial.string());
  const double z3_s = cpu(RUSAGE_CHILDREN) - t0;
  if (ours != theirs || first != theirs) {
    std::printf("trivial file: qrx answers %d, z3 %d\n", ours, theirs);
    ++disagreements;
  }
  std::printf("first cycle of the process: %.2f ms\n", first_ms);
  std::printf("environment creation and destruction: %.3f ms (mean of %d)\n", create_ms, creations);
  std::printf("%d create/solve/destroy cycles: qrx %.3f s (%.3f ms each), z3 %.3f s (%.3f ms "
              "each), ratio %.3f\n\n",
              cycles, ours_s, ours_s * 1e3 / std::max(cycles, 1), z3_s,
              z3_s * 1e3 / std::max(cycles, 1), z3_s > 0 ? ours_s / z3_s : 0.0);

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(WARDEX_SOURCE_DIR) / "bench/qrx/small"))
    if (entry.path().extension() == ".smt2") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<bench_support::PeerRow> rows;
  for (const fs::path& p : files) {
    const std::string path = p.string();
    rows.push_back({p.stem().string(), path, [path](int) { return solve_smtlib2_file(path); }});
  }
  disagreements += bench_support::print_z3_ratio_table(rows, {"qrx"}, runs);
  return disagreements == 0 ? 0 : 1;
}
