// How the time of IC3 with implicit abstraction (`IC3SmtAbs` with the
// property made a state variable, as check_invar_ic3 runs it) grows with the
// depth of three integer families, against z3's Horn engine in the same run:
//   counter  x counts from 0 up to N and stays; x <= N - 1 is violated at depth N;
//   lock2    x and y start at 0 and step by 1 and 2; y - x <= N - 1 is violated at depth N;
//   reset    x and y count up together and are reset to 0 when x reaches N;
//            y <= N holds.
// Both sides are timed in processor seconds: the prover in this process, the
// `z3` binary (reading the Horn form this benchmark writes) as a finished
// child with a timeout. A frame bound ends a search of ours that does not
// finish; 1 holds, 0 violated, 2 unsolved.
// Usage: qrx_ic3_abs_growth_bench [family [sizes... ]] (default: every family
// at its default sizes; z3 timeout 60 s, or WARDEX_BENCH_Z3_TIMEOUT; prover
// options from WARDEX_BENCH_IC3_OPTIONS, ic3_bench_options.h: when it is
// set, the options are updated for the model's features, as a user's are).
#include "qrx/ic3/abs/IC3SmtAbs.h"

#include "../bench_time.h"
#include "ic3_bench_options.h"
#include "qrx_ic3/smt/lin_families.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using qrx_ic3_test::LinSystem;

void lock2_family(LinSystem& s, int n) {
  const auto* x = s.state("x");
  const auto* y = s.state("y");
  s.finish(s.land(s.eq(x, s.num(0)), s.eq(y, s.num(0))),
           s.land(s.eq(s.nx(x), s.plus(x, s.num(1))), s.eq(s.nx(y), s.plus(y, s.num(2)))),
           s.leq(s.minus(y, x), s.num(n - 1)));
}

void reset_family(LinSystem& s, int n) {
  const auto* x = s.state("x");
  const auto* y = s.state("y");
  const auto* step = s.land(s.lt(x, s.num(n)), s.land(s.eq(s.nx(x), s.plus(x, s.num(1))),
                                                      s.eq(s.nx(y), s.plus(y, s.num(1)))));
  const auto* back =
      s.land(s.leq(s.num(n), x), s.land(s.eq(s.nx(x), s.num(0)), s.eq(s.nx(y), s.num(0))));
  s.finish(s.land(s.eq(x, s.num(0)), s.eq(y, s.num(0))), s.lor(step, back), s.leq(y, s.num(n)));
}

void make(LinSystem& s, const std::string& family, int n) {
  if (family == "counter")
    qrx_ic3_test::counter_family(s, n, false);
  else if (family == "lock2")
    lock2_family(s, n);
  else
    reset_family(s, n);
}

int prove(LinSystem& s) {
  qrx::ic3::OptionsManager opts;
  opts.ic3core.max_frames = 1000;
  opts.ic3ipa.make_simple_property = true;
  if (bench_support::set_env_options(opts)) opts.update_options(s.model.get_features());
  qrx::Logger logger;
  qrx::ic3::IC3SmtAbs prover(&logger, &s.model, &opts);
  const qrx::ic3::Verdict r = prover.prove(0);
  return r == qrx::ic3::Verdict::HOLDS ? 1 : r == qrx::ic3::Verdict::VIOLATED ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
  struct Row {
    std::string family;
    std::vector<int> sizes;
  };
  std::vector<Row> rows = {
      {"counter", {10, 25, 50, 100}}, {"lock2", {10, 20, 40, 80}}, {"reset", {10, 20, 40, 80}}};
  if (argc > 1) {
    Row r{argv[1], {}};
    for (int i = 2; i < argc; ++i)
      r.sizes.push_back(std::atoi(argv[i]));
    if (r.sizes.empty())
      for (const Row& d : rows)
        if (d.family == r.family) r.sizes = d.sizes;
    rows = {r};
  }
  const char* t = std::getenv("WARDEX_BENCH_Z3_TIMEOUT");
  const std::string timeout = "-T:" + std::string(t != nullptr ? t : "60");
  const std::string z3_binary = test_support::find_program({"z3"});
  if (z3_binary.empty()) return 1;
  test_support::TempDir dir;
  int disagree = 0;
  std::printf("%-10s %5s %4s %4s %9s %9s %7s\n", "family", "N", "ic3", "z3", "ic3 s", "z3 s",
              "ratio");
  for (const Row& r : rows) {
    if (r.family != "counter" && r.family != "lock2" && r.family != "reset") return 1;
    for (int n : r.sizes) {
      LinSystem zs(false);
      make(zs, r.family, n);
      const std::string script = qrx_ic3_test::horn_script(zs);
      LinSystem is(false);
      make(is, r.family, n);
      const double i0 = cpu(RUSAGE_SELF);
      const int ic3 = prove(is);
      const double t_ic3 = cpu(RUSAGE_SELF) - i0;
      const double z0 = cpu(RUSAGE_CHILDREN);
      const int z3 =
          qrx_ic3_test::z3_horn_binary(z3_binary, dir.path() + "/horn.smt2", script, timeout);
      const double t_z3 = cpu(RUSAGE_CHILDREN) - z0;
      disagree += ic3 != 2 && z3 != 2 && ic3 != z3;
      std::printf("%-10s %5d %4d %4d %9.3f %9.3f %7.2f\n", r.family.c_str(), n, ic3, z3, t_ic3,
                  t_z3, t_z3 > 0 ? t_ic3 / t_z3 : 0.0);
      std::fflush(stdout);
    }
  }
  std::printf("disagreements %d\n", disagree);
  return disagree == 0 ? 0 : 1;
}
