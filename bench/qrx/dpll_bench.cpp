// The CDCL engine against the reference `minisat` binary (and `cadical`, for
// context) on generated CNFs and on the BMC problems the program dumps for
// a few models (generated counters and token rings, the request/grant
// example) at a few bounds: each instance is written to a file and solved
// with the random seeds 0-4 by the binaries (`-rnd-seed` 1-5, `--seed`; their
// CPU time taken from the children's resource usage) and by the engine in
// this process ("random_seed", parsing included), interleaved seed by seed.
// The `minisat` binary makes no random decisions by default, so its seed
// changes nothing: seed k > 0 also shuffles the instance (variables renamed,
// clause order and literal order within each clause permuted, signs kept;
// seed 0 is the instance as generated), and every side solves that same
// copy, which gives each side five draws of the same luck.
// The tables give per instance the median time over the seeds of each side
// and their ratio, then the total of the medians and the worst instance.
// Every answer is compared with both binaries and every model of the
// engine checked clause by clause.
// Usage: qrx_dpll_bench [filter-substring [restart-strategy [restart-initial
// [preprocessor-mode [seeds [key=value ...]]]]]] (the engine runs with the
// default configuration unless these are given; a negative or zero value
// keeps the default; the preprocessor mode is "dpll.preprocessor.mode", 0
// off, 1 once per check, 2 at every simplification; seeds 0 .. seeds-1, 5 by
// default; each key=value sets that configuration option, as
// "dpll.branching_cache_phase=1"; reduce_schedule=N and
// reduce_learnts_factor=N set the reduction schedule and the size factor of
// the engine's record, which have no option key).
#include "../bench_time.h"
#include "qrx/dpll/cnf.h"
#include "qrx/infrastructure/ConfigurationSetter.h"
#include "tessel/generated_models.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench_support::cpu;
using bench_support::median;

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

// The BMC problems: each (model, property, bound, loopback) is dumped by the
// program's gen_ltlspec_bmc_onepb in a scratch folder and read back. Counters:
// one of n counters over 0..3 steps at a time, so that all reach 3 first at
// bound 3n (unsatisfiable below it). Ring: mutual exclusion, which holds, and
// a lasso where process 0 is served forever. Request/grant: the example's two
// properties over all loopbacks. None when the program cannot be run.
std::vector<Instance> bmc_instances() {
  struct Problem {
    std::string name, model;
    int property, bound;
    const char* loop;
  };
  auto counters = [](int n) {
    std::string m = bench_models::model_text(bench_models::COUNTERS, n) + "LTLSPEC G !(";
    for (int i = 0; i < n; ++i)
      m += (i == 0 ? "k" : " & k") + std::to_string(i) + " = 3";
    return m + ")\n";
  };
  const std::string ring =
      bench_models::model_text(bench_models::RING, 12) + "LTLSPEC G !(c0 & c5)\nLTLSPEC G F c0\n";
  const std::vector<Problem> problems = {
      {"bmc-counters-4-k11", counters(4), 0, 11, "X"},
      {"bmc-counters-4-k12", counters(4), 0, 12, "X"},
      {"bmc-counters-5-k14", counters(5), 0, 14, "X"},
      {"bmc-counters-5-k15", counters(5), 0, 15, "X"},
      {"bmc-ring-12-k40", ring, 0, 40, "X"},
      {"bmc-ring-12-live-k30", ring, 1, 30, "*"},
      {"bmc-reqgrant-served-k40", "", 0, 40, "*"},
      {"bmc-reqgrant-single-k40", "", 1, 40, "*"},
  };
  std::vector<Instance> v;
  char dir[] = "/tmp/qrx-dpll-bench-bmcXXXXXX";
  if (mkdtemp(dir) == nullptr) return v;
  const std::string d = dir;
  std::string cmds;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    std::string model = WARDEX_SOURCE_DIR "/examples/reqgrant/reqgrant.smv";
    if (!p.model.empty()) {
      model = d + "/m" + std::to_string(i) + ".smv";
      std::ofstream(model) << p.model;
    }
    cmds += "reset\nread_model -i " + model + "\ngo_bmc\ngen_ltlspec_bmc_onepb -n " +
            std::to_string(p.property) + " -k " + std::to_string(p.bound) + " -l " + p.loop +
            " -o " + d + "/p" + std::to_string(i) + "\n";
  }
  std::ofstream(d + "/cmds") << cmds << "quit\n";
  const std::string run = "'" WARDEX_BINARY "' -int < " + d + "/cmds > /dev/null 2>&1";
  const bool ran = std::system(run.c_str()) == 0;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const std::string file = d + "/p" + std::to_string(i) + ".dimacs";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    if (ran && in) v.push_back({problems[i].name, qrx_test::parse_dimacs(text.str())});
    std::remove(file.c_str());
    std::remove((d + "/m" + std::to_string(i) + ".smv").c_str());
  }
  std::remove((d + "/cmds").c_str());
  rmdir(dir);
  if (v.size() != problems.size())
    std::printf("the BMC problems could not be dumped with %s; left out\n", WARDEX_BINARY);
  return v;
}

