/*
 * Reads a term's value off its literals in the solver, or rebuilds it from its arguments when it
 * has no bits. The call operator handles a single term and turns to evaluate_with_current_model
 * only when allow_eval is set. That method walks the term bottom-up and calls the operator back
 * for each value it looks up.
 */
#include "qrx/bv/eager/EagerBVModelEvaluator.h"

#include "qrx/bv/ModelWalk.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <vector>

namespace qrx::bv::eager {

const Term_* EagerBVModelEvaluator::operator()(const Term_* t, bool allow_eval, bool use_model,
                                               bool other_sorts) {
  const Type* type = TermManager::type_of(t);
  unsigned long e = 0, s = 0;
  const bool is_bv = tm_->is_bv_type(type);
  const bool is_fp = other_sorts && tm_->is_fp_type(type, &e, &s);
  const bool is_rm = other_sorts && type == tm_->get_fprounding_type();
  if (!is_bv && !is_fp && !is_rm) return nullptr;
  std::vector<BvLit> bits;
  if (!clausifier_->get_bits(t, bits) || bits.empty()) {
    if (allow_eval && !clausifier_->is_terminal(t)) {
      // A term that does not fold to a numeral (a division by zero under
      // theory.bv.div_by_zero_mode 1) has no value here.
      const Term_* v = evaluate_with_current_model(t, use_model);
      // A bit-vector result that is not a numeral counts as no value.
      return v != nullptr && (!is_bv || tm_->is_number(v->get_symbol())) ? v : nullptr;
    }
    return tm_->is_number(t->get_symbol()) ? t : nullptr;
  }
  const QNumber value = bits_number(bits, [&](int var) { return sink_->value(var, use_model); });
  if (is_bv) return tm_->make_bv_number(value, bits.size());
  if (is_fp) return tm_->make_fp_bits_number(value, e, s);
  // A non-integer reading falls back to the even mode; integers above 3 end in null.
  if (!value.is_integer()) return tm_->make_fprounding_even();
  for (long code = 0; code < 4; ++code)
    if (value == QNumber(code)) {
      switch (code) {
      case 0:
        return tm_->make_fprounding_even();
      case 1:
        return tm_->make_fprounding_zero();
      case 2:
        return tm_->make_fprounding_plus_inf();
      default:
        return tm_->make_fprounding_minus_inf();
      }
    }
  return nullptr;
}

const Term_* EagerBVModelEvaluator::evaluate_with_current_model(const Term_* root, bool use_model) {
  return evaluate_bottom_up(
      tm_, root,
      [&](const Term_* t, bool is_root) { return (*this)(t, false, use_model, !is_root); },
      [&](const Term_* t) { return !clausifier_->is_terminal(t); });
}

} // namespace qrx::bv::eager
