// Linear forms of arithmetic terms: the sum of coefficient times atom plus a
// constant, read off a term (or the difference of two) and rebuilt as one
// canonical term. The arithmetic, equality and argument simplifications use
// them so that equal sums become the same term.
//
//   qrx::termsimpl::LinearForm lf;
//   qrx::termsimpl::linearize(tm, a, b, true, lf);   // a - b, integral coprime
//   const qrx::Term_* sum = qrx::termsimpl::make_linear_term(tm, lf.atoms, lf.coeffs, scratch);
//
// An atom is any term that is not a numeral, not a sum and not a product with
// a numeral factor. The rebuilt term is a right-nested sum in increasing
// identifier order of the atoms, made without type check or simplification.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/TermManager.h"

#include <utility>
#include <vector>

namespace qrx::termsimpl {

using CoefficientMap = hsh::HashMap<const Term_*, QNumber>;

struct LinearForm {
  CoefficientMap coeffs;           // atom -> coefficient (cancelled ones stay, as 0)
  std::vector<const Term_*> atoms; // atoms of non-zero coefficient, by identifier
  QNumber constant;                // the constant summand
  bool all_int = true;             // every atom met is of sort Int
  std::vector<std::pair<const Term_*, QNumber>> work; // scratch of linearize

  // Empties the form for the next term (keeps the storage).
  void clear();
};

// Adds the linear form of a (of a - b when b is not null) to form, which the
// caller has cleared. With normalize, the atoms' coefficients become
// integral and coprime and the constant is scaled with them by a positive
// factor.
void linearize(TermManager& mgr, const Term_* a, const Term_* b, bool normalize, LinearForm& form);

// The canonical term of the form without its constant, or null without
// atoms. scratch is an argument list the caller owns.
const Term_* make_linear_term(TermManager& mgr, const std::vector<const Term_*>& atoms,
                              const CoefficientMap& coeffs, std::vector<const Term_*>& scratch);

// The comparison symbol for args[0] and args[1]: "<=_int" or "<=_rat" when
// s is one of them, else the equality symbol, of the supertype of their sorts.
const Symbol* comparison_symbol(TermManager& mgr, const Symbol* s,
                                const std::vector<const Term_*>& args);

// True when s is "<=_int" or "<=_rat".
bool is_leq_symbol(const TermManager& mgr, const Symbol* s);

// acc += a * b.
inline void mul_add(QNumber& acc, const QNumber& a, const QNumber& b) {
  acc += a * b;
}

} // namespace qrx::termsimpl
