// timed_check_invar (SMT IC3 with abstraction, `-a 1`) on generated timed
// automata (tests/caldra/time/timed_automata.h: discrete and continuous
// time, one to six clocks, two invariants each) against z3's Horn engine on
// the Horn clauses of the same untimed models, written here. Each check
// gets a fresh framework with the model set up by go_time and is timed
// from the command (processor seconds of this process); z3 is the `z3`
// binary on the Horn script (20 s limit), timed as a finished child. Medians
// of RUNS runs. Both sides must give the same verdicts; prints the totals
// by time domain and number of clocks, the disagreements and the total
// ratio, and the ratio once z3's process start (its time on an empty
// script) is taken out of each of its checks.
//
//   timed_invar_bench [ROUNDS] [RUNS]
#include "bench_time.h"
#include "caldra/caldra_bench_env.h"
#include "caldra/time/timed_automata.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/OptsHandler.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace timed_automata;

// Processor seconds of `timed_check_invar -a 1 -n k` on the timed model in
// the file; *verdict 1 holds, 0 violated, 2 none.
double ours(const std::string& path, int k, int* verdict) {
  TesselEnv_ptr env = caldra_bench_env_bare();
  OptsHandler_set_bool_option_value(TesselEnv_options(env), "timed_enabled", true);
  if (Cmd_CommandExecute(env, ("set input_file " + path + "; go_time").c_str()) != 0) {
    std::fprintf(stderr, "cannot set %s up\n", path.c_str());
    std::exit(1);
  }
  const std::string check = "timed_check_invar -a 1 -n " + std::to_string(k);
  const double before = bench_support::cpu(RUSAGE_SELF);
  const int r = Cmd_CommandExecute(env, check.c_str());
  const double seconds = bench_support::cpu(RUSAGE_SELF) - before;
  const Prop_Status status =
      Prop_get_status(PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), k));
  *verdict = r != 0 ? 2 : status == Prop_True ? 1 : status == Prop_False ? 0 : 2;
  caldra_bench_env_quit(env);
  return seconds;
}

struct Total {
  double ours = 0, theirs = 0;
  int checks = 0;
};

// The processor seconds of z3 on a script with nothing to solve: the part
// of each of its rows that is the start of its process.
double z3_start(const std::string& dir) {
  std::vector<double> t;
  for (int i = 0; i < 11; ++i) {
    const double before = bench_support::cpu(RUSAGE_CHILDREN);
    ic3_z3_horn(dir, "(check-sat)\n");
    t.push_back(bench_support::cpu(RUSAGE_CHILDREN) - before);
  }
  return bench_support::median(t);
}

} // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (test_support::find_program({"z3"}).empty()) {
    std::fprintf(stderr, "no z3 on PATH\n");
    return 1;
  }
  test_support::TempDir dir;
  const std::string path = dir.path() + "/timed.smv";
  std::map<std::pair<int, int>, Total> by_shape; // (domain, clocks)
  Total total;
  int disagreements = 0, unsolved_ours = 0, unsolved_z3 = 0;
  for (Domain domain : {Domain::discrete, Domain::continuous}) {
    std::mt19937 rng(domain == Domain::discrete ? 138 : 1138);
    Shape shape;
    shape.max_clocks = 6;
    shape.max_locations = 5;
    shape.max_edges = 8;
    shape.max_const = 9;
    shape.ltl = false;
    for (int round = 0; round < rounds; ++round) {
      const Automaton a = generate(rng, shape);
      std::ofstream(path) << a.model(domain, false);
      for (std::size_t k = 0; k < a.props.size(); ++k) {
        const std::string script = ic3_horn_script(a.horn_system(domain, k));
        std::vector<double> mine, theirs;
        int v_ours = 2, v_z3 = 2;
        for (int run = 0; run < runs; ++run) {
          mine.push_back(ours(path, static_cast<int>(k), &v_ours));
          const double before = bench_support::cpu(RUSAGE_CHILDREN);
          v_z3 = ic3_z3_horn(dir.path(), script);
          theirs.push_back(bench_support::cpu(RUSAGE_CHILDREN) - before);
        }
        unsolved_ours += v_ours == 2 ? 1 : 0;
        unsolved_z3 += v_z3 == 2 ? 1 : 0;
        if (v_ours != 2 && v_z3 != 2 && v_ours != v_z3) {
          ++disagreements;
          std::printf("DISAGREE (timed_check_invar %d, z3 %d) on property %zu of\n%s\n", v_ours,
                      v_z3, k, a.model(domain, false).c_str());
        }
        Total& t = by_shape[{domain == Domain::discrete ? 0 : 1, a.clocks}];
        for (Total* x : {&t, &total}) {
          x->ours += bench_support::median(mine);
          x->theirs += bench_support::median(theirs);
          ++x->checks;
        }
      }
    }
  }
  std::printf("%-12s %6s %7s %14s %12s %8s\n", "domain", "clocks", "checks", "timed_check (s)",
              "z3 (s)", "ratio");
  for (const auto& [key, t] : by_shape)
    std::printf("%-12s %6d %7d %14.3f %12.3f %8.2f\n", key.first == 0 ? "discrete" : "continuous",
                key.second, t.checks, t.ours, t.theirs, t.theirs > 0 ? t.ours / t.theirs : 0.0);
  std::printf("%-12s %6s %7d %14.3f %12.3f %8.2f   (goal: at most 1.20)\n", "total", "",
              total.checks, total.ours, total.theirs,
              total.theirs > 0 ? total.ours / total.theirs : 0.0);
  const double start = z3_start(dir.path());
  const double solving = total.theirs - start * total.checks;
  std::printf("z3's process start %.4f s a check; without it z3 takes %.3f s, ratio %.2f\n", start,
              solving, solving > 0 ? total.ours / solving : 0.0);
  std::printf("unsolved: timed_check_invar %d, z3 %d; disagreements %d\n", unsolved_ours,
              unsolved_z3, disagreements);
  return disagreements == 0 ? 0 : 1;
}
