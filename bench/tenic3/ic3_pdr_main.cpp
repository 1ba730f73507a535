// The IC3 engine against berkeley-abc's pdr on the generated families of
// tests/support/aiger_models.h, safe and unsafe, at sizes that take each
// side a noticeable time. Each model is written to an AIGER file; abc reads
// it and runs pdr (CPU time from the child's resource usage), the engine
// reads the same file and proves the property in this process (reading
// counted). The table gives both answers and times; the last lines the
// solved counts and the ratio of the totals. Goal: ratio <= 1.0 with at
// least as many solved.
// A variant (an engine name, then option/value pairs, e.g. aic3, or ic3
// -ic3-indgen-predict 1) adds a column run on the same files, with its own
// totals and ratios against ic3 and pdr.
// Usage: ic3_pdr_bench [filter-substring [engine [option value]...]]
#include "../bench_time.h"
#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using bench_support::cpu;

// 1 proved, 0 asserted, 2 neither.
int abc_pdr(const std::string& abc, const std::string& file) {
  test_support::RunResult r = test_support::run_program({abc, "-c", "read " + file + "; pdr"});
  if (r.output.find("Property proved") != std::string::npos) return 1;
  if (r.output.find("asserted in frame") != std::string::npos) return 0;
  return 2;
}

int ic3_prove(const std::string& file, const std::string& engine = "ic3",
              const std::vector<std::string>& args = {}) {
  tenic3::Options opts;
  opts.parse(args);
  tenic3::Model model(&opts);
  if (!model.init_from_aiger(file)) return 2;
  std::unique_ptr<tenic3::Prover> ic3(tenic3::Prover::get(engine, opts, &model, 0));
  return ic3 ? ic3->prove() : 2;
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const std::string variant = argc > 2 ? argv[2] : "";
  const std::vector<std::string> variant_args(argv + std::min(argc, 3), argv + argc);
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) {
    std::fprintf(stderr, "berkeley-abc is not installed\n");
    return 1;
  }
  test_support::TempDir dir;
  const std::vector<std::pair<std::string, std::vector<unsigned>>> sizes = {
      {"counter", {200, 500, 1000}},
      {"shift", {30, 60, 120}},
      {"arbiter", {8, 16, 32}},
      {"fifo", {8, 16, 24}},
  };
  double total_ic3 = 0, total_abc = 0, total_var = 0;
  int solved_ic3 = 0, solved_abc = 0, solved_var = 0, disagree = 0;
  std::printf("%-18s %5s %5s %10s %10s %7s", "model", "ic3", "pdr", "ic3 s", "pdr s", "ratio");
  if (!variant.empty()) std::printf(" %5s %10s", "var", "var s");
  std::printf("\n");
  for (const auto& [family, ns] : sizes)
    for (unsigned n : ns)
      for (bool safe : {true, false}) {
        const std::string name = family + std::to_string(n) + (safe ? "-safe" : "-unsafe");
        if (name.find(filter) == std::string::npos) continue;
        test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
        const std::string file = dir.path() + "/" + name + ".aig";
        if (!aiger_open_and_write_to_file(g.aig.get(), file.c_str())) return 1;
        const double a0 = cpu(RUSAGE_CHILDREN);
        const int pdr = abc_pdr(abc, file);
        const double t_abc = cpu(RUSAGE_CHILDREN) - a0;
        const double i0 = cpu(RUSAGE_SELF);
        const int ic3 = ic3_prove(file);
        const double t_ic3 = cpu(RUSAGE_SELF) - i0;
        total_ic3 += t_ic3;
        total_abc += t_abc;
        solved_ic3 += ic3 != 2;
        solved_abc += pdr != 2;
        disagree += ic3 != 2 && pdr != 2 && ic3 != pdr;
        std::printf("%-18s %5d %5d %10.3f %10.3f %7.2f", name.c_str(), ic3, pdr, t_ic3, t_abc,
                    t_abc > 0 ? t_ic3 / t_abc : 0.0);
        if (!variant.empty()) {
          const double v0 = cpu(RUSAGE_SELF);
          const int var = ic3_prove(file, variant, variant_args);
          const double t_var = cpu(RUSAGE_SELF) - v0;
          total_var += t_var;
          solved_var += var != 2;
          disagree += var != 2 && pdr != 2 && var != pdr;
          std::printf(" %5d %10.3f", var, t_var);
        }
        std::printf("\n");
        std::fflush(stdout);
      }
  std::printf("solved: ic3 %d, pdr %d; disagreements %d\n", solved_ic3, solved_abc, disagree);
  std::printf("total: ic3 %.3f s, pdr %.3f s, ratio %.2f\n", total_ic3, total_abc,
              total_abc > 0 ? total_ic3 / total_abc : 0.0);
  if (!variant.empty())
    std::printf("variant %s: solved %d, total %.3f s, ratio to ic3 %.2f, to pdr %.2f\n",
                variant.c_str(), solved_var, total_var, total_ic3 > 0 ? total_var / total_ic3 : 0.0,
                total_abc > 0 ? total_var / total_abc : 0.0);
  return disagree == 0 ? 0 : 1;
}
