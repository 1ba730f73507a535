// Shortening of exact rationals to convergents of their continued
// fractions, used to keep the constants of lemmas short. A number in the
// machine-word form is expanded by truncation toward zero (so -7/3 gives
// the terms -2, -3), one in the arbitrary-precision form by the floor; in
// both cases consecutive convergents lie on opposite sides of the number.
//
//   qrx::na::RationalApproximator ra;
//   ra.do_approx(q, 3);     // the convergent of the first three terms
//   ra.approx(q, 3, 1);     // a convergent of order >= 3 not below q
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"

#include <utility>
#include <vector>

namespace qrx::na {

// The integer part of q, leaving the fractional part in q: truncation
// toward zero in the machine-word form, the floor in the large form.
QNumber split_integer_part(QNumber& q);

struct ContinuedFraction {
  QNumber value;
  std::vector<QNumber> terms;
  QNumber rest; // 0 once the expansion has ended
};

// A (number, unsigned) key.
struct NumberKeyHash {
  std::uint64_t operator()(const std::pair<QNumber, unsigned>& k) const {
    return k.first.hash() * 31 + k.second;
  }
};
template <class V>
using NumberKeyMap = hsh::HashMap<std::pair<QNumber, unsigned>, V, NumberKeyHash>;

class RationalApproximator {
public:
  // At least min(n, whole length) terms of the expansion of x.
  ContinuedFraction get_cf(const QNumber& x, unsigned n);
  // The convergent of the first n terms (n >= 1); x itself for an integer
  // or a shorter expansion.
  QNumber do_approx(const QNumber& x, unsigned n);
  // A convergent of order n or more, not below x when d > 0, not above x
  // when d < 0; the order-n convergent when d = 0.
  QNumber approx(const QNumber& x, unsigned n, int d);

private:
  NumberKeyMap<QNumber> approximations;
  hsh::HashMap<QNumber, ContinuedFraction> expansions;
};

} // namespace qrx::na
