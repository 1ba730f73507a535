// The SMT IC3 invariant check (Ic3_smt_check_invar_properties with the
// invariant defaults) against z3's Horn engine on the Horn form of the same
// systems: the generated families of the differential test at larger sizes,
// safe and unsafe. The front end gets a fresh framework with go_qrx done
// and is timed from the call (processor seconds of this process); z3 is
// the `z3` binary on the Horn script, timed as a finished child. Medians of
// RUNS runs; prints the table, the number each side solved and the total
// ratio.
//
//   ic3_invar_bench [RUNS]
#include "bench_time.h"
#include "caldra/caldra_bench_env.h"
#include "caldra/horn_family_bench.h"
#include "caldra/ic3/ic3_families.h"

#include "caldra/core/ic3/ic3_smt.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// Processor seconds of the check in a fresh framework holding the model's
// SMT model; *verdict 1 holds, 0 violated, 2 no verdict.
double front_end(const std::string& path, int* verdict) {
  TesselEnv_ptr env = caldra_bench_env(path, "go_qrx");
  Ic3Qrxic3Opts opts;
  Ic3_qrxic3_opts_init_invar(&opts, env);
  std::vector<Prop_ptr> props{PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0)};
  const double before = bench_support::cpu(RUSAGE_SELF);
  const int r = Ic3_smt_check_invar_properties(env, props, &opts);
  const double seconds = bench_support::cpu(RUSAGE_SELF) - before;
  const Prop_Status status = Prop_get_status(props[0]);
  *verdict = r != 0 ? 2 : status == Prop_True ? 1 : status == Prop_False ? 0 : 2;
  caldra_bench_env_quit(env);
  return seconds;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  if (test_support::find_program({"z3"}).empty()) {
    std::fprintf(stderr, "no z3 on PATH\n");
    return 1;
  }
  std::printf("%-22s %12s %12s %8s\n", "system", "ic3 (s)", "z3 (s)", "ratio");
  double total_f = 0, total_z = 0;
  int solved_f = 0, solved_z = 0, cases = 0;
  for (const HornRow& r : horn_family_rows(runs, {8, 32}, front_end)) {
    total_f += r.ours;
    total_z += r.theirs;
    ++cases;
    solved_f += r.ours_solved();
    solved_z += r.theirs_solved();
    std::printf("%-22s %12.3f %12.3f %8.2f%s\n", r.name.c_str(), r.ours, r.theirs,
                r.theirs > 0 ? r.ours / r.theirs : 0.0, r.ours_solved() ? "" : "  (ic3 unsolved)");
  }
  std::printf("%-22s %12.3f %12.3f %8.2f   (goal: at most 1.00)\n", "total", total_f, total_z,
              total_z > 0 ? total_f / total_z : 0.0);
  std::printf("solved: ic3 %d, z3 %d of %d\n", solved_f, solved_z, cases);
  return 0;
}
