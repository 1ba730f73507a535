// Constant terms: symbols without arguments, the rounding modes and
// floating-point constants from their bit patterns; and the listing of the
// value terms of a finite sort.
#include "qrx/terms/TermManager.h"

namespace qrx {

const Term_* TermManager::make_constant(const Symbol* s) {
  return make_app("make_constant", s, {});
}

const Term_* TermManager::make_fprounding_even() {
  return make_constant(rounding_[0]);
}

const Term_* TermManager::make_fprounding_zero() {
  return make_constant(rounding_[1]);
}

const Term_* TermManager::make_fprounding_plus_inf() {
  return make_constant(rounding_[2]);
}

const Term_* TermManager::make_fprounding_minus_inf() {
  return make_constant(rounding_[3]);
}

const Term_* TermManager::make_fp_bits_number(const QNumber& bits, unsigned long e,
                                              unsigned long s) {
  if (typecheck_) {
    if (!bits.is_integer())
      throw error("can't make a FP number from a fractional number: ") << bits;
    if (bits.sign() < 0) throw error("can't make a FP number from a negative number: ") << bits;
    QNumber limit;
    BVNumber::pow2(e + s + 1, limit);
    if (bits >= limit)
      throw error("the number ") << bits << " doesn't fit in " << e + s + 1 << " bits";
  }
  // The type first: it refuses formats below (2, 2) while checking is on.
  const Type* type = get_fp_type(e, s);
  QNumber normal;
  try {
    normal = IEEEFloat::from_bits(bits, IEEEFloat::format(e, s)).get_bits();
  } catch (const Exception& ex) {
    throw error(ex.get_message());
  }
  const std::string name = normal.to_str() + "_" + std::to_string(e) + "_" + std::to_string(s);
  return bank_->make_term(number_symbol(name, type, normal), nullptr);
}

bool TermManager::get_finite_domain(const Type* t, std::vector<const Term_*>& out,
                                    unsigned long limit) {
  unsigned long w = 0, e = 0, m = 0;
  std::vector<const Symbol*> values;
  // Whether another value may be listed under the limit.
  unsigned long listed = 0;
  auto room = [&] { return limit == 0 || listed < limit; };
  if (t == bool_) {
    out.push_back(false_);
    out.push_back(true_);
  } else if (t == fprounding_) {
    out.push_back(make_fprounding_even());
    out.push_back(make_fprounding_zero());
    out.push_back(make_fprounding_plus_inf());
    out.push_back(make_fprounding_minus_inf());
  } else if (is_bv_type(t, &w)) {
    QNumber end;
    BVNumber::pow2(w, end);
    for (QNumber v = 0; v < end && room(); v += 1, ++listed)
      out.push_back(make_bv_number(v, w));
  } else if (is_fp_type(t, &e, &m)) {
    // NaN, then every pattern upward in IEEE total order to +infinity.
    IEEEFloat v(IEEEFloat::format(e, m), IEEEFloat::ROUND_NEAREST_EVEN);
    v.self_nan();
    while (room()) {
      out.push_back(make_fp_constant(v));
      ++listed;
      if (v.is_inf() && !v.get_sign()) break;
      v.packed_next(true);
    }
  } else if (is_enum_type(t, &values)) {
    for (const Symbol* s : values)
      out.push_back(make_constant(s));
  } else {
    return false;
  }
  if (limit > 0 && out.size() > limit) out.resize(limit);
  return true;
}

} // namespace qrx
