// Reading model values of the linear-arithmetic solver.
#include "qrx/na/ModelEvaluator.h"

#include "qrx/laz/LaSolverInterface.h"
#include "qrx/terms/TermManager.h"

namespace qrx::na {

// Takes a plain int, so an op with no case here yields l_Undef instead of a made-up answer.
lbool compare(const QNumber& a, const QNumber& b, int op) {
  bool r;
  switch (op) {
  case CmpOp::LT:
    r = a < b;
    break;
  case CmpOp::LE:
    r = a <= b;
    break;
  case CmpOp::EQ:
    r = a == b;
    break;
  case CmpOp::NE:
    r = a != b;
    break;
  case CmpOp::GE:
    r = a >= b;
    break;
  case CmpOp::GT:
    r = b < a;
    break;
  default:
    return l_Undef;
  }
  return r ? l_True : l_False;
}

// Either value missing gives l_Undef. With abs, -3 GT 2 holds, since 3 > 2; without it, it fails.
lbool ModelEvaluator::cmp_model(const Term_* t1, const Term_* t2, CmpOp op, bool abs) {
  QNumber a, b;
  if (!get_model(t1, a) || !get_model(t2, b)) return l_Undef;
  if (abs) {
    a = QNumber::abs(a);
    b = QNumber::abs(b);
  }
  return compare(a, b, op);
}

LinearModelEvaluator::~LinearModelEvaluator() {
  LinearModelEvaluator::reset();
}

void LinearModelEvaluator::reset() {
  // The cache owns its numbers, so they are deleted before the map is cleared; null entries are
  // harmless to delete.
  for (auto& entry : cache)
    delete entry.second;
  cache.clear();
}

// Leaves value untouched on failure. A cached answer, null included, is returned until reset, so a
// changed model needs a reset first.
bool LinearModelEvaluator::get_model(const Term_* t, QNumber& value) {
  auto it = cache.find(t);
  if (it != cache.end()) {
    if (it->second == nullptr) return false;
    value = *it->second;
    return true;
  }
  QNumber v;
  // A numeral is its own value and needs no solver model.
  bool found = tm->is_number(t->get_symbol(), &v);
  if (!found) {
    const Term_* m = la->get_model_value(t);
    found = m != nullptr && tm->is_number(m->get_symbol(), &v);
  }
  cache.insert({t, found ? new QNumber(v) : nullptr});
  if (found) value = v;
  return found;
}

} // namespace qrx::na