// A copy of cnf with the variables renamed, the clauses and the literals of
// each clause in a random order, drawn from seed; seed 0 gives cnf itself.
qrx_test::Cnf shuffled(const qrx_test::Cnf& cnf, int seed) {
  if (seed == 0) return cnf;
  std::mt19937 rng(static_cast<std::uint32_t>(seed));
  std::vector<int> rename(static_cast<std::size_t>(cnf.vars) + 1);
  for (int v = 0; v <= cnf.vars; ++v)
    rename[v] = v;
  std::shuffle(rename.begin() + 1, rename.end(), rng);
  qrx_test::Cnf out;
  out.vars = cnf.vars;
  out.clauses = cnf.clauses;
  for (std::vector<int>& c : out.clauses) {
    for (int& d : c)
      d = d > 0 ? rename[d] : -rename[-d];
    std::shuffle(c.begin(), c.end(), rng);
  }
  std::shuffle(out.clauses.begin(), out.clauses.end(), rng);
  return out;
}

struct Row {
  std::string name;
  bool sat;
  double engine, minisat, cadical; // medians over the seeds
};

void table(const std::vector<Row>& rows, const char* peer, double Row::*time) {
  double total_peer = 0, total_self = 0, worst = 0;
  std::string worst_name;
  std::printf("\n%-24s %6s %10s %10s %7s   (medians over the seeds)\n", "instance", "answer", peer,
              "engine s", "ratio");
  for (const Row& r : rows) {
    const double p = r.*time;
    const double ratio = r.engine / (p > 1e-3 ? p : 1e-3);
    std::printf("%-24s %6s %10.3f %10.3f %7.2f\n", r.name.c_str(), r.sat ? "sat" : "unsat", p,
                r.engine, ratio);
    total_peer += p;
    total_self += r.engine;
    if (ratio > worst) {
      worst = ratio;
      worst_name = r.name;
    }
  }
  std::printf("total: %s %.3f s, engine %.3f s, ratio %.2f; worst %.2f (%s)\n", peer, total_peer,
              total_self, total_self / (total_peer > 1e-3 ? total_peer : 1e-3), worst,
              worst_name.c_str());
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int strategy = argc > 2 ? std::atoi(argv[2]) : -1;
  const int initial = argc > 3 ? std::atoi(argv[3]) : -1;
  const int preprocessing = argc > 4 ? std::atoi(argv[4]) : 0;
  const int seeds = argc > 5 && std::atoi(argv[5]) > 0 ? std::atoi(argv[5]) : 5;
  if (preprocessing != 0) std::printf("preprocessor mode %d\n", preprocessing);
  // The options given as key=value, applied to every engine's configuration.
  qrx::ConfigurationSetter setter;
  setter.initialize_options();
  bool options = false;
  int reduce_schedule = -1;
  int reduce_learnts_factor = -1;
  for (int k = 6; k < argc; ++k) {
    const std::string arg = argv[k];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "not an option setting key=value: %s\n", argv[k]);
      return 2;
    }
    std::printf("option %s\n", argv[k]);
    if (arg.substr(0, eq) == "reduce_schedule") {
      reduce_schedule = std::atoi(arg.c_str() + eq + 1);
      continue;
    }
    if (arg.substr(0, eq) == "reduce_learnts_factor") {
      reduce_learnts_factor = std::atoi(arg.c_str() + eq + 1);
      continue;
    }
    setter.set_option(arg.substr(0, eq), arg.substr(eq + 1), 0);
    options = true;
  }
  std::vector<Row> rows;
  int disagreements = 0;
  std::vector<Instance> all = instances();
  for (Instance& inst : bmc_instances())
    all.push_back(std::move(inst));
  for (const Instance& inst : all) {
    if (inst.name.find(filter) == std::string::npos) continue;
    std::vector<double> engine, minisat, cadical;
    bool sat = false;
    for (int seed = 0; seed < seeds; ++seed) {
      const std::string n = std::to_string(seed);
      // One shuffled copy per seed, solved by every side.
      const std::string text = qrx_test::to_dimacs(shuffled(inst.cnf, seed));
      const std::string file =
          qrx_test::write_temp("qrx-dpll-bench-" + inst.name + "-" + n + ".cnf", text);
      double c0 = cpu(RUSAGE_CHILDREN);
      // The binary takes no seed 0: seed k is its k + 1.
      const int m =
          qrx_test::run_oracle("minisat -verb=0 -rnd-seed=" + std::to_string(seed + 1), file);
      minisat.push_back(cpu(RUSAGE_CHILDREN) - c0);
      c0 = cpu(RUSAGE_CHILDREN);
      const int c = qrx_test::run_oracle("cadical -q --seed=" + n, file);
      cadical.push_back(cpu(RUSAGE_CHILDREN) - c0);

      const double s0 = cpu(RUSAGE_SELF);
      bool model_ok = true;
      {
        qrx::Configuration config;
        if (options) setter.update_config(&config);
        if (reduce_schedule >= 0) config.dpll.reduce_schedule = reduce_schedule;
        if (reduce_learnts_factor > 0) config.dpll.reduce_learnts_factor = reduce_learnts_factor;
        config.random_seed = seed;
        if (strategy >= 0) config.dpll.restart_strategy = strategy;
        if (initial > 0) config.dpll.restart_initial = initial;
        if (preprocessing > 0) config.dpll.preprocessor.mode = preprocessing;
        qrx::DpllSolver s(&config.dpll, nullptr);
        const qrx_test::Cnf parsed = qrx_test::parse_dimacs(text);
        qrx_test::load(s, parsed);
        sat = s.solve();
        engine.push_back(cpu(RUSAGE_SELF) - s0);
        // The model, clause by clause (outside the timing).
        for (std::size_t k = 0; sat && model_ok && k < parsed.clauses.size(); ++k) {
          bool any = false;
          for (int d : parsed.clauses[k]) {
            const qrx::lbool v = s.get_model_value(std::abs(d) - 1);
            any = any || ((v & 2) == 0 && (v == qrx::l_True) == (d > 0));
          }
          model_ok = any;
        }
      }
      std::remove(file.c_str());
      const int answer = sat ? 10 : 20;
      if (answer != m || answer != c || !model_ok) {
        ++disagreements;
        std::printf("%s seed %d: engine %d, minisat %d, cadical %d%s\n", inst.name.c_str(), seed,
                    answer, m, c, model_ok ? "" : ", a clause false in the model");
      }
    }
    rows.push_back({inst.name, sat, median(engine), median(minisat), median(cadical)});
    // Progress, so that an interrupted run still shows its rows.
    std::printf("%s: engine %.3f s, minisat %.3f s, cadical %.3f s\n", inst.name.c_str(),
                rows.back().engine, rows.back().minisat, rows.back().cadical);
    std::fflush(stdout);
  }
  table(rows, "minisat s", &Row::minisat);
  table(rows, "cadical s", &Row::cadical);
  std::printf("%d disagreements\n", disagreements);
  return disagreements == 0 ? 0 : 1;
}
