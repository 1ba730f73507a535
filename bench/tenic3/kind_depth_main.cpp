// k-induction over its depth bound: `ind` on the safety property of a
// two-place FIFO and `l2s-ind` on its justice property, for -maxdepth 10
// to 30, against ic3 on the same property in the same run. A row gives the
// answer and CPU seconds of each and their ratio; a cliff shows as a row
// whose time jumps while the answer stays. Goal: no row above a few times
// its neighbours.
// Usage: kind_depth_bench [first-depth [last-depth]]
#include "../bench_time.h"
#include "../pdr_peer.h"
#include "pdr_number.h"
#include "support/aiger_models.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using bench_support::cpu;

// The engine's answer in the numbers of the pdr benchmarks (1 holds, 0
// violated, 2 undecided) and its time.
std::pair<int, double> run(const std::string& engine, unsigned prop, int depth) {
  test_support::GeneratedModel g = test_support::generate("fifo", 2, true);
  tenic3::Options opts;
  opts.parse({"-maxdepth", std::to_string(depth)});
  tenic3::Model model(&opts);
  if (!model.init_from_aiger(g.aig.get())) return {2, 0};
  const double t0 = cpu(RUSAGE_SELF);
  std::unique_ptr<tenic3::Prover> p(tenic3::Prover::get(engine, opts, &model, prop));
  const int r = p ? bench_support::pdr_number(p->prove()) : 2;
  return {r, cpu(RUSAGE_SELF) - t0};
}

} // namespace

int main(int argc, char** argv) {
  const int first = argc > 1 ? std::atoi(argv[1]) : 10;
  const int last = argc > 2 ? std::atoi(argv[2]) : 30;
  std::printf("%-8s %6s %4s %9s %4s %9s %7s\n", "engine", "depth", "ans", "s", "ic3", "ic3 s",
              "ratio");
  for (const auto& [engine, prop] : {std::pair<const char*, unsigned>{"ind", 0}, {"l2s-ind", 1}})
    for (int d = first; d <= last; ++d) {
      const auto [r, t] = run(engine, prop, d);
      const auto [ri, ti] = run(prop == 0 ? "ic3" : "l2s-ic3", prop, d);
      std::printf("%-8s %6d %4d %9.3f %4d %9.3f %7.1f\n", engine, d, r, t, ri, ti,
                  ti > 0 ? t / ti : 0.0);
      std::fflush(stdout);
    }
  return 0;
}
