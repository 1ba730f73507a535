// IC3SmtAbsAxioms (IC3 with implicit abstraction over the linearisation of
// non-linear products) against z3's Horn engine on the polynomial families
// of the linearisation tests (geometric growth, input-driven growth with
// integer products, squares, products of counters, geometric against
// linear bounds, divisions by inputs), safe and unsafe, at several sizes.
// Both sides run in one run and are timed in processor seconds: the prover
// in this process for making it and proving, the `z3` binary (a finished
// child) for reading the Horn form this benchmark writes and solving it. A
// frame bound (IC3) and a timeout (z3) end a search that does not finish;
// such an instance counts as unsolved. The table gives per instance both
// answers (1 holds, 0 violated, 2 unsolved), both times and their ratio;
// then the solved counts, the disagreements, the total time ratio and the
// ratio on the instances both solve.
// Usage: qrx_ic3_lin_bench [filter-substring [z3-timeout-seconds]] (20 s).
#include "qrx/ic3/linearize/IC3SmtAbsAxioms.h"

#include "../bench_time.h"
#include "qrx_ic3/linearize/poly_families.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using qrx_ic3_test::LinSystem;

// The prover on the system: 1 holds, 0 violated, 2 unsolved (a failure
// of the proof too, written to the error stream).
int lin_prove(LinSystem& s) {
  qrx::ic3::OptionsManager opts;
  opts.ic3core.max_frames = 200;
  qrx::Logger logger;
  qrx::ic3::IC3SmtAbsAxioms prover(&logger, &s.model, &opts);
  try {
    const qrx::ic3::Verdict r = prover.prove(0);
    return r == qrx::ic3::Verdict::HOLDS ? 1 : r == qrx::ic3::Verdict::VIOLATED ? 0 : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "prover failure: %s\n", e.what());
    return 2;
  }
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int z3_timeout = argc > 2 ? std::atoi(argv[2]) : 20;
  const std::string z3_binary = test_support::find_program({"z3"});
  if (z3_binary.empty()) return 1;
  test_support::TempDir dir;
  double total_ic3 = 0, total_z3 = 0, both_ic3 = 0, both_z3 = 0;
  int solved_ic3 = 0, solved_z3 = 0, disagree = 0;
  std::printf("%-26s %4s %4s %9s %9s %7s\n", "model", "ic3", "z3", "ic3 s", "z3 s", "ratio");
  for (const qrx_ic3_test::PolyInstance& in : qrx_ic3_test::poly_instances({2, 4, 8})) {
    if (in.name.find(filter) == std::string::npos) continue;
    LinSystem zs(in.reals);
    in.family->make(zs, in.size, in.safe);
    const std::string script = qrx_ic3_test::horn_script(zs);
    LinSystem is(in.reals);
    in.family->make(is, in.size, in.safe);
    const double i0 = cpu(RUSAGE_SELF);
    const int ic3 = lin_prove(is);
    const double t_ic3 = cpu(RUSAGE_SELF) - i0;
    const double z0 = cpu(RUSAGE_CHILDREN);
    const int z3 = qrx_ic3_test::z3_horn_binary(z3_binary, dir.path() + "/horn.smt2", script,
                                                "-T:" + std::to_string(z3_timeout));
    const double t_z3 = cpu(RUSAGE_CHILDREN) - z0;
    total_ic3 += t_ic3;
    total_z3 += t_z3;
    solved_ic3 += ic3 != 2;
    solved_z3 += z3 != 2;
    if (ic3 != 2 && z3 != 2) {
      both_ic3 += t_ic3;
      both_z3 += t_z3;
      disagree += ic3 != z3;
    }
    std::printf("%-26s %4d %4d %9.3f %9.3f %7.2f\n", in.name.c_str(), ic3, z3, t_ic3, t_z3,
                t_z3 > 0 ? t_ic3 / t_z3 : 0.0);
    std::fflush(stdout);
  }
  std::printf("solved: ic3lin %d, z3 horn %d; disagreements %d\n", solved_ic3, solved_z3, disagree);
  std::printf("total: ic3lin %.3f s, z3 horn %.3f s; ratio ic3lin/z3 %.2f\n", total_ic3, total_z3,
              total_z3 > 0 ? total_ic3 / total_z3 : 0.0);
  std::printf("both solved: ic3lin %.3f s, z3 horn %.3f s; ratio ic3lin/z3 %.2f\n", both_ic3,
              both_z3, both_z3 > 0 ? both_ic3 / both_z3 : 0.0);
  return disagree == 0 ? 0 : 1;
}
