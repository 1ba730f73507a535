// The lemmas that tie an application e = exp(t) to its argument: initial
// lemmas (positivity, the value at 0, the sign of t against e < 1, and
// e > t + 1 for t /= 0), tangent lemmas (a line below exp through a
// point), secant lemmas (a chord above exp between two points) and
// monotonicity lemmas between two applications. A lemma is added when it is
// open in the current model: its premises true or undefined, its
// conclusion false or undefined, at most one of them undefined.
//
//   qrx::na::ExpAxioms ax(&tm, &ev, &ra);
//   ax.make_initial_lemma(e, lemmas, nullptr);
//   ax.make_tangent_lemma(e, c, ps.maclaurin_exp_bounds(c, n), ps.maclaurin_exp_der_bounds(c, n),
//                         3, lemmas, nullptr);
#pragma once

#include "qrx/na/AxiomsProvider.h"
#include "qrx/na/PowerSeriesApproximator.h"
#include "qrx/theory/TheorySolver.h"

namespace qrx::na {

class ExpAxioms : public AxiomsProvider {
public:
  ExpAxioms(TermManager* tm, ModelEvaluator* ev, RationalApproximator* ra)
      : AxiomsProvider(tm, ev), approximator(ra) {}

  unsigned make_initial_lemma(const Term_* e, ClauseVec& clauses, ProofVec* proofs);
  // vals and ders: the value and slope at c of the lower bounding
  // polynomial (first components); precision 0 keeps the constants.
  unsigned make_tangent_lemma(const Term_* e, const QNumber& c, const QPair& vals,
                              const QPair& ders, int precision, ClauseVec& clauses,
                              ProofVec* proofs);
  // vals1, vals2: enclosures at c1 /= c2 (the second components are used).
  unsigned make_secant_lemma(const Term_* e, const QNumber& c1, const QPair& vals1,
                             const QNumber& c2, const QPair& vals2, int precision,
                             ClauseVec& clauses, ProofVec* proofs);
  unsigned make_monotonicity_lemma(const Term_* e1, const Term_* e2, ClauseVec& clauses,
                                   ProofVec* proofs);
  // Whether the line m x + q stays below exp.
  bool no_exp_intersection(const QNumber& m, const QNumber& q);

  TheoryStats get_stats() const;

private:
  RationalApproximator* approximator;
  std::uint64_t num_initial = 0, num_tangent = 0, num_secant = 0, num_monotonicity = 0;
};

} // namespace qrx::na
