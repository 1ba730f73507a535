// IC3Smt (IC3SmtAbs when built with WARDEX_BENCH_IC3_ABS, as
// qrx_ic3_abs_bench; CTIGAR when built with WARDEX_BENCH_CTIGAR, as
// qrx_ic3_ctigar_bench) against z3's Horn engine on the linear families of the SMT IC3
// tests (counters, lock-step and two-counter systems over the integers and
// the rationals, ticket mutual exclusion, Fischer's protocol, random
// systems; for IC3SmtAbs also a clock system mixing Int and Real), safe and
// unsafe, at sizes that take seconds. Both sides run in
// one run and are timed in processor seconds: the prover (in this process)
// for making it and proving, the `z3` binary (a finished child) for reading
// the Horn form this benchmark writes and solving it. (z3 in process, through
// its library, stalls on some of these scripts that the binary solves at
// once, so the binary is the peer.) A frame bound (IC3) and a timeout (z3)
// end a search that does not finish; such an instance counts as unsolved.
// The table gives per instance both answers (1 holds, 0 violated, 2
// unsolved), both times and their ratio; then the solved counts, the
// disagreements (a witness that the witness checker refuses counts as one)
// and the total time ratio.
// Usage: qrx_ic3_smt_bench [filter-substring [z3-timeout-seconds]] (60 s);
// prover options from WARDEX_BENCH_IC3_OPTIONS (ic3_bench_options.h).
#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/ctigar/CTIGAR.h"
#include "qrx/ic3/smt/IC3Smt.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/witness/WitnessChecker.h"

#include "../bench_time.h"
#include "ic3_bench_options.h"
#include "qrx_ic3/smt/lin_families.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using qrx_ic3_test::LinSystem;

struct Size {
  const char* family;
  bool reals;
  std::vector<int> sizes;
};

#if defined(WARDEX_BENCH_IC3_ABS)
using BenchProver = qrx::ic3::IC3SmtAbs;
const char* const prover_name = "ic3ipa";
#elif defined(WARDEX_BENCH_CTIGAR)
using BenchProver = qrx::ic3::CTIGAR;
const char* const prover_name = "ctigar";
#else
using BenchProver = qrx::ic3::IC3Smt;
const char* const prover_name = "ic3smt";
#endif

