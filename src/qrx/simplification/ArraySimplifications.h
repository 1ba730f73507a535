// The functors of the standard simplifier for applications whose arguments
// are compared by identity: uninterpreted functions get their arithmetic
// arguments in canonical linear shape (f((x + y) + z) and f(x + (y + z))
// become one term); array writes lose redundant writes and array reads over
// array values are evaluated, their arguments normalised in the same way.
#pragma once

#include "qrx/simplification/LinearForms.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include <vector>

namespace qrx::termsimpl {

// Rebuilds every Int or Real argument as its canonical linear term.
// Keeps scratch: one thread at a time.
class UfArgArithSimpl : public StdTermSimplifier::simpl_fun {
public:
  explicit UfArgArithSimpl(TermManager& mgr);
  const Term_* operator()(TermManager& mgr, const Symbol* s,
                          std::vector<const Term_*>& args) override;

private:
  const Type* real_;                // the manager's Real sort
  const Type* int_;                 // the manager's Int sort
  LinearForm form_;                 // the form of one argument (scratch)
  std::vector<const Term_*> build_; // argument list for building terms (scratch)
};

// write(write(a, i, w), i, v) -> write(a, i, v); write(a, i, a[i]) -> a;
// writing its element into a constant array gives the constant array.
class ArrayWriteSimpl : public StdTermSimplifier::simpl_fun {
public:
  explicit ArrayWriteSimpl(TermManager& mgr) : uf_(mgr) {}
  const Term_* operator()(TermManager& mgr, const Symbol* s,
                          std::vector<const Term_*>& args) override;

private:
  UfArgArithSimpl uf_; // makes the final term
};

// Reads of constant arrays give their element; reads of array values at
// value indices are evaluated down the chain of writes.
class ArrayReadSimpl : public StdTermSimplifier::simpl_fun {
public:
  explicit ArrayReadSimpl(TermManager& mgr) : uf_(mgr) {}
  const Term_* operator()(TermManager& mgr, const Symbol* s,
                          std::vector<const Term_*>& args) override;

private:
  UfArgArithSimpl uf_; // makes the final term
};

} // namespace qrx::termsimpl
