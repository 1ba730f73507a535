// The CDCL engine against the reference `minisat` binary on generated CNFs:
// each instance is written to a file, solved by the binary (its CPU time
// taken from the child's resource usage) and by the engine in this process
// (parsing included), and the table gives both times and their ratio.
// Usage: qrx_dpll_bench [filter-substring [restart-strategy [restart-initial
// [preprocessor-mode]]]] (the engine runs with the default configuration
// unless these are given; a negative or zero value keeps the default; the
// preprocessor mode is "dpll.preprocessor.mode", 0 off, 1 once per check,
// 2 at every simplification).
#include "qrx/dpll/cnf.h"

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double children_cpu() {
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

double self_cpu() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

struct Instance {
  std::string name;
  qrx_test::Cnf cnf;
};

std::vector<Instance> instances() {
  std::vector<Instance> v;
  for (std::uint32_t seed = 1; seed <= 8; ++seed)
    v.push_back(
        {"3sat-200-4.26-" + std::to_string(seed), qrx_test::random_ksat(200, 852, 3, 100 + seed)});
  for (std::uint32_t seed = 1; seed <= 6; ++seed)
    v.push_back(
        {"3sat-220-4.26-" + std::to_string(seed), qrx_test::random_ksat(220, 937, 3, 200 + seed)});
  for (std::uint32_t seed = 1; seed <= 4; ++seed)
    v.push_back(
        {"3sat-250-4.2-" + std::to_string(seed), qrx_test::random_ksat(250, 1050, 3, 300 + seed)});
  v.push_back({"php-9-8", qrx_test::pigeonhole(9, 8)});
  v.push_back({"php-10-9", qrx_test::pigeonhole(10, 9)});
  for (std::uint32_t seed = 1; seed <= 3; ++seed)
    v.push_back({"parity-" + std::to_string(seed), qrx_test::parity_chains(30, true, seed)});
  for (std::uint32_t seed = 1; seed <= 4; ++seed)
    v.push_back(
        {"colour-500-3-" + std::to_string(seed), qrx_test::colouring(500, 1150, 3, 400 + seed)});
  return v;
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int strategy = argc > 2 ? std::atoi(argv[2]) : -1;
  const int initial = argc > 3 ? std::atoi(argv[3]) : -1;
  const int preprocessing = argc > 4 ? std::atoi(argv[4]) : 0;
  if (preprocessing != 0) std::printf("preprocessor mode %d\n", preprocessing);
  double total_peer = 0, total_self = 0, worst = 0;
  std::string worst_name;
  std::printf("%-22s %6s %10s %10s %7s\n", "instance", "answer", "minisat s", "engine s", "ratio");
  for (const Instance& inst : instances()) {
    if (inst.name.find(filter) == std::string::npos) continue;
    const std::string text = qrx_test::to_dimacs(inst.cnf);
    const std::string file = qrx_test::write_temp("qrx-dpll-bench-" + inst.name + ".cnf", text);
    double c0 = children_cpu();
    int peer = qrx_test::run_oracle("minisat -verb=0", file);
    double peer_s = children_cpu() - c0;

    double s0 = self_cpu();
    bool sat;
    {
      qrx::Configuration config;
      if (strategy >= 0) config.dpll.restart_strategy = strategy;
      if (initial > 0) config.dpll.restart_initial = initial;
      if (preprocessing > 0) config.dpll.preprocessor.mode = preprocessing;
      qrx::DpllSolver s(&config.dpll, nullptr);
      qrx_test::load(s, qrx_test::parse_dimacs(text));
      sat = s.solve();
    }
    double self_s = self_cpu() - s0;
    std::remove(file.c_str());

    const double ratio = self_s / (peer_s > 1e-3 ? peer_s : 1e-3);
    const bool agree = (sat ? 10 : 20) == peer;
    std::printf("%-22s %6s %10.3f %10.3f %7.2f%s\n", inst.name.c_str(), sat ? "sat" : "unsat",
                peer_s, self_s, ratio, agree ? "" : "  DISAGREES");
    std::fflush(stdout);
    total_peer += peer_s;
    total_self += self_s;
    if (ratio > worst) {
      worst = ratio;
      worst_name = inst.name;
    }
  }
  std::printf("total: minisat %.3f s, engine %.3f s, ratio %.2f; worst %.2f (%s)\n", total_peer,
              total_self, total_self / (total_peer > 1e-3 ? total_peer : 1e-3), worst,
              worst_name.c_str());
  return 0;
}
