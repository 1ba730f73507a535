// Transition systems with exp, sin, cos and pi whose verdicts are known by
// construction, safe and unsafe, for the differential test and the
// benchmark of the linearisation prover. A family's unsafe member is
// violated at a known depth.
//
//   LinSystem s(true);
//   const TranFamily& f = tran_families()[0];
//   f.make(s, /*safe=*/false);           // adds property 0, inits the model
//   f.depth                              // the least violating depth
#pragma once

#include "qrx_ic3/smt/lin_families.h"

#include <vector>

namespace qrx_ic3_test {

struct TranFamily {
  const char* name;
  void (*make)(LinSystem& s, bool safe);
  int depth; // of the shortest counterexample of the unsafe member
};

namespace tran_detail {

inline const qrx::Term_* frac(LinSystem& s, int n, int d) {
  return s.tm.make_number(qrx::QNumber(n) / qrx::QNumber(d));
}

// a counts from 0 by step/den while below the cap and then stays.
inline const qrx::Term_* capped_counter(LinSystem& s, const qrx::Term_* a, int step, int den,
                                        int cap) {
  const qrx::Term_* c = s.num(cap);
  const qrx::Term_* up = s.land(s.lt(a, c), s.eq(s.nx(a), s.plus(a, frac(s, step, den))));
  const qrx::Term_* stay = s.land(s.leq(c, a), s.eq(s.nx(a), a));
  return s.lor(up, stay);
}

} // namespace tran_detail

inline const std::vector<TranFamily>& tran_families() {
  using namespace tran_detail;
  static const std::vector<TranFamily> families = {
      // Growth: t = 0, 1, 2, 3 stays; exp(t) stays below 21 (e^3 = 20.09),
      // passes 20 at t = 3.
      {"exp_growth",
       [](LinSystem& s, bool safe) {
         const qrx::Term_* t = s.state("t");
         s.finish(s.eq(t, s.num(0)), capped_counter(s, t, 1, 1, 3),
                  s.leq(s.tm.make_exp(t), s.num(safe ? 21 : 20)));
       },
       3},
      // Damping: exp(-t) falls below 1/20 at t = 3 (e^-3 = 0.0498) and
      // stays positive.
      {"exp_damping",
       [](LinSystem& s, bool safe) {
         const qrx::Term_* t = s.state("t");
         const qrx::Term_* d = s.tm.make_exp(s.times(-1, t));
         s.finish(s.eq(t, s.num(0)), s.eq(s.nx(t), s.plus(t, s.num(1))),
                  safe ? s.lt(s.num(0), d) : s.leq(frac(s, 1, 20), d));
       },
       3},
      // x' = exp(x) from 0: always positive; above 2 from step 2 (e).
      {"exp_iterate",
       [](LinSystem& s, bool safe) {
         const qrx::Term_* x = s.state("x");
         s.finish(s.eq(x, s.num(0)), s.eq(s.nx(x), s.tm.make_exp(x)),
                  safe ? s.leq(s.num(0), x) : s.leq(x, s.num(2)));
       },
       2},
      // A pendulum's angle steps by 1/4 up to 1: sin stays below 9/10
      // (sin 1 = 0.841); without the cap it passes 99/100 at 3/2, step 6.
      {"sin_pendulum",
       [](LinSystem& s, bool safe) {
         const qrx::Term_* a = s.state("a");
         const qrx::Term_* trans =
             safe ? capped_counter(s, a, 1, 4, 1) : s.eq(s.nx(a), s.plus(a, frac(s, 1, 4)));
         s.finish(s.eq(a, s.num(0)), trans,
                  s.leq(s.tm.make_sin(a), safe ? frac(s, 9, 10) : frac(s, 99, 100)));
       },
       6},
      // The angle steps by 1/2: cos(a) >= 0 fails at a = 2 (cos 2 = -0.416);
      // sin(a) stays within [-1, 1].
      {"cos_steps",
       [](LinSystem& s, bool safe) {
         const qrx::Term_* a = s.state("a");
         const qrx::Term_* cos_a = s.tm.make_term(s.model.get_cos_symbol(), {a});
         s.finish(s.eq(a, s.num(0)), s.eq(s.nx(a), s.plus(a, frac(s, 1, 2))),
                  safe ? s.leq(s.tm.make_sin(a), s.num(1)) : s.leq(s.num(0), cos_a));
       },
       4},
      // a counts by 1 up to 3 or on: a <= pi fails at a = 4.
      {"pi_bound",
       [](LinSystem& s, bool safe) {
         const qrx::Term_* a = s.state("a");
         const qrx::Term_* trans =
             safe ? capped_counter(s, a, 1, 1, 3) : s.eq(s.nx(a), s.plus(a, s.num(1)));
         s.finish(s.eq(a, s.num(0)), trans, s.leq(a, s.tm.make_pi()));
       },
       4},
  };
  return families;
}

} // namespace qrx_ic3_test
