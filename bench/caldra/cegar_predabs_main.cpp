// CEGAR over the predicate abstraction (check_invar_cegar_predabs with the
// default engine and refinement) against z3's Horn engine on the Horn form of
// the same systems: the generated families of the SMT IC3 tests, safe and
// unsafe. The loop gets a fresh framework with go_qrx done and is timed
// from the call (processor seconds of this process, the abstract
// environment included); z3 is the `z3` binary on the Horn script, timed as
// a finished child. Medians of RUNS runs; prints the table, the number
// each side solved and the total ratio over the systems both decide.
//
//   cegar_predabs_bench [RUNS [LOOP-LIMIT]]
#include "../bench_time.h"
#include "caldra/horn_family_bench.h"
#include "caldra_bench_env.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/cegar/cegar.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Processor seconds of the loop; *verdict 1 holds, 0 violated, 2 none.
double front_end(const std::string& path, int limit, int* verdict) {
  TesselEnv_ptr env = caldra_bench_env(path, "go_qrx");
  CegarOpts opts;
  Cegar_get_opts(&opts, TesselEnv_options(env));
  const double before = bench_support::cpu(RUSAGE_SELF);
  const int r = Cegar_loop(Abstraction_get_mgr(env), 0, limit, opts);
  const double seconds = bench_support::cpu(RUSAGE_SELF) - before;
  const Prop_Status status =
      Prop_get_status(PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0));
  *verdict = r != 0 ? 2 : status == Prop_True ? 1 : status == Prop_False ? 0 : 2;
  caldra_bench_env_quit(env);
  return seconds;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const int limit = argc > 2 ? std::atoi(argv[2]) : 40;
  if (test_support::find_program({"z3"}).empty()) {
    std::fprintf(stderr, "no z3 on PATH\n");
    return 1;
  }
  std::printf("%-22s %12s %12s %8s\n", "system", "cegar (s)", "z3 (s)", "ratio");
  double total_f = 0, total_z = 0;
  int solved_f = 0, solved_z = 0, both = 0, cases = 0;
  const auto rows = horn_family_rows(runs, {4, 16}, [limit](const std::string& path, int* v) {
    return front_end(path, limit, v);
  });
  for (const HornRow& r : rows) {
    ++cases;
    solved_f += r.ours_solved();
    solved_z += r.theirs_solved();
    // The total counts the systems both sides decide.
    if (r.ours_solved() && r.theirs_solved()) {
      total_f += r.ours;
      total_z += r.theirs;
      ++both;
    }
    std::printf("%-22s %12.3f %12.3f %8.2f%s%s\n", r.name.c_str(), r.ours, r.theirs,
                r.theirs > 0 ? r.ours / r.theirs : 0.0,
                r.ours_solved() ? "" : "  (cegar undecided)",
                r.ours_verdict != 2 && !r.ours_solved() ? "  WRONG" : "");
  }
  std::printf("%-22s %12.3f %12.3f %8.2f   (both decide %d; goal: at most 1.00)\n", "total",
              total_f, total_z, total_z > 0 ? total_f / total_z : 0.0, both);
  std::printf("solved: cegar %d, z3 %d of %d\n", solved_f, solved_z, cases);
  return 0;
}
