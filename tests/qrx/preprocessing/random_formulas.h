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
  // One to three atoms, joined mostly by conjunction, sometimes by disjunction.
  template <class Atom> const qrx::Term_* combine(Atom atom) {
    const qrx::Term_* f = atom();
    for (int k = pick(3); k > 0; --k)
      f = pick(3) == 0 ? tm_.make_or(f, atom()) : tm_.make_and(f, atom());
    return f;
  }

  qrx::TermManager& tm_;
  std::mt19937 rng_;
};

} // namespace qrx_test
