// How the non-linear solver reads the current model: the rational value of
// a term, and whether a comparison between two terms holds between their
// values. LinearModelEvaluator reads the linear-arithmetic solver's model
// and remembers what it read (also that a term has no value) until reset.
//
//   qrx::na::LinearModelEvaluator ev(&tm, &la);
//   qrx::QNumber v;
//   if (ev.get_model(x, v)) ...;
//   ev.cmp_model(x, y, qrx::la::LinearTerm::LT, false);  // l_True, l_False, l_Undef
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/terms/TermBank.h"
#include "qrx/dpll/Clause.h"

namespace qrx {

class TermManager;
class LaSolverInterface;

namespace na {

using CmpOp = la::LinearTerm::op;

class ModelEvaluator {
public:
  virtual ~ModelEvaluator() = default;
  // Forgets every value read so far.
  virtual void reset() = 0;
  // True, with the value, when t has a rational value in the current model.
  virtual bool get_model(const Term_* t, QNumber& value) = 0;
  // Whether t1 op t2 holds between the two values (in absolute value when
  // abs is set); undefined when a value is missing or op is above 5.
  virtual lbool cmp_model(const Term_* t1, const Term_* t2, CmpOp op, bool abs);
};

// The exact comparison a op b; l_Undef for an operator above 5.
lbool compare(const QNumber& a, const QNumber& b, int op);

class LinearModelEvaluator : public ModelEvaluator {
public:
  LinearModelEvaluator(TermManager* tm, LaSolverInterface* la) : tm(tm), la(la) {}
  ~LinearModelEvaluator() override;
  LinearModelEvaluator(const LinearModelEvaluator&) = delete;
  LinearModelEvaluator& operator=(const LinearModelEvaluator&) = delete;

  void reset() override;
  bool get_model(const Term_* t, QNumber& value) override;

protected:
  TermManager* tm;
  LaSolverInterface* la;
  hsh::HashMap<const Term_*, QNumber*> cache; // null: no value
};

} // namespace na
} // namespace qrx