// The prover on the system: 1 holds, 0 violated, 2 unsolved (also when the
// prover stops with an error, such as a search bound reached). The answer's
// witness (the invariant, or the counterexample trace) is checked by the
// witness checker after the prover's time is read: witness_ok is false when
// it refuses it.
int ic3smt_prove(LinSystem& s, double* seconds, bool* witness_ok) {
  // The options a user of the engine gets: the records and solver
  // configurations rebuilt for the model's features, as the facade does.
  qrx::ic3::OptionsManager opts;
  opts.set_option("ic3core", "max_frames", "400");
  bench_support::set_env_options(opts);
  opts.update_options(s.model.get_features());
  qrx::Logger logger;
  const double start = cpu(RUSAGE_SELF);
  *witness_ok = true;
  BenchProver prover(&logger, &s.model, &opts);
  qrx::ic3::Verdict r = qrx::ic3::Verdict::UNKNOWN;
  try {
    r = prover.prove(0);
  } catch (const qrx::ic3::Prover::error& e) {
    std::fprintf(stderr, "%s: %s\n", prover_name, e.what());
  }
  *seconds = cpu(RUSAGE_SELF) - start;
  if (r == qrx::ic3::Verdict::UNKNOWN) return 2;
  qrx::ic3::WitnessChecker checker(&s.model, qrx::ic3::IC3SolverFactory::get("quorix"));
  qrx::ic3::Prover::Cubes w;
  if (r == qrx::ic3::Verdict::HOLDS)
    *witness_ok = prover.get_final_invariant(&w) && checker.check_safe(0, w);
  else
    *witness_ok = prover.get_counterexample_trace(&w) == -1 && checker.check_unsafe(0, w);
  if (!*witness_ok)
    std::fprintf(stderr, "%s: the witness checker refuses the answer\n", prover_name);
  return r == qrx::ic3::Verdict::HOLDS ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int z3_timeout = argc > 2 ? std::atoi(argv[2]) : 60;
  const std::vector<Size> sizes = {
      {"counter", false, {100, 200}},
      {"counter", true, {20, 40}},
      {"lockstep", false, {6, 10}},
      {"lockstep", true, {6, 10}},
      {"twocounter", false, {50, 100}},
      {"twocounter", true, {20, 40}},
      {"ticket", false, {3, 4}},
      {"fischer", true, {3, 4}},
      {"random", false, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"random", true, {0, 1, 2, 3, 4, 5, 6, 7}},
#ifdef WARDEX_BENCH_IC3_ABS
      {"mixedclock", false, {20, 40}},
#endif
  };
  const std::string z3_binary = test_support::find_program({"z3"});
  if (z3_binary.empty()) return 1;
  test_support::TempDir dir;
  double total_ic3 = 0, total_z3 = 0;
  int solved_ic3 = 0, solved_z3 = 0, disagree = 0;
  std::printf("%-26s %4s %4s %9s %9s %7s\n", "model", "ic3", "z3", "ic3 s", "z3 s", "ratio");
  for (const Size& sz : sizes) {
    const qrx_ic3_test::Family* fam = nullptr;
    const char* kind = sz.reals ? " real " : " int ";
    for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
      if (std::string(f.name) == sz.family) fam = &f;
    for (const qrx_ic3_test::Family& f : qrx_ic3_test::mixed_families())
      if (std::string(f.name) == sz.family) {
        fam = &f;
        kind = " mixed ";
      }
    if (fam == nullptr) return 1;
    for (int n : sz.sizes)
      for (bool safe : {true, false}) {
        // A random system's verdict is not chosen: its two seeds are a and b.
        const bool random = std::string(sz.family) == "random";
        const std::string name = std::string(sz.family) + kind + std::to_string(n) +
                                 (random ? (safe ? "a" : "b") : (safe ? " safe" : " unsafe"));
        if (name.find(filter) == std::string::npos) continue;
        const int size = random ? 2 * n + safe : n;
        LinSystem zs(sz.reals);
        fam->make(zs, size, safe);
        const std::string script = qrx_ic3_test::horn_script(zs);
        LinSystem is(sz.reals);
        fam->make(is, size, safe);
        double t_ic3 = 0;
        bool witness_ok = true;
        const int ic3 = ic3smt_prove(is, &t_ic3, &witness_ok);
        const double z0 = cpu(RUSAGE_CHILDREN);
        const int z3 = qrx_ic3_test::z3_horn_binary(z3_binary, dir.path() + "/horn.smt2", script,
                                                    "-T:" + std::to_string(z3_timeout));
        const double t_z3 = cpu(RUSAGE_CHILDREN) - z0;
        total_ic3 += t_ic3;
        total_z3 += t_z3;
        solved_ic3 += ic3 != 2;
        solved_z3 += z3 != 2;
        disagree += (ic3 != 2 && z3 != 2 && ic3 != z3) || !witness_ok;
        std::printf("%-26s %4d %4d %9.3f %9.3f %7.2f\n", name.c_str(), ic3, z3, t_ic3, t_z3,
                    t_z3 > 0 ? t_ic3 / t_z3 : 0.0);
        std::fflush(stdout);
      }
  }
  std::printf("solved: %s %d, z3 horn %d; disagreements %d\n", prover_name, solved_ic3, solved_z3,
              disagree);
  std::printf("total: %s %.3f s, z3 horn %.3f s; ratio %s/z3 %.2f\n", prover_name, total_ic3,
              total_z3, prover_name, total_z3 > 0 ? total_ic3 / total_z3 : 0.0);
  return disagree == 0 ? 0 : 1;
}
