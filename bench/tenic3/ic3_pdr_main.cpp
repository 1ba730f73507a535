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
#include "../pdr_peer.h"
#include "pdr_number.h"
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

int ic3_prove(const std::string& file, const std::string& engine = "ic3",
              const std::vector<std::string>& args = {}) {
  tenic3::Options opts;
  opts.parse(args);
  tenic3::Model model(&opts);
  if (!model.init_from_aiger(file)) return 2;
  std::unique_ptr<tenic3::Prover> ic3(tenic3::Prover::get(engine, opts, &model, 0));
  return ic3 ? bench_support::pdr_number(ic3->prove()) : 2;
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const std::string variant = argc > 2 ? argv[2] : "";
  const std::vector<std::string> variant_args(argv + std::min(argc, 3), argv + argc);
  const std::string abc = bench_support::find_abc();
  if (abc.empty()) return 1;
  test_support::TempDir dir;
  const bench_support::FamilySizes sizes = {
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
  const bool written = bench_support::for_each_family_file(
      dir, sizes, filter,
      [&](const std::string& name, test_support::GeneratedModel&, const std::string& file) {
        const double a0 = cpu(RUSAGE_CHILDREN);
        const int pdr = bench_support::abc_pdr(abc, file);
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
      });
  if (!written) return 1;
  std::printf("solved: ic3 %d, pdr %d; disagreements %d\n", solved_ic3, solved_abc, disagree);
  std::printf("total: ic3 %.3f s, pdr %.3f s, ratio %.2f\n", total_ic3, total_abc,
              total_abc > 0 ? total_ic3 / total_abc : 0.0);
  if (!variant.empty())
    std::printf("variant %s: solved %d, total %.3f s, ratio to ic3 %.2f, to pdr %.2f\n",
                variant.c_str(), solved_var, total_var, total_ic3 > 0 ? total_var / total_ic3 : 0.0,
                total_abc > 0 ? total_var / total_abc : 0.0);
  return disagree == 0 ? 0 : 1;
}
