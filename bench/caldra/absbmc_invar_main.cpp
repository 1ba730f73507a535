// Abstract BMC with refinement (qrx_check_invar_bmc_cegar_implabs with its
// defaults: automatic refinement, full k-induction, bound bmc_length)
// against z3's Horn engine on the Horn form of the same problems: the
// generated invariant problems of the differential test. The check gets a
// fresh framework with go_qrx done and is timed from the call (processor
// seconds of this process); z3 is the `z3` binary on the Horn script, timed
// as a finished child. Prints the numbers each side decided and the total
// times and their ratio over the problems both decide.
//
//   absbmc_invar_bench [PROBLEMS]
#include "bench_time.h"
#include "caldra/absbmc/absbmc_problems.h"
#include "caldra/caldra_bench_env.h"

#include "caldra/core/absbmc/absbmc.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace {

// Processor seconds of the check in a fresh framework holding the model's
// SMT model; *verdict 1 holds, 0 violated, 2 no verdict.
double front_end(const std::string& path, int* verdict) {
  TesselEnv_ptr env = caldra_bench_env(path, "go_qrx");
  // The progress lines go where the streams go.
  OStream_ptr log = Logger_get_ostream(TesselEnv_logger(env));
  FILE* own = OStream_reset_stream(log);
  OStream_set_stream(log, StreamMgr_get_error_stream(TesselEnv_streams(env)));
  AbsBmcCheckInvarBmcCegarWaOpts opts;
  AbsBmcCheckInvarBmcCegarWaOpts_invalidate(&opts);
  opts.bound = get_bmc_pb_length(TesselEnv_options(env));
  opts.ref_meth = ABSBMC_REF_AUTOMATIC;
  opts.kind_meth = ABSBMC_KIND_FULL;
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
  NodeList_ptr props = NodeList_create();
  NodeList_append(props, reinterpret_cast<node_ptr>(prop));
  const double before = bench_support::cpu(RUSAGE_SELF);
  const int r = AbsBmc_check_invar_bmc_cegarwa(env, props, nullptr, &opts);
  const double seconds = bench_support::cpu(RUSAGE_SELF) - before;
  NodeList_destroy(props);
  const Prop_Status status = Prop_get_status(prop);
  *verdict = r != 0 ? 2 : status == Prop_True ? 1 : status == Prop_False ? 0 : 2;
  OStream_reset_stream(log);
  OStream_set_stream(log, own);
  caldra_bench_env_quit(env);
  return seconds;
}

} // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 300;
  const bool have_z3 = !test_support::find_program({"z3"}).empty();
  if (!have_z3) {
    std::fprintf(stderr, "no z3 on PATH\n");
    return 1;
  }
  test_support::TempDir dir;
  const std::string path = dir.path() + "/absbmc.smv";
  double both_f = 0, both_z = 0, all_f = 0, all_z = 0;
  int solved_f = 0, solved_z = 0, both = 0, disagree = 0;
  for (int seed = 1; seed <= count; ++seed) {
    const AbsBmcProblem p = absbmc_problem(static_cast<unsigned>(seed));
    std::ofstream(path) << p.model;
    int vf = 2, vz = 2;
    const double f = front_end(path, &vf);
    const double z0 = bench_support::cpu(RUSAGE_CHILDREN);
    vz = ic3_z3_horn(dir.path(), p.horn, 10);
    const double z = bench_support::cpu(RUSAGE_CHILDREN) - z0;
    all_f += f;
    all_z += z;
    solved_f += vf != 2;
    solved_z += vz != 2;
    if (vf != 2 && vz != 2) {
      ++both;
      both_f += f;
      both_z += z;
      if (vf != vz) ++disagree;
    }
  }
  std::printf("problems %d: abstract BMC decided %d, z3 decided %d, both %d\n", count, solved_f,
              solved_z, both);
  std::printf("all problems: abstract BMC %.3f s, z3 %.3f s\n", all_f, all_z);
  std::printf(
      "decided by both: abstract BMC %.3f s, z3 %.3f s, ratio %.2f   (goal: at most 1.00)\n",
      both_f, both_z, both_z > 0 ? both_f / both_z : 0.0);
  if (disagree != 0) {
    std::printf("verdicts differ on %d problems\n", disagree);
    return 1;
  }
  return 0;
}
