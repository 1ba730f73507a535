// KInductionProver against z3's Horn engine in process on a family of
// properties that are k-inductive for k from 2 to 20 and not below: a shift
// register of k integers x1 .. xk from 0 with x1' = 0 and x(i+1)' = xi, and
// the property xk = 0. z3 answers the three Horn clauses of an inductive
// invariant of the same system (the form tests/qrx_ic3/ic3_horn.h writes).
// Both sides run in this process and are timed in processor seconds: the
// prover's time covers making it and proving, z3's making a context and
// solving. The table gives per instance the depth of the proof, the median
// over the runs of each side and their ratio, then the totals and the
// number each side solved.
// Usage: qrx_ic3_kind_bench [runs] (3 by default).
#include "qrx/ic3/kind/KInductionProver.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include "../bench_time.h"
#include "qrx_ic3/ic3_horn.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using bench_support::median;
using qrx::Term_;

struct ShiftRegister {
  explicit ShiftRegister(int k) {
    tm.set_simplifier(&simplifier);
    tm.set_simplification(true);
    const qrx::Type* t = tm.get_int_type();
    const Term_* zero = tm.make_number(0);
    const Term_* init = tm.get_true_term();
    const Term_* trans = tm.get_true_term();
    const Term_* prev = nullptr;
    for (int i = 1; i <= k; ++i) {
      const std::string name = "x" + std::to_string(i);
      const Term_* x = tm.make_constant(tm.make_symbol(name, t));
      const Term_* xn = tm.make_constant(tm.make_symbol(name + ".next", t));
      ts.add_state_var(x, xn);
      init = tm.make_and(init, tm.make_equal(x, zero));
      trans = tm.make_and(trans, tm.make_equal(xn, prev == nullptr ? zero : prev));
      prev = x;
    }
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(tm.make_equal(prev, zero), qrx::ic3::Property::INVAR);
    model.init(ts);
  }
  qrx::TermManager tm;
  qrx::StdTermSimplifier simplifier{tm};
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager model{&tm};
};

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  double ours_total = 0, z3_total = 0;
  int ours_solved = 0, z3_solved = 0;
  std::printf("%-10s %6s %10s %10s %8s\n", "instance", "depth", "kind (s)", "z3 (s)", "ratio");
  for (int k = 2; k <= 20; ++k) {
    std::vector<double> ours, theirs;
    int depth = -1;
    bool ours_ok = true, z3_ok = true;
    for (int r = 0; r < runs; ++r) {
      ShiftRegister s(k);
      qrx::ic3::OptionsManager options;
      qrx::Logger logger;
      double t0 = cpu(RUSAGE_SELF);
      {
        qrx::ic3::KInductionProver kind(&logger, &s.model, &options);
        ours_ok = ours_ok && kind.prove(0) == qrx::ic3::Verdict::HOLDS;
        depth = kind.reached_k;
      }
      ours.push_back(cpu(RUSAGE_SELF) - t0);
      t0 = cpu(RUSAGE_SELF);
      z3_ok = z3_ok && qrx_ic3_test::z3_horn(s.model, s.model.properties()[0].term, 60000) == 1;
      theirs.push_back(cpu(RUSAGE_SELF) - t0);
    }
    const double a = median(ours), b = median(theirs);
    ours_total += a;
    z3_total += b;
    ours_solved += ours_ok;
    z3_solved += z3_ok;
    std::printf("shift-%-4d %6d %10.3f %10.3f %8.2f\n", k, depth, a, b, b > 0 ? a / b : 0.0);
  }
  std::printf("%-10s %6s %10.3f %10.3f %8.2f\n", "total", "", ours_total, z3_total,
              z3_total > 0 ? ours_total / z3_total : 0.0);
  std::printf("solved: kind %d, z3 %d of 19\n", ours_solved, z3_solved);
  return 0;
}
