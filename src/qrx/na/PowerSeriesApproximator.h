// Exact rational enclosures of exp(x), sin(x), their derivatives and pi,
// to n decimal digits (width below 10^-n), from the Maclaurin series with
// a remainder bound and from Machin's formula. No floating point is used;
// every result is memoised under its full key.
//
//   qrx::na::RationalApproximator ra;
//   qrx::na::PowerSeriesApproximator ps(ra);
//   auto [lo, hi] = ps.maclaurin_exp_bounds(qrx::QNumber(1), 1);  // 65/24, 325/119
//   ps.machin_pi_bounds(2);
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/na/RationalApproximator.h"

#include <utility>

namespace qrx::na {

using QPair = std::pair<QNumber, QNumber>;

class PowerSeriesApproximator {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };

  explicit PowerSeriesApproximator(RationalApproximator& ra) : approximator(ra) {}

  QPair maclaurin_exp_bounds(const QNumber& x, unsigned n);
  // The slopes of the two bounding polynomials at x (the first is the
  // slope of the lower bound); not ordered for x < 0.
  QPair maclaurin_exp_der_bounds(const QNumber& x, unsigned n);
  // sin(x) for -pi < x < pi, and elsewhere wherever sin(x) has the sign of
  // x; error "sine bounds not available at " x " (the sine has the
  // opposite sign)" where it has the opposite sign.
  QPair maclaurin_sin_bounds(const QNumber& x, unsigned n);
  // cos(x), under the same condition.
  QPair maclaurin_sin_der_bounds(const QNumber& x, unsigned n);
  QPair machin_pi_bounds(unsigned n);

  void maclaurin_exp_compute(const QNumber& x, unsigned n);
  void maclaurin_sin_compute(const QNumber& x, unsigned n);
  void machin_pi_compute(unsigned n);

  // 10^-n.
  static QNumber epsilon(unsigned n);

private:
  struct SeriesBounds {
    QPair bounds;
    QPair der_bounds;
  };
  const SeriesBounds& exp_entry(const QNumber& x, unsigned n);
  const SeriesBounds& sin_entry(const QNumber& x, unsigned n);

  NumberKeyMap<SeriesBounds> exp_cache;
  NumberKeyMap<SeriesBounds> sin_cache;
  hsh::HashMap<int, QPair> pi_cache;
  RationalApproximator& approximator;
};

} // namespace qrx::na
