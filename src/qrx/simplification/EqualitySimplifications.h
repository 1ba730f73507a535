// The functors of the standard simplifier for equalities and arithmetic
// inequalities: constant comparisons are decided, equalities of distinct
// values (array values included) are false, and the rest come out in one
// canonical form, so that equal comparisons become the same term:
//
//   x + 1 <= y + 1   ->  x <= y
//   2*x <= 3         ->  x <= 1          (x of sort Int)
//   x + y = 3        ->  (x + y) = 3     (the canonical sum of the atoms)
#pragma once

#include "qrx/simplification/LinearForms.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include <vector>

namespace qrx::termsimpl {

// Equalities over sorts other than Int and Real: decides equalities of
// distinct values and orders the two sides.
class GenericEqSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s,
                          std::vector<const Term_*>& args) override;
};

// Equalities and "<=": arithmetic ones decided or put in canonical linear
// form; the others handed to the embedded GenericEqSimpl.
class EqLeqSimpl : public StdTermSimplifier::simpl_fun {
public:
  explicit EqLeqSimpl(TermManager& mgr);
  const Term_* operator()(TermManager& mgr, const Symbol* s,
                          std::vector<const Term_*>& args) override;

private:
  const Type* real_;       // the manager's Real sort
  const Type* int_;        // the manager's Int sort
  GenericEqSimpl generic_; // for every other sort
  // Scratch of the linear path, which makes no term through the simplifier
  // while it is in use: one thread at a time.
  LinearForm form_;
  std::vector<const Term_*> build_;
};

} // namespace qrx::termsimpl
