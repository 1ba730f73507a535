// The calculators of the Boolean connectives, equality and if-then-else.
#include "qrx/model/AdHocCalculator.h"

namespace qrx::adhoccalculator {

namespace {

// Conjunction and disjunction of two equal values give that value: both
// arguments, when free, receive TRUE when v counts as true, else FALSE.
const Term_* truth(TermManager* mgr, bool v) {
  return v ? mgr->get_true_term() : mgr->get_false_term();
}

} // namespace

void AndAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Operands o = resolve_two(term, value);
  assign_both_free(o, truth(mgr_, is_true(value)), truth(mgr_, is_true(value)));
}

void OrAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Operands o = resolve_two(term, value);
  assign_both_free(o, truth(mgr_, is_true(value)), truth(mgr_, is_true(value)));
}

void NotAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Side x = resolve(term->get_child(0));
  if (!x.free) fail(kNotFree);
  assign_value(x.term, is_true(value) ? mgr_->get_false_term() : mgr_->get_true_term());
}

void IffAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Side x = resolve(term->get_child(0));
  Side y = resolve(term->get_child(1));
  const Term_* t = mgr_->get_true_term();
  const Term_* f = mgr_->get_false_term();
  if (x.free && y.free) {
    assign_value(x.term, t);
    assign_value(y.term, is_true(value) ? t : f);
  } else if (y.free) {
    assign_value(y.term, is_true(x.term) == is_true(value) ? t : f);
  } else if (x.free) {
    assign_value(x.term, is_true(y.term) == is_true(value) ? t : f);
  } else {
    fail(kNotFree);
  }
}

void EqAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Side x = resolve(term->get_child(0));
  Side y = resolve(term->get_child(1));
  if (!x.free && !y.free) fail(kNotFree);
  if (x.free != y.free) {
    const Side& f = x.free ? x : y;
    const Side& o = x.free ? y : x;
    if (is_true(value)) {
      assign_value(f.term, o.term);
      return;
    }
    const Type* type = f.term->get_symbol()->get_output_type();
    if (mgr_->is_array_type(type)) fail(kArrays);
    unsigned long w = 0;
    if (!mgr_->is_bv_type(type, &w)) fail(kUnsupportedType);
    assign_value(f.term, fold(termsimpl::BVFold::ADD, mgr_->make_bv_add_symbol(w),
                              {o.term, bv(QNumber(1), w)}));
    return;
  }
  const Type* type = x.term->get_symbol()->get_output_type();
  unsigned long w = 0;
  if (mgr_->is_array_type(type) || !mgr_->is_bv_type(type, &w)) fail(kUnsupportedType);
  assign_value(x.term, bv(QNumber(is_true(value) ? 0 : 1), w));
  assign_value(y.term, bv(QNumber(0), w));
}

void IteAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Side x = resolve(term->get_child(0));
  Side y = resolve(term->get_child(1));
  Side z = resolve(term->get_child(2));
  if (int(x.free) + int(y.free) + int(z.free) < 2) fail(kNotFree);
  const Term_* t = mgr_->get_true_term();
  const Term_* f = mgr_->get_false_term();
  // The condition picks a free branch, which takes the value: a branch
  // that is not free has its own value already (a numeral, a value of an
  // enumerated sort, a term the model fixed).
  if (x.term == t || x.term == f) {
    assign_value(y.term, value);
    assign_value(z.term, value);
  } else if (!y.free) {
    assign_value(x.term, f);
    assign_value(z.term, value);
  } else if (!z.free) {
    assign_value(x.term, t);
    assign_value(y.term, value);
  } else {
    assign_value(x.term, t);
    assign_value(y.term, value);
    assign_value(z.term, value);
  }
}

} // namespace qrx::adhoccalculator
