// Lemmas of the exponential function.
#include "qrx/na/ExpAxioms.h"

#include "qrx/terms/TermManager.h"

namespace qrx::na {

// Each block after positivity offers an implication and its converse. A clause is kept only if the
// model violates it, so a model that already agrees with exp on these facts yields 0.
unsigned ExpAxioms::make_initial_lemma(const Term_* e, ClauseVec& clauses, ProofVec* proofs) {
  if (filter != nullptr && filter->filter_term(e)) return 0;
  const Term_* t = e->get_child(0);
  const Term_* zero = tm->make_number(0);
  const Term_* one = tm->make_number(1);
  const Term_* t1 = tm->make_plus(t, one);
  unsigned n = 0;
  auto done = [&](const LemmaBuilder& b) {
    n += commit<ExpLemma>(b, clauses, proofs, num_initial);
  };
  {
    // Positivity: only when e > 0 is false in the model.
    if (ev->cmp_model(e, zero, CmpOp::GT, false) == l_False) {
      LemmaBuilder b = builder();
      // The comparison above already showed the violation, so the literal carries no test and
      // commit is told not to ask for any.
      b.leq(e, zero, true, false);
      n += commit<ExpLemma>(b, clauses, proofs, num_initial, false);
    }
  }
  {
    // t = 0 implies e = 1, then e = 1 implies t = 0.
    LemmaBuilder b = builder();
    b.eq(t, zero, true);
    b.eq(e, one, false);
    done(b);
    LemmaBuilder r = builder();
    r.eq(e, one, true);
    r.eq(t, zero, false);
    done(r);
  }
  {
    // t < 0 implies e < 1, then the converse. With t = -1 and e = 2 in the model, the first is
    // kept and the second is not.
    LemmaBuilder b = builder();
    b.leq(zero, t, false);
    b.leq(one, e, true);
    done(b);
    LemmaBuilder r = builder();
    r.leq(one, e, false);
    r.leq(zero, t, true);
    done(r);
  }
  {
    // Away from 0, exp lies strictly above its tangent t + 1: a model with t = 2 and e = 3 is cut
    // off, since 3 > 3 fails. The second clause gives e <= t + 1 at t = 0.
    LemmaBuilder b = builder();
    b.eq(t, zero, false);
    b.leq(e, t1, true);
    done(b);
    LemmaBuilder r = builder();
    r.leq(e, t1, false);
    r.eq(t, zero, true);
    done(r);
  }
  return n;
}

// Asks whether the line m*t + q stays below exp. For m > 0 the gap is smallest at t = ln m, so
// this amounts to m < exp(1 - q/m); for m = 1, q = 0 that is 1 < exp(1). A slope of zero or less
// returns false, which also keeps the division defined.
bool ExpAxioms::no_exp_intersection(const QNumber& m, const QNumber& q) {
  if (m.sign() <= 0) return false;
  const QNumber r = QNumber(1) - q / m;
  PowerSeriesApproximator ps(*approximator);
  const QPair b = ps.maclaurin_exp_bounds(r, 3);
  return r > QNumber(1) ? m < b.second : m < b.first;
}

unsigned ExpAxioms::make_tangent_lemma(const Term_* e, const QNumber& c, const QPair& vals,
                                       const QPair& ders, int precision, ClauseVec& clauses,
                                       ProofVec* proofs) {
  if (filter != nullptr && filter->filter_term(e)) return 0;
  const Term_* t = e->get_child(0);
  QNumber slope = ders.first;
  QNumber intercept = vals.first - slope * c;
  if (precision != 0) {
    const auto p = static_cast<unsigned>(precision);
    const QNumber q2 = approximator->approx(intercept, p, -1);
    const QNumber m2 = approximator->approx(slope, p, intercept.sign() <= 0 ? -1 : 1);
    // Only one coefficient is rounded. The rounded slope is taken if its line, with the exact
    // intercept, still misses the curve; otherwise the slope stays exact and the intercept is
    // replaced, as lowering a line cannot make it cross exp.
    if (no_exp_intersection(m2, intercept))
      slope = m2;
    else
      intercept = q2;
  }
  const Term_* L =
      tm->make_plus(tm->make_times(tm->make_number(slope), t), tm->make_number(intercept));
  LemmaBuilder b = builder();
  b.strict_single = false;
  // A line with intercept 1 meets exp at t = 0, where both are 1, so only L <= e is valid there;
  // other intercepts get the strict e > L.
  if (intercept == QNumber(1))
    b.leq(L, e, false);
  else
    b.leq(e, L, true);
  return commit<ExpLemma>(b, clauses, proofs, num_tangent);
}

// By convexity exp lies below the chord through upper bounds at the two points, but only between
// them, hence the two premises. The points may come in either order but must differ, since the
// slope divides by c2 - c1.
unsigned ExpAxioms::make_secant_lemma(const Term_* e, const QNumber& c1, const QPair& vals1,
                                      const QNumber& c2, const QPair& vals2, int precision,
                                      ClauseVec& clauses, ProofVec* proofs) {
  if (filter != nullptr && filter->filter_term(e)) return 0;
  const Term_* t = e->get_child(0);
  const QNumber lo = c1 < c2 ? c1 : c2;
  const QNumber hi = c1 < c2 ? c2 : c1;
  QNumber u1 = vals1.second, u2 = vals2.second;
  if (precision != 0) {
    u1 = approximator->approx(u1, static_cast<unsigned>(precision), 1);
    u2 = approximator->approx(u2, static_cast<unsigned>(precision), 1);
  }
  // Uses the points as given, not lo and hi, so each bound stays with its own point. Points 0 and
  // 1 with bounds 1 and 3 give S = 2*t + 1.
  const QNumber s = (u2 - u1) / (c2 - c1);
  const Term_* S =
      tm->make_plus(tm->make_times(tm->make_number(s), t), tm->make_number(u1 - s * c1));
  const Term_* zero = tm->make_number(0);
  const Term_* lo_t = tm->make_number(lo);
  const Term_* hi_t = tm->make_number(hi);
  LemmaBuilder b = builder();
  b.strict_single = false;
  // At 0 the chord may touch exp, whose value there is exactly 1, so e < S needs that end left
  // out. Exp of any other rational is irrational, so a rational upper bound there is strictly
  // above it and the end can stay.
  if (lo.is_zero()) {
    b.leq(t, zero, false, false); // premise t > 0
    b.test(t, zero, CmpOp::GT, true);
  } else {
    b.leq(lo_t, t, true, false); // premise t >= lo
    b.test(t, lo_t, CmpOp::GE, true);
  }
  if (hi.is_zero()) {
    b.leq(zero, t, false, false); // premise t < 0
    b.test(t, zero, CmpOp::LT, true);
  } else {
    b.leq(t, hi_t, true, false); // premise t <= hi
    b.test(t, hi_t, CmpOp::LE, true);
  }
  b.leq(S, e, true, false); // e < S
  b.test(e, S, CmpOp::LT, false);
  return commit<ExpLemma>(b, clauses, proofs, num_secant);
}

// The first clause says t1 < t2 implies e1 < e2, the second that t2 <= t1 implies e2 <= e1. With
// t1 = 1, t2 = 2, e1 = 5 and e2 = 4 only the first is kept.
unsigned ExpAxioms::make_monotonicity_lemma(const Term_* e1, const Term_* e2, ClauseVec& clauses,
                                            ProofVec* proofs) {
  if (filter != nullptr && filter->filter_pair(e1, e2)) return 0;
  const Term_* t1 = e1->get_child(0);
  const Term_* t2 = e2->get_child(0);
  unsigned n = 0;
  LemmaBuilder b = builder();
  b.leq(t2, t1, false);
  b.leq(e2, e1, true);
  n += commit<ExpLemma>(b, clauses, proofs, num_monotonicity);
  LemmaBuilder r = builder();
  r.leq(e2, e1, false);
  r.leq(t2, t1, true);
  n += commit<ExpLemma>(r, clauses, proofs, num_monotonicity);
  return n;
}

TheoryStats ExpAxioms::get_stats() const {
  return {{"trans_exp_num_initial_lemmas", std::to_string(num_initial)},
          {"trans_exp_num_tangent_lemmas", std::to_string(num_tangent)},
          {"trans_exp_num_secant_lemmas", std::to_string(num_secant)},
          {"trans_exp_num_monotonicity_lemmas", std::to_string(num_monotonicity)}};
}

} // namespace qrx::na
