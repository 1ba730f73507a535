// IC3SmtParam against z3's Horn engine run once per parameter valuation, on
// the parameter families of the tests with 4 to 8 Boolean parameters (the
// weighted counter over the rationals, the Boolean stage chain). Both sides
// run in one run and are timed in processor seconds: the prover (in this
// process) for making it and synthesising the region, the `z3` binary (its
// finished children) for reading and solving the Horn form of each
// valuation. The good valuations of both sides are compared: each region
// is evaluated under every valuation by the solver's own simplifier.
// The table gives per instance the number of good valuations on each side,
// whether the sets agree, both times and their ratio ("stop" when the prover
// reached its bound on bad regions); then the total ratio.
// Usage: qrx_ic3_param_bench [filter-substring [z3-timeout-seconds]] (60 s).
#include "qrx/ic3/param/IC3SmtParam.h"

#include "../bench_time.h"
#include "qrx_ic3/param/param_families.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using qrx_ic3_test::LinSystem;

struct Instance {
  std::string name;
  int n;
  std::function<void(LinSystem&, const std::vector<int>&)> build;
};

std::vector<Instance> instances() {
  std::vector<Instance> out;
  const std::vector<int> w = {1, 1, 2, 1, 1, 2, 1, 2};
  for (int n = 4; n <= 8; ++n) {
    out.push_back(
        {"weighted " + std::to_string(n), n, [n, w](LinSystem& s, const std::vector<int>& v) {
           qrx_ic3_test::weighted_family(s, std::vector<int>(w.begin(), w.begin() + n), n / 2, v);
         }});
    out.push_back({"chain " + std::to_string(n), n, [n](LinSystem& s, const std::vector<int>& v) {
                     qrx_ic3_test::chain_family(s, n, v);
                   }});
  }
  return out;
}

std::vector<int> valuation(int bits, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i)
    v.push_back((bits >> i) & 1);
  return v;
}

// Whether the region holds under the valuation, by substitution: 1 true,
// 0 false, 2 neither simplified away.
int holds(LinSystem& s, const qrx::Term_* region, const std::vector<int>& v) {
  std::vector<const qrx::Term_*> from = s.model.parameters(), to;
  for (int b : v)
    to.push_back(b != 0 ? s.tm.get_true_term() : s.tm.get_false_term());
  const qrx::Term_* r = s.tm.substitute(region, from, to);
  return r == s.tm.get_true_term() ? 1 : r == s.tm.get_false_term() ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int z3_timeout = argc > 2 ? std::atoi(argv[2]) : 60;
  const std::string z3_binary = test_support::find_program({"z3"});
  if (z3_binary.empty()) return 1;
  test_support::TempDir dir;
  double total_ic3 = 0, total_z3 = 0;
  int disagree = 0, unanswered = 0;
  std::printf("%-14s %6s %6s %5s %9s %9s %7s\n", "model", "ic3", "z3", "same", "ic3 s", "z3 s",
              "ratio");
  for (const Instance& in : instances()) {
    if (in.name.find(filter) == std::string::npos) continue;
    std::vector<int> z3_good;
    const double z0 = cpu(RUSAGE_CHILDREN);
    for (int bits = 0; bits < (1 << in.n); ++bits) {
      LinSystem one(true);
      in.build(one, valuation(bits, in.n));
      z3_good.push_back(qrx_ic3_test::z3_horn_binary(z3_binary, dir.path() + "/horn.smt2",
                                                     qrx_ic3_test::horn_script(one),
                                                     "-T:" + std::to_string(z3_timeout)));
    }
    const double t_z3 = cpu(RUSAGE_CHILDREN) - z0;

    LinSystem s(true);
    in.build(s, {});
    const double i0 = cpu(RUSAGE_SELF);
    qrx::ic3::OptionsManager opts;
    opts.ic3core.max_frames = 400;
    qrx::Logger logger;
    qrx::ic3::IC3SmtParam prover(&logger, &s.model, &opts, qrx::l_Undef, -1);
    // A proof that reaches the bound on bad regions stops with an error:
    // the row is unanswered, not a disagreement.
    qrx::ic3::Verdict r = qrx::ic3::Verdict::UNKNOWN;
    bool stopped = false;
    try {
      r = prover.prove(0);
    } catch (const qrx::ic3::Prover::error& e) {
      stopped = true;
      std::fprintf(stderr, "%s: %s\n", in.name.c_str(), e.what());
    }
    qrx::ic3::Prover::Cubes inv;
    const bool has_region = r == qrx::ic3::Verdict::HOLDS && prover.get_final_invariant(&inv);
    const double t_ic3 = cpu(RUSAGE_SELF) - i0;

    int n_ic3 = 0, n_z3 = 0;
    bool same = r != qrx::ic3::Verdict::UNKNOWN;
    for (int bits = 0; bits < (1 << in.n); ++bits) {
      const int z = z3_good[static_cast<std::size_t>(bits)];
      const int g = !has_region ? (r == qrx::ic3::Verdict::VIOLATED ? 0 : 2)
                                : holds(s, inv[0][0].atom(), valuation(bits, in.n));
      n_z3 += z == 1;
      n_ic3 += g == 1;
      same = same && z == g;
    }
    if (stopped) {
      ++unanswered;
      std::printf("%-14s %6s %6d %5s %9.3f %9.3f %7s\n", in.name.c_str(), "-", n_z3, "stop", t_ic3,
                  t_z3, "-");
      std::fflush(stdout);
      continue;
    }
    disagree += !same;
    total_ic3 += t_ic3;
    total_z3 += t_z3;
    std::printf("%-14s %6d %6d %5s %9.3f %9.3f %7.2f\n", in.name.c_str(), n_ic3, n_z3,
                same ? "yes" : "NO", t_ic3, t_z3, t_z3 > 0 ? t_ic3 / t_z3 : 0.0);
    std::fflush(stdout);
  }
  std::printf("disagreements %d, unanswered %d\n", disagree, unanswered);
  std::printf("total: ic3param %.3f s, z3 horn per valuation %.3f s; ratio ic3param/z3 %.2f\n",
              total_ic3, total_z3, total_z3 > 0 ? total_ic3 / total_z3 : 0.0);
  return disagree == 0 ? 0 : 1;
}
