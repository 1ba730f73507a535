// The lemmas of products t = x * y against the current model: sign, zero,
// neutral-element and proportionality lemmas (the initial axioms),
// tangent-plane lemmas at a point, monotonicity lemmas of two products and
// bound lemmas that multiply a bound by a term. Each generator appends the
// clauses that the model violates (or all of them where said) and returns
// how many it appended.
//
//   qrx::na::MultAxioms ax(&tm, &ev);
//   ax.make_initial_axioms(false, xy, lemmas, nullptr);
//   ax.make_tangent_lemma(xy, a, b, true, lemmas, nullptr);
#pragma once

#include "qrx/na/AxiomsProvider.h"
#include "qrx/theory/TheorySolver.h"

namespace qrx::na {

class MultAxioms : public AxiomsProvider {
public:
  using AxiomsProvider::AxiomsProvider;

  // all: every kind; otherwise the first kinds that give a lemma.
  unsigned make_initial_axioms(bool all, const Term_* t, ClauseVec& clauses, ProofVec* proofs);
  unsigned make_sign_lemma(const Term_* t, ClauseVec& clauses, ProofVec* proofs);
  unsigned make_zero_lemma(const Term_* t, ClauseVec& clauses, ProofVec* proofs);
  unsigned make_neutral_lemma(const Term_* t, ClauseVec& clauses, ProofVec* proofs);
  unsigned make_proportionality_lemma(const Term_* t, const Term_* x, const Term_* y,
                                      ClauseVec& clauses, ProofVec* proofs);
  // b x + a y - a b.
  const Term_* make_tangent_plane(const Term_* t, const QNumber& a, const QNumber& b);
  // check: only the parts the model violates.
  unsigned make_tangent_lemma(const Term_* t, const QNumber& a, const QNumber& b, bool check,
                              ClauseVec& clauses, ProofVec* proofs);
  unsigned make_monotonicity_lemma(const Term_* t1, const Term_* t2, ClauseVec& clauses,
                                   ProofVec* proofs);
  // lit states q op r; s and s2 stand for p q and p r.
  unsigned make_bound_lemma(const Term_* p, const Term_* q, const Term_* r, TheoryLit lit, CmpOp op,
                            const Term_* s, const Term_* s2, ClauseVec& clauses, ProofVec* proofs);
  // The product of t's factors with one occurrence of f taken out.
  const Term_* remove_factor(const Term_* t, const Term_* f);

  TheoryStats get_stats() const;

private:
  std::uint64_t num_zero = 0, num_sign = 0, num_neutral = 0, num_proportionality = 0,
                num_tangent = 0, num_monotonicity = 0, num_bound = 0;
};

} // namespace qrx::na
