// The framework's MiniSat solver against the reference `minisat` binary on
// the same DIMACS files (random 3-SAT near the threshold). Each instance is
// written to a file; the binary solves it (CPU time from the child's
// resource usage) and the framework solver, made by the factory as the
// engines make it, reads the same file and solves it in this process
// (reading, loading and solving counted). The table gives both times and
// their ratio, for the solver's default polarity (false first) and for the
// saved phase; the last line the ratio of the totals. Goal: ratio <= 1.1.
// Usage: sat_minisat_bench [filter-substring]
#include "../bench_time.h"
#include "support/be_cnf.h"
#include "support/cnf_families.h"
#include "support/dimacs.h"
#include "support/tessel_startup.h"
#include "tessel/core/sat/sat.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace {

using bench_support::cpu;

struct Instance {
  std::string name;
  test_support::Cnf cnf;
};

std::vector<Instance> instances() {
  std::vector<Instance> v;
  struct Family {
    int vars, seeds;
    double ratio;
  };
  const Family families[] = {{200, 6, 4.26}, {225, 6, 4.26}, {250, 4, 4.26}};
  std::uint32_t seed = 1;
  for (const Family& f : families)
    for (int i = 1; i <= f.seeds; ++i, ++seed)
      v.push_back(
          {"3sat-" + std::to_string(f.vars) + "-" + std::to_string(f.ratio).substr(0, 4) + "-" +
               std::to_string(i),
           test_support::random_ksat(f.vars, static_cast<int>(f.vars * f.ratio), 3, 5000 + seed)});
  return v;
}

// Reads the file and solves it with a fresh framework solver: 10 sat, 20
// unsat, -1 otherwise.
int solve_file(TesselEnv_ptr env, const std::string& file, SatPolarityMode mode) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  test_support::Cnf cnf = test_support::parse_dimacs(text.str());
  SatSolver_ptr s = Sat_CreateNonIncSolver(env, "MiniSat");
  SatSolver_set_polarity_mode(s, mode);
  // A tautology over every variable first, so that the solver numbers the
  // variables as the file does (MiniSat drops the clause itself).
  std::vector<int> all;
  for (int v = 1; v <= cnf.vars; ++v) {
    all.push_back(v);
    all.push_back(-v);
  }
  cnf.clauses.insert(cnf.clauses.begin(), all);
  Be_Cnf_ptr c = test_support::make_be_cnf(cnf.clauses, 0);
  SatSolver_add(s, c, SatSolver_get_permanent_group(s));
  Be_Cnf_Delete(c);
  SatSolverResult r = SatSolver_solve_all_groups(s);
  SatSolver_destroy(s);
  return r == SAT_RESULT_SAT ? 10 : r == SAT_RESULT_UNSAT ? 20 : -1;
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  test_support::TesselStartup up;
  double peer_total = 0, default_total = 0, phase_total = 0;
  std::printf("%-18s %6s %10s %10s %7s %10s %7s\n", "instance", "answer", "minisat s", "default s",
              "ratio", "phase s", "ratio");
  for (const Instance& inst : instances()) {
    if (inst.name.find(filter) == std::string::npos) continue;
    const std::string file = test_support::write_temp("sat-minisat-bench-" + inst.name + ".cnf",
                                                      test_support::to_dimacs(inst.cnf));
    double c0 = cpu(RUSAGE_CHILDREN);
    const int peer = test_support::run_oracle("minisat -verb=0", file);
    const double peer_s = cpu(RUSAGE_CHILDREN) - c0;
    double s0 = cpu(RUSAGE_SELF);
    const int ours = solve_file(up.env, file, SAT_POLARITY_FALSE_FIRST);
    const double default_s = cpu(RUSAGE_SELF) - s0;
    s0 = cpu(RUSAGE_SELF);
    const int phase = solve_file(up.env, file, SAT_POLARITY_SAVED_PHASE);
    const double phase_s = cpu(RUSAGE_SELF) - s0;
    std::remove(file.c_str());
    if (ours != peer || phase != peer) {
      std::printf("%-18s answers differ: minisat %d, framework %d / %d\n", inst.name.c_str(), peer,
                  ours, phase);
      return 1;
    }
    peer_total += peer_s;
    default_total += default_s;
    phase_total += phase_s;
    std::printf("%-18s %6s %10.3f %10.3f %7.2f %10.3f %7.2f\n", inst.name.c_str(),
                peer == 10 ? "sat" : "unsat", peer_s, default_s, default_s / peer_s, phase_s,
                phase_s / peer_s);
  }
  std::printf("%-18s %6s %10.3f %10.3f %7.2f %10.3f %7.2f\n", "total", "", peer_total,
              default_total, default_total / peer_total, phase_total, phase_total / peer_total);
  return 0;
}
