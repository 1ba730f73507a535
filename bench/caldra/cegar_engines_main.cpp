// CEGAR over the predicate abstraction (check_invar_cegar_predabs, default
// refinement) with the hybrid abstraction engine (config_abstraction -a
// bdd) against the SMT engine (-a qrx) on counters that step from 0 to N,
// one invariant failing at step N and one holding. Each loop gets a fresh
// framework with go_qrx done and is timed from the call (processor seconds
// of this process); medians of RUNS runs. Prints the table and the total
// ratio hybrid / SMT (goal: at most 10).
//
//   cegar_engines_bench [RUNS]
#include "../bench_time.h"
#include "caldra_bench_env.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/cegar/cegar.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

std::string counter_model(int n) {
  const std::string path =
      "/tmp/cegar_engines_bench_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".smv";
  std::ofstream out(path);
  out << "MODULE main\nVAR x : integer;\nINIT x = 0\n"
      << "TRANS next(x) = (x < " << n << " ? x + 1 : x)\n"
      << "INVARSPEC x < " << n << "\nINVARSPEC x <= " << n << "\n";
  return path;
}

// Processor seconds of the loop on property `index`; *status its verdict.
double loop(const std::string& path, const char* engine, int index, Prop_Status* status) {
  TesselEnv_ptr env =
      caldra_bench_env(path, std::string("go_qrx; config_abstraction -a ") + engine);
  CegarOpts opts;
  Cegar_get_opts(&opts, TesselEnv_options(env));
  const double before = bench_support::cpu(RUSAGE_SELF);
  Cegar_loop(Abstraction_get_mgr(env), index, 100, opts);
  const double seconds = bench_support::cpu(RUSAGE_SELF) - before;
  *status = Prop_get_status(PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), index));
  caldra_bench_env_quit(env);
  return seconds;
}

double median(const std::string& path, const char* engine, int index, int runs,
              Prop_Status* status) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i)
    t.push_back(loop(path, engine, index, status));
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("%-16s %12s %12s %8s\n", "system", "hybrid (s)", "smt (s)", "ratio");
  double total_h = 0, total_s = 0;
  for (int n : {4, 6, 8, 10}) {
    const std::string path = counter_model(n);
    for (int index : {0, 1}) {
      Prop_Status vh = Prop_Unchecked, vs = Prop_Unchecked;
      const double h = median(path, "bdd", index, runs, &vh);
      const double s = median(path, "qrx", index, runs, &vs);
      total_h += h;
      total_s += s;
      const std::string name = "counter" + std::to_string(n) + (index == 0 ? "-fails" : "-holds");
      std::printf("%-16s %12.3f %12.3f %8.2f%s\n", name.c_str(), h, s, s > 0 ? h / s : 0.0,
                  vh != vs ? "  VERDICTS DIFFER" : "");
    }
    std::remove(path.c_str());
  }
  std::printf("%-16s %12.3f %12.3f %8.2f   (goal: at most 10.00)\n", "total", total_h, total_s,
              total_s > 0 ? total_h / total_s : 0.0);
  return 0;
}
