/*
 * Helpers for computing model values on demand: they bring the arguments of a term to values and
 * record the value found for a term in the model store. Operands are normalized under the current
 * model first, and free constants are assigned only where that gives no value. What is assigned
 * for one operand is therefore visible to the next.
 */
#include "qrx/model/AdHocCalculator.h"

#include "qrx/model/ModelStore.h"
#include "qrx/preprocessing/FreeCoder.h"

namespace qrx::adhoccalculator {

const char* const kNotFree = "Error: term is not free, cannot compute model!";
const char* const kUnsupportedType = "asked to create non supported type..\n";
const char* const kArrays = "arrays are not yet supported..\n";
const char* const kNoValue = "We cannot find a value for this atom!";
const char* const kNeverFree = "Should not be called is never free!";
const char* const kAddNotFree = "term was not free..\n";

void AdHocCalculator::assign_value(const Term_* term, const Term_* value) {
  if (store_->logs(2))
    store_->log(2) << "calculated adhoc " << term->to_shallow_str()
                   << " := " << value->to_shallow_str() << " .." << endlog;
  const Term_* c;
  // Boolean terms are also entered in the value table directly and are tied to their value by an
  // equivalence instead of an equality.
  if (term->get_symbol()->get_output_type() == mgr_->get_bool_type()) {
    store_->values()[term] = value;
    c = mgr_->make_iff(term, value);
  } else {
    c = mgr_->make_equal(term, value);
  }
  store_->add_model_constraint(c, true);
}

AdHocCalculator::Side AdHocCalculator::resolve(const Term_* arg) {
  const Term_* n = store_->get_normalized(arg, false);
  if (store_->is_good_model_value(n)) return {false, n};
  // The flag true marks an operand that is still open: it is returned without a value, for the
  // caller to choose one.
  if (coder_->is_proxy_for_unconstrained_term(arg)) return {true, arg};
  int counter = 0;
  store_->assign_free_constants(n, &counter);
  // Normalizes again because the constants just assigned can now reduce the argument.
  return {false, store_->get_normalized(arg, false)};
}

AdHocCalculator::Operands AdHocCalculator::resolve_two(const Term_* term, const Term_* value) {
  unsigned long w = bv_width(term->get_symbol()->get_output_type());
  QNumber n = number_of(value);
  Side x = resolve(term->get_child(0));
  // If both children share a free constant, resolving the first has already fixed it here.
  Side y = resolve(term->get_child(1));
  return {w, n, x, y};
}

bool AdHocCalculator::is_true(const Term_* value) const {
  return value->get_symbol() == mgr_->get_true_term()->get_symbol();
}

QNumber AdHocCalculator::number_of(const Term_* t) const {
  QNumber n(0);
  // A term that is not a number also gives 0, so callers cannot tell it from a real zero.
  if (!mgr_->is_number(t->get_symbol(), &n)) return QNumber(0);
  return n;
}

unsigned long AdHocCalculator::bv_width(const Type* t) const {
  unsigned long w = 0;
  return mgr_->is_bv_type(t, &w) ? w : 0;
}

} // namespace qrx::adhoccalculator
