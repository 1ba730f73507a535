// What both cardinality circuits share: the range of the count variable and
// the connector from sorted outputs to it.
#include "qrx/opt/Circuit.h"

#include "qrx/opt/OptEnvironment.h"

namespace qrx::opt {

Circuit::Circuit(OptEnvironment* env, const Term_* k, const Term_* w)
    : env_(env), tm_(env->get_term_manager()), k_(k), w_(w), zero_(tm_->make_number(0)) {
  non_negative_ = tm_->make_leq(zero_, w_) == tm_->get_true_term();
}

const Term_* Circuit::times_weight(std::size_t n) {
  return tm_->make_times(w_, tm_->make_number(QNumber(static_cast<long>(n))));
}

const Term_* Circuit::make_circuit_bounded(std::size_t n) {
  if (n == 0) return tm_->make_equal(k_, zero_);
  const Term_* t = times_weight(n);
  if (non_negative_) return tm_->make_and(tm_->make_leq(zero_, k_), tm_->make_leq(k_, t));
  return tm_->make_and(tm_->make_leq(t, k_), tm_->make_leq(k_, zero_));
}

const Term_* Circuit::circuit_connector(const std::vector<const Term_*>& o, const Term_* def) {
  for (std::size_t i = 0; i < o.size(); ++i) {
    const Term_* hi = times_weight(i + 1);
    const Term_* lo = times_weight(i);
    // P: K has reached W·(i+1); N: K is still at most W·i.
    const Term_* p = non_negative_ ? tm_->make_leq(hi, k_) : tm_->make_leq(k_, hi);
    const Term_* n = non_negative_ ? tm_->make_leq(k_, lo) : tm_->make_leq(lo, k_);
    def = tm_->make_and(def, tm_->make_or(tm_->make_not(o[i]), p));
    def = tm_->make_and(def, tm_->make_or(o[i], n));
    def = tm_->make_and(def, tm_->make_or(tm_->make_not(p), tm_->make_not(n)));
    if (i >= 1) def = tm_->make_and(def, tm_->make_or(tm_->make_not(o[i]), o[i - 1]));
  }
  return def;
}

} // namespace qrx::opt
