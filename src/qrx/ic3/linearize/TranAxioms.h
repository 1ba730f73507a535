// The lemma builders of the transcendental abstraction: valid facts about
// the abstract exp, the abstract sin (mostly on its shifted application,
// whose argument lies in [-pi, pi)) and the abstract pi constant. Tangent
// and secant lemmas are built from rigorous rational bounds of the real
// function at the given points; no builder reads a model or keeps state.
//
//   qrx::ic3::ExpAxioms ex(&logger, &tm, fexp);
//   ex.add_lower_bound = ex.add_zero = true;
//   auto init = ex.make_initial_axioms(e);               // e = fexp(x)
//   auto tan = ex.make_tangent_lemma(e, c, {l, h}, {dl, dh});
//   qrx::ic3::SinAxioms sn(&logger, &tm, fsin, pi);
//   auto inv = sn.make_shift_invariant(s, t);            // s = fsin(x), t = fsin(v)
#pragma once

#include "qrx/ic3/linearize/FunctionAxioms.h"

#include <utility>

namespace qrx::ic3 {

using QBounds = std::pair<QNumber, QNumber>; // (lower, upper)

class ExpAxioms : public FunctionAxioms {
public:
  ExpAxioms(Logger* logger, TermManager* manager, const Symbol* fexp)
      : FunctionAxioms(logger, manager, fexp) {}

  // 0 to 5 lemmas: e > 0; exp(0) = 1 and the three facts about 0.
  Terms make_initial_axioms(const Term_* e) override;
  // The line through (c, l) with slope dl below e, strict unless it meets
  // exp at 0.
  Terms make_tangent_lemma(const Term_* e, const QNumber& c, const QBounds& b, const QBounds& db);
  // Between c1 and c2 (c1 != c2), e below the chord of the upper bounds.
  Terms make_secant_lemma(const Term_* e, const QNumber& c1, const QBounds& b1, const QNumber& c2,
                          const QBounds& b2);
  Terms make_monotone_lemma(const Term_* e1, const Term_* e2);

  bool add_lower_bound = false;
  bool add_zero = false;
};

class PiAxioms : public FunctionAxioms {
public:
  PiAxioms(Logger* logger, TermManager* manager, const Symbol* pi)
      : FunctionAxioms(logger, manager, pi) {}

  // pi < 355/113 and 333/106 < pi.
  Terms make_initial_axioms(const Term_* pi) override;
  // l < pi and pi < h, as one lemma.
  Terms make_bounds(const Term_* pi, const QBounds& b);
};

class SinAxioms : public FunctionAxioms {
public:
  SinAxioms(Logger* logger, TermManager* manager, const Symbol* fsin, const Symbol* pi)
      : FunctionAxioms(logger, manager, fsin), pi_symbol(pi) {}

  // 0 to 3 lemmas: -1 <= s <= 1 and sin(0) = 0.
  Terms make_initial_axioms(const Term_* s) override;
  // 0 to 12 lemmas on s = sin(v), v in [-pi, pi): symmetry, phase, zero,
  // pi and significant values, in this order.
  Terms make_shift_initial_axioms(const Term_* s);
  // -pi <= v, v < pi, s = t, and v = x when x already lies in [-pi, pi).
  Terms make_shift_invariant(const Term_* s, const Term_* t);
  // On the period n of x: v = x - 2 n pi.
  Terms make_shift_lemma(const Term_* s, const Term_* t, const QNumber& n);
  // Monotonicity on zone -1 ([-pi, -pi/2]), 0 ([-pi/2, pi/2]) or 1
  // ([pi/2, pi]); another zone throws.
  Terms make_monotone_lemma(const Term_* s1, const Term_* s2, int zone);
  Terms make_tangent_lemma(const Term_* s, const QNumber& c, const QBounds& b, const QBounds& db);
  // None when c1 and c2 lie on different sides of 0.
  Terms make_secant_lemma(const Term_* s, const QNumber& c1, const QBounds& b1, const QNumber& c2,
                          const QBounds& b2);

  const Symbol* pi_symbol;
  bool add_bound = false;
  bool add_zero = false;
  bool add_symmetry = false;
  bool add_phase = false;
  bool add_pi = false;
  bool add_significant_values = false;

private:
  const Term_* pi() { return manager->make_constant(pi_symbol); }
  // pi * c, the numeral second.
  const Term_* pi_times(const QNumber& c) { return manager->make_times(pi(), make_num(c)); }
};

} // namespace qrx::ic3
