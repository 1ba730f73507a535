// The lemmas of the constant pi and of sine applications. PiAxioms keeps
// the model value of pi inside rational bounds of pi. SinAxioms ties each
// sine to its argument; periodicity is handled by shifting: a plain sine
// sin(x) has a shifted sine sin(y), y = shift(x), with -pi <= y < pi,
// sin(x) = sin(y) and y = x - 2k*pi for the period k the model puts x in,
// and every property of the sine on one period (signs, special values,
// monotonicity, tangents, secants) is stated on y. A lemma is added when it
// is open in the current model, as for the exponential's lemmas.
//
//   qrx::na::PiAxioms pa(&tm, &ev);
//   pa.make_bounds(pi, ps.machin_pi_bounds(n), lemmas, nullptr);
//   qrx::na::SinAxioms sa(&tm, &ev, &ra, shift_symbol, pi->get_symbol());
//   sa.make_initial_lemma(sin_x, lemmas, nullptr);
//   sa.make_shift_invariant_lemma(sin_x, sin_y, lemmas, nullptr);
#pragma once

#include "qrx/na/AxiomsProvider.h"
#include "qrx/na/PowerSeriesApproximator.h"
#include "qrx/theory/TheorySolver.h"

namespace qrx::na {

class PiAxioms : public AxiomsProvider {
public:
  PiAxioms(TermManager* tm, ModelEvaluator* ev) : AxiomsProvider(tm, ev) {}
  // At most two clauses: pi > lo, pi < hi, each only when the model's value
  // of pi violates it.
  unsigned make_bounds(const Term_* pi, const QPair& bounds, ClauseVec& clauses, ProofVec* proofs);
  TheoryStats get_stats() const;

private:
  std::uint64_t num_bounds = 0;
};

class SinAxioms : public AxiomsProvider {
public:
  SinAxioms(TermManager* tm, ModelEvaluator* ev, RationalApproximator* ra, const Symbol* shift,
            const Symbol* pi)
      : AxiomsProvider(tm, ev), approximator(ra), shift_symbol(shift), pi_symbol(pi) {}

  // -1 <= s <= 1, x = 0 -> s = 0, and s = -sin(-x), for s = sin(x).
  unsigned make_initial_lemma(const Term_* s, ClauseVec& clauses, ProofVec* proofs);
  // For a plain sine s = sin(x) and its shifted sine s2 = sin(y).
  unsigned make_shift_invariant_lemma(const Term_* s, const Term_* s2, ClauseVec& clauses,
                                      ProofVec* proofs);
  // (2k-1)pi <= x < (2k+1)pi -> y = x - 2k pi.
  unsigned make_shift_lemma(const Term_* s, const Term_* s2, const QNumber& k, ClauseVec& clauses,
                            ProofVec* proofs);
  // Signs and special values of a shifted sine on its period; nothing for a
  // plain sine.
  unsigned make_shift_initial_lemma(const Term_* s2, ClauseVec& clauses, ProofVec* proofs);
  unsigned make_monotonicity_lemma(const Term_* s1, const Term_* s2, ClauseVec& clauses,
                                   ProofVec* proofs);
  // vals and ders: the sine's and its derivative's enclosures at c;
  // precision 0 keeps the constants.
  unsigned make_tangent_lemma(const Term_* s, const QNumber& c, const QPair& vals,
                              const QPair& ders, int precision, ClauseVec& clauses,
                              ProofVec* proofs);
  unsigned make_secant_lemma(const Term_* s, const QNumber& c1, const QPair& vals1,
                             const QNumber& c2, const QPair& vals2, int precision,
                             ClauseVec& clauses, ProofVec* proofs);
  TheoryStats get_stats() const;

private:
  const Term_* pi_term();
  const Term_* times_pi(const QNumber& k);
  unsigned commit_open(const LemmaBuilder& b, ClauseVec& clauses, ProofVec* proofs,
                       std::uint64_t& counter) {
    return commit<SinLemma>(b, clauses, proofs, counter);
  }
  LemmaBuilder open_builder() const {
    LemmaBuilder b = builder();
    b.strict_single = false;
    return b;
  }

  RationalApproximator* approximator;
  const Symbol* shift_symbol;
  const Symbol* pi_symbol;
  std::uint64_t num_initial = 0, num_shift_initial = 0, num_shift_invariant = 0, num_shift = 0,
                num_monotonicity = 0, num_tangent = 0, num_secant = 0;
};

} // namespace qrx::na
