// The IC3 engine against berkeley-abc's pdr on the generated families of
// tests/support/aiger_models.h, safe and unsafe, at sizes that take each
// side a noticeable time. Each model is written to an AIGER file; abc reads
// it and runs pdr (CPU time from the child's resource usage), the engine
// reads the same file and proves the property in this process (reading
// counted) in a forked child. The table gives both answers, times and peak
// memories (each whole process); the last lines the solved counts and the
// ratios of the totals and of the largest peaks. Goal: ratio <= 1.0 with at
// least as many solved.
// A variant (an engine name, then option/value pairs, e.g. aic3, or ic3
// -ic3-indgen-predict 1) adds a column run on the same files, with its own
// totals and ratios against ic3 and pdr.
// Usage: ic3_pdr_bench [filter-substring [engine [option value]...]]
#include "../bench_child.h"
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
  long peak_ic3 = 0, peak_abc = 0, peak_var = 0;
  int solved_ic3 = 0, solved_abc = 0, solved_var = 0, disagree = 0, failed = 0;
  std::printf("%-18s %5s %5s %10s %10s %7s %7s %7s %5s", "model", "ic3", "pdr", "ic3 s", "pdr s",
              "ratio", "ic3 MB", "pdr MB", "mem");
  if (!variant.empty()) std::printf(" %5s %10s %7s", "var", "var s", "var MB");
  std::printf("\n");
  const bool written = bench_support::for_each_family_file(
      dir, sizes, filter,
      [&](const std::string& name, test_support::GeneratedModel&, const std::string& file) {
        bench_support::ChildUse a;
        const int pdr = bench_support::abc_pdr(abc, file, &a);
        int ic3 = 2;
        const bench_support::ChildUse i =
            bench_support::forked([&] { return ic3_prove(file); }, ic3);
        total_ic3 += i.seconds;
        total_abc += a.seconds;
        peak_ic3 = std::max(peak_ic3, i.peak_kb);
        peak_abc = std::max(peak_abc, a.peak_kb);
        failed += ic3 < 0;
        solved_ic3 += ic3 == 0 || ic3 == 1;
        solved_abc += pdr != 2;
        disagree += ic3 >= 0 && ic3 != 2 && pdr != 2 && ic3 != pdr;
        std::printf("%-18s %5d %5d %10.3f %10.3f %7.2f %7.1f %7.1f %5.2f", name.c_str(), ic3, pdr,
                    i.seconds, a.seconds, a.seconds > 0 ? i.seconds / a.seconds : 0.0,
                    i.peak_kb / 1024.0, a.peak_kb / 1024.0,
                    a.peak_kb > 0 ? static_cast<double>(i.peak_kb) / a.peak_kb : 0.0);
        if (!variant.empty()) {
          int var = 2;
          const bench_support::ChildUse v =
              bench_support::forked([&] { return ic3_prove(file, variant, variant_args); }, var);
          total_var += v.seconds;
          peak_var = std::max(peak_var, v.peak_kb);
          failed += var < 0;
          solved_var += var == 0 || var == 1;
          disagree += var >= 0 && var != 2 && pdr != 2 && var != pdr;
          std::printf(" %5d %10.3f %7.1f", var, v.seconds, v.peak_kb / 1024.0);
        }
        std::printf("\n");
        std::fflush(stdout);
      });
  if (!written) return 1;
  std::printf("solved: ic3 %d, pdr %d; disagreements %d; failed runs %d\n", solved_ic3, solved_abc,
              disagree, failed);
  std::printf("total: ic3 %.3f s, pdr %.3f s, ratio %.2f\n", total_ic3, total_abc,
              total_abc > 0 ? total_ic3 / total_abc : 0.0);
  std::printf("largest peak: ic3 %.1f MB, pdr %.1f MB, ratio %.2f\n", peak_ic3 / 1024.0,
              peak_abc / 1024.0, peak_abc > 0 ? static_cast<double>(peak_ic3) / peak_abc : 0.0);
  if (!variant.empty())
    std::printf("variant %s: solved %d, total %.3f s, ratio to ic3 %.2f, to pdr %.2f\n",
                variant.c_str(), solved_var, total_var, total_ic3 > 0 ? total_var / total_ic3 : 0.0,
                total_abc > 0 ? total_var / total_abc : 0.0);
  if (!variant.empty()) std::printf("variant largest peak %.1f MB\n", peak_var / 1024.0);
  return disagree == 0 && failed == 0 ? 0 : 1;
}
