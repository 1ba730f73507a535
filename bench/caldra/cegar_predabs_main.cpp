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
#include "caldra/ic3/ic3_families.h"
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

double peer(const std::string& dir, const std::string& script, int* verdict) {
  const double before = bench_support::cpu(RUSAGE_CHILDREN);
  *verdict = ic3_z3_horn(dir, script);
  return bench_support::cpu(RUSAGE_CHILDREN) - before;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const int limit = argc > 2 ? std::atoi(argv[2]) : 40;
  if (test_support::find_program({"z3"}).empty()) {
    std::fprintf(stderr, "no z3 on PATH\n");
    return 1;
  }
  test_support::TempDir dir;
  const std::string path = dir.path() + "/m.smv";
  std::printf("%-22s %12s %12s %8s\n", "system", "cegar (s)", "z3 (s)", "ratio");
  double total_f = 0, total_z = 0;
  int solved_f = 0, solved_z = 0, both = 0, cases = 0;
  for (const Ic3Family& family : ic3_families()) {
    for (int n : {4, 16}) {
      for (bool safe : {true, false}) {
        const Ic3System sys = family.make(n, safe);
        std::ofstream(path) << sys.model;
        const std::string script = ic3_horn_script(sys);
        std::vector<double> f, z;
        int vf = 2, vz = 2;
        for (int k = 0; k < runs; ++k) {
          f.push_back(front_end(path, limit, &vf));
          z.push_back(peer(dir.path(), script, &vz));
        }
        const double mf = bench_support::median(f), mz = bench_support::median(z);
        ++cases;
        const bool ours = vf == (safe ? 1 : 0), theirs = vz == (safe ? 1 : 0);
        solved_f += ours;
        solved_z += theirs;
        if (ours && theirs) {
          total_f += mf;
          total_z += mz;
          ++both;
        }
        const std::string name =
            std::string(family.name) + " " + std::to_string(n) + (safe ? " safe" : " unsafe");
        std::printf("%-22s %12.3f %12.3f %8.2f%s%s\n", name.c_str(), mf, mz, mz > 0 ? mf / mz : 0.0,
                    ours ? "" : "  (cegar undecided)", vf != 2 && !ours ? "  WRONG" : "");
      }
    }
  }
  std::printf("%-22s %12.3f %12.3f %8.2f   (both decide %d; goal: at most 1.00)\n", "total",
              total_f, total_z, total_z > 0 ? total_f / total_z : 0.0, both);
  std::printf("solved: cegar %d, z3 %d of %d\n", solved_f, solved_z, cases);
  return 0;
}
