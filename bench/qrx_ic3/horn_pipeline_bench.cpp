// The Horn pipeline of the SMT IC3 engine (read, rewrite to one relation,
// load, prove with IC3, all through the C interface) against z3's Horn
// engine on the generated Horn-clause problems of the tests: chains of 1
// to 4 relations over the integers and the rationals with self loops,
// mutual recursion, non-linear rules and define-fun parameters, facts
// only, queries only. Both sides run in one run, timed in processor
// seconds: the pipeline in a forked child, the `z3` binary as a finished
// child on the same script. A frame bound and an alarm (IC3) and a timeout
// (z3), of one length, end a search that does not finish; a script the
// engine refuses (a clause with two body applications left) counts as
// unsolved. The table gives per problem both answers (1 holds, 0 violated,
// 2 unsolved), both times, their ratio and, for a script the pipeline does
// not solve, why: refused with the reader's or the loader's message, no
// answer with the prover's message and stop reason, or the alarm. Then the
// solved counts of the linear scripts and, apart, of those with a
// non-linear recursive rule (no transition-system form), the disagreements,
// the total time ratio and the ratio over the scripts both sides solve.
// Usage: qrx_ic3_horn_bench [problems [timeout-seconds [mode]]] (60, 20 s,
// mode 0: IC3; the engine's mode numbers of qrx_ic3_init).
#include "../bench_time.h"
#include "qrx_ic3/horn/chc_gen.h"
#include "qrx_ic3/horn/horn_fixture.h"
#include "support/subprocess.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using bench_support::cpu;

// The pipeline on the script: 1 holds, 0 violated, 2 unsolved, with why it
// is unsolved written to the file why.
int pipeline_run(const std::string& script, int mode, const std::string& why) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_ic3 h = qrx_create_ic3(env);
  int r = 2;
  std::string error;
  if (qrx_ic3_test::load_horn(h, script, &error) != 0) {
    std::ofstream(why) << "refused: " << error;
  } else if (qrx_ic3_setopt(h, "ic3core.max_frames", "400") != 0 || qrx_ic3_init(h, mode) != 0) {
    std::ofstream(why) << "not initialised: " << qrx_ic3_last_error_message(h);
  } else {
    const int p = qrx_ic3_prove(h, 0);
    r = p == 0 ? 1 : p == 1 ? 0 : 2;
    if (r == 2)
      std::ofstream(why) << "no answer (" << p << ", stop reason " << qrx_ic3_no_answer_reason(h)
                         << "): " << qrx_ic3_last_error_message(h);
  }
  qrx_destroy_ic3(h);
  qrx_destroy_env(env);
  return r;
}

// The pipeline in a forked child under an alarm of the same length as
// z3's timeout (a search that neither ends nor reaches the frame bound
// counts as unsolved); its time is then the child's.
int pipeline(const std::string& script, unsigned seconds, int mode, const std::string& why) {
  std::remove(why.c_str());
  const int r = qrx_ic3_test::run_forked(seconds, [&] { return pipeline_run(script, mode, why); });
  if (r == -2) std::ofstream(why) << "no answer within " << seconds << " s (alarm)";
  return r == 0 || r == 1 ? r : 2;
}

// Solved counts of one class of scripts.
struct Solved {
  int scripts = 0, ic3 = 0, z3 = 0;
  void add(int ic3_answer, int z3_answer) {
    ++scripts;
    ic3 += ic3_answer != 2;
    z3 += z3_answer != 2;
  }
};

} // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 60;
  const int z3_timeout = argc > 2 ? std::atoi(argv[2]) : 20;
  const int mode = argc > 3 ? std::atoi(argv[3]) : 0;
  const std::string z3 = test_support::find_program({"z3"});
  if (z3.empty()) return 1;
  test_support::TempDir dir;
  const std::string file = dir.path() + "/horn.smt2", why = dir.path() + "/why.txt";
  double total_ic3 = 0, total_z3 = 0, both_ic3 = 0, both_z3 = 0;
  Solved linear, nonlinear;
  int disagree = 0;
  std::printf("%-40s %4s %4s %9s %9s %7s  %s\n", "problem", "ic3", "z3", "ic3 s", "z3 s", "ratio",
              "why unsolved");
  for (const qrx_ic3_test::ChcCase& c : qrx_ic3_test::chc_cases(count)) {
    const double i0 = cpu(RUSAGE_CHILDREN);
    const int ic3 = pipeline(c.script, static_cast<unsigned>(z3_timeout), mode, why);
    const double t_ic3 = cpu(RUSAGE_CHILDREN) - i0;
    std::ofstream(file) << c.script;
    const double z0 = cpu(RUSAGE_CHILDREN);
    const std::string out =
        test_support::run_program({z3, "-T:" + std::to_string(z3_timeout), file}).output;
    const double t_z3 = cpu(RUSAGE_CHILDREN) - z0;
    const int zr = out.rfind("sat\n", 0) == 0 ? 1 : out.rfind("unsat\n", 0) == 0 ? 0 : 2;
    total_ic3 += t_ic3;
    total_z3 += t_z3;
    if (ic3 != 2 && zr != 2) {
      both_ic3 += t_ic3;
      both_z3 += t_z3;
    }
    (c.nonlinear ? nonlinear : linear).add(ic3, zr);
    disagree += ic3 != 2 && zr != 2 && ic3 != zr;
    std::string reason;
    if (ic3 == 2) std::getline(std::ifstream(why), reason);
    std::printf("%-40s %4d %4d %9.3f %9.3f %7.2f  %s\n", c.name.c_str(), ic3, zr, t_ic3, t_z3,
                t_z3 > 0 ? t_ic3 / t_z3 : 0.0, reason.c_str());
    std::fflush(stdout);
  }
  std::printf("solved, %d linear scripts: horn pipeline %d, z3 horn %d\n", linear.scripts,
              linear.ic3, linear.z3);
  std::printf("solved, %d scripts with a non-linear recursive rule (no transition-system form): "
              "horn pipeline %d, z3 horn %d\n",
              nonlinear.scripts, nonlinear.ic3, nonlinear.z3);
  std::printf("solved: horn pipeline %d, z3 horn %d; disagreements %d\n",
              linear.ic3 + nonlinear.ic3, linear.z3 + nonlinear.z3, disagree);
  std::printf("total: horn pipeline %.3f s, z3 horn %.3f s; ratio pipeline/z3 %.2f\n", total_ic3,
              total_z3, total_z3 > 0 ? total_ic3 / total_z3 : 0.0);
  std::printf("solved by both: horn pipeline %.3f s, z3 horn %.3f s; ratio pipeline/z3 %.2f\n",
              both_ic3, both_z3, both_z3 > 0 ? both_ic3 / both_z3 : 0.0);
  return disagree == 0 ? 0 : 1;
}
