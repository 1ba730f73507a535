// The sequential-counter circuit: each input adds a row of registers
// counting the true inputs so far, asserted at once; the definition asked
// for before a check bounds K and connects the last row to it.
#include "qrx/opt/Circuit.h"

#include "qrx/opt/OptEnvironment.h"

namespace qrx::opt {

SeqCounter::SeqCounter(OptEnvironment* env, const Term_* k, const Term_* w)
    : Circuit(env, k, w), false_(tm_->get_false_term()) {}

void SeqCounter::push_clause(const Term_* x) {
  cache_ = nullptr;
  const std::size_t n = n_;
  if (n == 0) {
    registers_.push_back(x);
    n_ = 1;
    return;
  }
  const std::size_t prev = (n - 1) * n / 2; // row n-1 starts here
  for (std::size_t j = 0; j <= n; ++j) {
    const Term_* s = tm_->make_constant(tm_->make_unique_symbol(".s_i_j", tm_->get_bool_type()));
    const Term_* up = j < n ? registers_[prev + j] : false_; // s(n-1, j)
    const Term_* def =
        j == 0 ? tm_->make_or(x, up) : tm_->make_or(tm_->make_and(x, registers_[prev + j - 1]), up);
    env_->assert_formula(tm_->make_iff(s, def));
    registers_.push_back(s);
  }
  n_ = n + 1;
}

void SeqCounter::pop_clause() {
  cache_ = nullptr;
  if (n_ == 0) return;
  --n_;
  registers_.resize(n_ * (n_ + 1) / 2);
}

bool SeqCounter::has_pending_push(const Term_*& out) {
  if (n_ == 0) return false;
  if (cache_ == nullptr) {
    const std::size_t first = (n_ - 1) * n_ / 2;
    std::vector<const Term_*> last(registers_.begin() + static_cast<std::ptrdiff_t>(first),
                                   registers_.end());
    cache_ = circuit_connector(last, make_circuit_bounded(n_));
  }
  out = cache_;
  return true;
}

} // namespace qrx::opt
