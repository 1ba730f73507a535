// Shared by the randomized differential tests of the preprocessing passes:
// the seeded choice and the declaration of named constants.
#pragma once

#include "qrx/terms/TermManager.h"

#include <random>
#include <string>

namespace qrx_test {

class RandomTerms {
public:
  RandomTerms(qrx::TermManager& tm, unsigned seed) : tm_(tm), rng_(seed) {}

protected:
  // A number in [0, n).
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  const qrx::Term_* var(const std::string& name, const qrx::Type* t) {
    return tm_.make_constant(tm_.make_symbol(name, t));
  }

  qrx::TermManager& tm_;
  std::mt19937 rng_;
};

} // namespace qrx_test
