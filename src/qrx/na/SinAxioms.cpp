// Lemmas of pi and of the sine.
#include "qrx/na/SinAxioms.h"

#include "qrx/terms/TermManager.h"

namespace qrx::na {

unsigned PiAxioms::make_bounds(const Term_* pi, const QPair& bounds, ClauseVec& clauses,
                               ProofVec* proofs) {
  if (filter != nullptr && filter->filter_term(pi)) return 0;
  unsigned n = 0;
  const Term_* lo = tm->make_number(bounds.first);
  const Term_* hi = tm->make_number(bounds.second);
  if (ev->cmp_model(pi, lo, CmpOp::GT, false) == l_False) {
    LemmaBuilder b = builder();
    b.leq(pi, lo, true, false);
    n += commit<PiBoundsLemma>(b, clauses, proofs, num_bounds, false);
  }
  if (ev->cmp_model(pi, hi, CmpOp::LT, false) == l_False) {
    LemmaBuilder b = builder();
    b.leq(hi, pi, true, false);
    n += commit<PiBoundsLemma>(b, clauses, proofs, num_bounds, false);
  }
  return n;
}

TheoryStats PiAxioms::get_stats() const {
  return {{"trans_pi_num_bound_lemmas", std::to_string(num_bounds)}};
}

const Term_* SinAxioms::pi_term() {
  return tm->make_constant(pi_symbol);
}

const Term_* SinAxioms::times_pi(const QNumber& k) {
  return tm->make_times(tm->make_number(k), pi_term());
}

unsigned SinAxioms::make_initial_lemma(const Term_* s, ClauseVec& clauses, ProofVec* proofs) {
  if (filter != nullptr && filter->filter_term(s)) return 0;
  const Term_* x = s->get_child(0);
  const Term_* zero = tm->make_number(0);
  const Term_* one = tm->make_number(1);
  const Term_* minus_one = tm->make_number(-1);
  unsigned n = 0;
  if (ev->cmp_model(s, one, CmpOp::LE, false) == l_False) {
    LemmaBuilder b = builder();
    b.leq(s, one, false, false);
    n += commit<SinLemma>(b, clauses, proofs, num_initial, false);
  }
  if (ev->cmp_model(s, minus_one, CmpOp::GE, false) == l_False) {
    LemmaBuilder b = builder();
    b.leq(minus_one, s, false, false);
    n += commit<SinLemma>(b, clauses, proofs, num_initial, false);
  }
  {
    LemmaBuilder b = open_builder();
    b.eq(x, zero, true);
    b.eq(s, zero, false);
    n += commit_open(b, clauses, proofs, num_initial);
  }
  // Symmetry: sin(x) = -sin(-x).
  const Term_* neg_x = tm->make_times(minus_one, x);
  const Term_* sin_neg = tm->make_term(s->get_symbol(), {neg_x});
  const Term_* m = tm->make_times(minus_one, sin_neg);
  if (ev->cmp_model(s, m, CmpOp::EQ, false) == l_False) {
    LemmaBuilder b = builder();
    b.eq(s, m, false, false);
    n += commit<SinLemma>(b, clauses, proofs, num_initial, false);
  }
  return n;
}

unsigned SinAxioms::make_shift_invariant_lemma(const Term_* s, const Term_* s2, ClauseVec& clauses,
                                               ProofVec* proofs) {
  if (filter != nullptr && filter->filter_pair(s, s2)) return 0;
  const Term_* x = s->get_child(0);
  const Term_* y = s2->get_child(0);
  const Term_* pi = pi_term();
  const Term_* neg_pi = times_pi(QNumber(-1));
  unsigned n = 0;
  if (ev->cmp_model(y, neg_pi, CmpOp::GE, false) != l_True) {
    LemmaBuilder b = builder();
    b.leq(neg_pi, y, false, false);
    n += commit<SinLemma>(b, clauses, proofs, num_shift_invariant, false);
  }
  if (ev->cmp_model(y, pi, CmpOp::LE, false) != l_True) {
    LemmaBuilder b = builder();
    b.leq(pi, y, true, false);
    n += commit<SinLemma>(b, clauses, proofs, num_shift_invariant, false);
  }
  if (ev->cmp_model(s, s2, CmpOp::EQ, false) != l_True) {
    LemmaBuilder b = builder();
    b.eq(s, s2, false, false);
    n += commit<SinLemma>(b, clauses, proofs, num_shift_invariant, false);
  }
  {
    // -pi <= x < pi -> x = y.
    LemmaBuilder b = open_builder();
    b.leq(neg_pi, x, true);
    b.leq(pi, x, false);
    b.eq(x, y, false);
    n += commit_open(b, clauses, proofs, num_shift_invariant);
  }
  return n;
}

unsigned SinAxioms::make_shift_lemma(const Term_* s, const Term_* s2, const QNumber& k,
                                     ClauseVec& clauses, ProofVec* proofs) {
  if (filter != nullptr && filter->filter_pair(s, s2)) return 0;
  const Term_* x = s->get_child(0);
  const Term_* y = s2->get_child(0);
  const QNumber two_k = QNumber(2) * k;
  const Term_* a = times_pi(two_k - QNumber(1));
  const Term_* b_ = times_pi(two_k + QNumber(1));
  const Term_* shifted = tm->make_plus(x, times_pi(-two_k));
  LemmaBuilder b = open_builder();
  b.leq(a, x, true);
  b.leq(b_, x, false);
  b.eq(y, shifted, false);
  return commit_open(b, clauses, proofs, num_shift);
}

unsigned SinAxioms::make_shift_initial_lemma(const Term_* s, ClauseVec& clauses, ProofVec* proofs) {
  const Term_* y = s->get_child(0);
  if (y->get_symbol() != shift_symbol) return 0;
  if (filter != nullptr && filter->filter_term(s)) return 0;
  const Term_* zero = tm->make_number(0);
  const Term_* one = tm->make_number(1);
  const Term_* minus_one = tm->make_number(-1);
  const Term_* pi = pi_term();
  const Term_* neg_pi = times_pi(QNumber(-1));
  const Term_* neg_y = tm->make_times(minus_one, y);
  const Term_* half = tm->make_number(QNumber(1) / QNumber(2));
  const Term_* neg_half = tm->make_number(QNumber(-1) / QNumber(2));
  auto pi_frac = [&](long num, long den) { return times_pi(QNumber(num) / QNumber(den)); };
  const Term_* pi_2 = pi_frac(1, 2);
  const Term_* neg_pi_2 = pi_frac(-1, 2);
  const Term_* pi_6 = pi_frac(1, 6);
  const Term_* pi_5_6 = pi_frac(5, 6);
  const Term_* neg_pi_6 = pi_frac(-1, 6);
  const Term_* neg_pi_5_6 = pi_frac(-5, 6);
  const Term_* pi_minus_y = tm->make_plus(neg_y, pi);
  const Term_* minus_pi_minus_y = tm->make_plus(neg_y, neg_pi);

  // One literal of a clause: (u <= v), or its negation; (u = v), or its
  // negation.
  struct Lit {
    bool is_eq;
    const Term_* u;
    const Term_* v;
    bool negated;
  };
  auto le = [](const Term_* u, const Term_* v) { return Lit{false, u, v, false}; };
  auto nle = [](const Term_* u, const Term_* v) { return Lit{false, u, v, true}; };
  auto eq = [](const Term_* u, const Term_* v) { return Lit{true, u, v, false}; };
  auto neq = [](const Term_* u, const Term_* v) { return Lit{true, u, v, true}; };
  // The clauses, in the order of trial; y_lt_pi marks the two candidates
  // whose premise y < pi is judged but left out of the clause.
  struct Candidate {
    std::vector<Lit> lits;
    bool y_lt_pi;
  };
  const std::vector<Candidate> candidates = {
      {{le(y, zero), nle(s, zero)}, true},
      {{le(s, zero), nle(y, zero)}, false},
      {{le(y, neg_pi), le(zero, y), nle(zero, s)}, false},
      {{le(zero, s), nle(y, neg_pi)}, false},
      {{le(zero, s), nle(zero, y)}, false},
      {{le(y, zero), nle(y, s)}, false},
      {{le(y, s), nle(y, zero)}, false},
      {{le(zero, y), nle(s, y)}, false},
      {{le(s, y), nle(zero, y)}, false},
      {{nle(pi_minus_y, s)}, true},
      {{le(y, neg_pi), nle(s, minus_pi_minus_y)}, false},
      {{le(s, minus_pi_minus_y), nle(y, neg_pi)}, false},
      {{neq(s, zero), eq(y, zero), eq(y, neg_pi)}, false},
      {{neq(y, zero), eq(s, zero)}, false},
      {{neq(y, neg_pi), eq(s, zero)}, false},
      {{neq(s, one), eq(y, pi_2)}, false},
      {{neq(y, pi_2), eq(s, one)}, false},
      {{neq(s, minus_one), eq(y, neg_pi_2)}, false},
      {{neq(y, neg_pi_2), eq(s, minus_one)}, false},
      {{neq(s, half), eq(y, pi_6), eq(y, pi_5_6)}, false},
      {{neq(y, pi_6), eq(s, half)}, false},
      {{neq(y, pi_5_6), eq(s, half)}, false},
      {{neq(s, neg_half), eq(y, neg_pi_6), eq(y, neg_pi_5_6)}, false},
      {{neq(y, neg_pi_6), eq(s, neg_half)}, false},
      {{neq(y, neg_pi_5_6), eq(s, neg_half)}, false},
  };
  unsigned n = 0;
  for (const Candidate& c : candidates) {
    LemmaBuilder b = open_builder();
    if (c.y_lt_pi) b.test(y, pi, CmpOp::LT, true);
    for (const Lit& l : c.lits)
      if (l.is_eq)
        b.eq(l.u, l.v, l.negated);
      else
        b.leq(l.u, l.v, l.negated);
    n += commit_open(b, clauses, proofs, num_shift_initial);
  }
  return n;
}

unsigned SinAxioms::make_monotonicity_lemma(const Term_* s1, const Term_* s2, ClauseVec& clauses,
                                            ProofVec* proofs) {
  if (filter != nullptr && filter->filter_pair(s1, s2)) return 0;
  const Term_* y1 = s1->get_child(0);
  const Term_* y2 = s2->get_child(0);
  const Term_* neg_pi = times_pi(QNumber(-1));
  const Term_* pi_2 = times_pi(QNumber(1) / QNumber(2));
  const Term_* neg_pi_2 = times_pi(QNumber(-1) / QNumber(2));
  unsigned n = 0;
  {
    // Increasing on [-pi/2, pi/2].
    LemmaBuilder b = open_builder();
    b.leq(neg_pi_2, y1, true);
    b.leq(y2, y1, false);
    b.leq(y2, pi_2, true);
    b.leq(s2, s1, true);
    n += commit_open(b, clauses, proofs, num_monotonicity);
  }
  {
    // Decreasing on [-pi, -pi/2].
    LemmaBuilder b = open_builder();
    b.leq(neg_pi, y1, true);
    b.leq(y2, y1, false);
    b.leq(y2, neg_pi_2, true);
    b.leq(s1, s2, true);
    n += commit_open(b, clauses, proofs, num_monotonicity);
  }
  {
    // Decreasing from pi/2 on.
    LemmaBuilder b = open_builder();
    b.leq(pi_2, y1, true);
    b.leq(y2, y1, false);
    b.leq(s1, s2, true);
    n += commit_open(b, clauses, proofs, num_monotonicity);
  }
  return n;
}

unsigned SinAxioms::make_tangent_lemma(const Term_* s, const QNumber& c, const QPair& vals,
                                       const QPair& ders, int precision, ClauseVec& clauses,
                                       ProofVec* proofs) {
  if (filter != nullptr && filter->filter_term(s)) return 0;
  const Term_* t = s->get_child(0);
  const Term_* zero = tm->make_number(0);
  if (c.is_zero()) {
    unsigned n = 0;
    {
      LemmaBuilder b = open_builder();
      b.eq(t, zero, true);
      b.eq(s, zero, false);
      n += commit_open(b, clauses, proofs, num_tangent);
    }
    {
      // t > 0 <-> s < t
      LemmaBuilder f = open_builder();
      f.leq(t, zero, false);
      f.leq(t, s, true);
      n += commit_open(f, clauses, proofs, num_tangent);
      LemmaBuilder r = open_builder();
      r.leq(t, s, false);
      r.leq(t, zero, true);
      n += commit_open(r, clauses, proofs, num_tangent);
    }
    {
      // t < 0 <-> s > t
      LemmaBuilder f = open_builder();
      f.leq(zero, t, false);
      f.leq(s, t, true);
      n += commit_open(f, clauses, proofs, num_tangent);
      LemmaBuilder r = open_builder();
      r.leq(s, t, false);
      r.leq(zero, t, true);
      n += commit_open(r, clauses, proofs, num_tangent);
    }
    return n;
  }
  const bool below = c.sign() < 0; // convex there: the line is below the sine
  QNumber m = ders.second;
  QNumber q = (below ? vals.first : vals.second) - m * c;
  if (precision != 0) {
    const auto p = static_cast<unsigned>(precision);
    q = approximator->approx(q, p, below ? -1 : 1);
    // The line turns about t = 0: a steeper slope lowers it where t < 0 and
    // raises it where t > 0, so the slope is rounded up on both sides.
    m = approximator->approx(m, p, 1);
  }
  const Term_* L = tm->make_plus(tm->make_times(tm->make_number(m), t), tm->make_number(q));
  LemmaBuilder b = open_builder();
  if (below) {
    if (m.sign() >= 0) b.leq(zero, t, false);
    b.leq(s, L, true); // s > L
  } else {
    if (m.sign() >= 0) b.leq(t, zero, false);
    b.leq(L, s, true); // s < L
  }
  return commit_open(b, clauses, proofs, num_tangent);
}

unsigned SinAxioms::make_secant_lemma(const Term_* s, const QNumber& c1, const QPair& vals1,
                                      const QNumber& c2, const QPair& vals2, int precision,
                                      ClauseVec& clauses, ProofVec* proofs) {
  if (filter != nullptr && filter->filter_term(s)) return 0;
  if (c1 == c2) return 0;
  const QNumber lo = c1 < c2 ? c1 : c2;
  const QNumber hi = c1 < c2 ? c2 : c1;
  // On the non-negative side the sine is concave (the chord is below), on
  // the non-positive side convex (the chord is above).
  const bool above = hi.sign() <= 0;
  if (!above && lo.sign() < 0) return 0;
  QNumber u1 = above ? vals1.second : vals1.first;
  QNumber u2 = above ? vals2.second : vals2.first;
  if (precision != 0) {
    const auto p = static_cast<unsigned>(precision);
    u1 = approximator->approx(u1, p, above ? 1 : -1);
    u2 = approximator->approx(u2, p, above ? 1 : -1);
  }
  const Term_* t = s->get_child(0);
  const QNumber slope = (u2 - u1) / (c2 - c1);
  const Term_* S =
      tm->make_plus(tm->make_times(tm->make_number(slope), t), tm->make_number(u1 - slope * c1));
  const Term_* zero = tm->make_number(0);
  LemmaBuilder b = open_builder();
  if (lo.is_zero())
    b.leq(t, zero, false); // premise t > 0
  else
    b.leq(tm->make_number(lo), t, true); // premise t >= lo
  if (hi.is_zero())
    b.leq(zero, t, false); // premise t < 0
  else
    b.leq(t, tm->make_number(hi), true); // premise t <= hi
  if (above)
    b.leq(S, s, true); // s < S
  else
    b.leq(s, S, true); // s > S
  return commit_open(b, clauses, proofs, num_secant);
}

TheoryStats SinAxioms::get_stats() const {
  return {{"trans_sin_num_initial_lemmas", std::to_string(num_initial)},
          {"trans_sin_num_shift_initial_lemmas", std::to_string(num_shift_initial)},
          {"trans_sin_num_shift_invariant_lemmas", std::to_string(num_shift_invariant)},
          {"trans_sin_num_shift_lemmas", std::to_string(num_shift)},
          {"trans_sin_num_monotonicity_lemmas", std::to_string(num_monotonicity)},
          {"trans_sin_num_tangent_lemmas", std::to_string(num_tangent)},
          {"trans_sin_num_secant_lemmas", std::to_string(num_secant)}};
}

} // namespace qrx::na
