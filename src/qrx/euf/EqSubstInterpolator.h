// A cheap interpolation procedure for theory conflicts given as A literals
// and B literals: the equalities of one side are closed under congruence
// in a private E-graph whose class roots prefer built-in constants and
// common terms; local constants are replaced by the common roots of their
// classes, and when every literal of the side becomes common, their
// conjunction with the common equalities of each class is the interpolant
// (for the B side, its negation). Null when neither side can be made
// common: the procedure does not apply.
//
//   qrx::itp::EqSubstInterpolator e(&tm, &classifier);
//   if (const qrx::Term_* i = e.get_interpolant(a_lits, b_lits)) ...
#pragma once

#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx {

class Term_;
class TermManager;

namespace itp {

class TheoryAtomClassifier;

class EqSubstInterpolator {
public:
  EqSubstInterpolator(TermManager* mgr, TheoryAtomClassifier* classifier)
      : mgr_(mgr), classifier_(classifier) {}

  const Term_* get_interpolant(const std::vector<TheoryLit>& a_lits,
                               const std::vector<TheoryLit>& b_lits);
  // The common conjunction the literals imply, or null.
  const Term_* inline_equalities(const std::vector<TheoryLit>& lits);
  // Whether t may be replaced by the root of its class: an uninterpreted
  // constant or a term-ite.
  bool as_constant(const Term_* t) const;
  bool check_good(const Term_* result, const std::vector<TheoryLit>& lits) const;

private:
  TermManager* mgr_;
  TheoryAtomClassifier* classifier_;
};

} // namespace itp
} // namespace qrx
