// The exact enclosures of exp, sin, cos and pi against MPFR's 256-bit
// values, at random rational points and precisions 1 to 12.
#include "qrx/na/PowerSeriesApproximator.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <random>

namespace {

using qrx::QNumber;
using qrx::na::PowerSeriesApproximator;
using qrx::na::QPair;

enum class Fn { exp, sin, cos };

// Whether lo <= f(x) <= hi, up to MPFR's rounding of x and of f(x) (far
// below 10^-12).
bool encloses(Fn fn, const QNumber& x, const QPair& b) {
  mpq_t qx, q;
  mpq_inits(qx, q, nullptr);
  x.get_mpq(qx);
  mpfr_t v, slack;
  mpfr_inits2(256, v, slack, nullptr);
  mpfr_set_q(v, qx, MPFR_RNDN);
  switch (fn) {
  case Fn::exp:
    mpfr_exp(v, v, MPFR_RNDN);
    break;
  case Fn::sin:
    mpfr_sin(v, v, MPFR_RNDN);
    break;
  case Fn::cos:
    mpfr_cos(v, v, MPFR_RNDN);
    break;
  }
  // The conversion is exact, since a binary floating-point number is itself a rational. The
  // comparison with the bounds therefore runs in exact arithmetic, and rounding enters only
  // through v.
  mpfr_get_q(q, v);
  const QNumber value(q);
  // The slack is needed because x may have no finite binary form: 1/3 is already rounded before fn
  // is applied, so the computed value can fall just outside a correct, very tight enclosure.
  const QNumber eps = PowerSeriesApproximator::epsilon(60);
  const bool ok = b.first - eps <= value && value <= b.second + eps;
  mpfr_clears(v, slack, nullptr);
  mpq_clears(qx, q, nullptr);
  return ok;
}

TEST(PowerSeriesMpfr, EnclosuresContainTheValue) {
  std::mt19937_64 rng(1913);
  qrx::na::RationalApproximator ra;
  PowerSeriesApproximator ps(ra);
  for (int i = 0; i < 10000; ++i) {
    const unsigned n = 1 + static_cast<unsigned>(rng() % 12);
    const long den = 1 + static_cast<long>(rng() % 1000);
    // exp on [-12, 12], sin and cos on (-3, 3), inside (-pi, pi).
    const QNumber xe = QNumber(static_cast<long>(rng() % (24 * den + 1)) - 12 * den) / den;
    // With den = 1 the numerators run from -2 to 2, so the ends -3 and 3 are never drawn.
    const QNumber xs = QNumber(static_cast<long>(rng() % (6 * den - 1)) - 3 * den + 1) / den;
    const QPair e = ps.maclaurin_exp_bounds(xe, n);
    ASSERT_TRUE(encloses(Fn::exp, xe, e)) << "exp " << xe << " at " << n;
    ASSERT_LT(e.second - e.first, PowerSeriesApproximator::epsilon(n) + (xe.is_zero() ? 1 : 0));
    const QPair s = ps.maclaurin_sin_bounds(xs, n);
    ASSERT_TRUE(encloses(Fn::sin, xs, s)) << "sin " << xs << " at " << n;
    ASSERT_LT(s.second - s.first, 2 * PowerSeriesApproximator::epsilon(n) + (xs.is_zero() ? 1 : 0));
    // For the cosine only containment is checked, not the width.
    ASSERT_TRUE(encloses(Fn::cos, xs, ps.maclaurin_sin_der_bounds(xs, n)))
        << "cos " << xs << " at " << n;
  }
  mpfr_t pi;
  mpfr_init2(pi, 256);
  mpfr_const_pi(pi, MPFR_RNDN);
  mpq_t q;
  mpq_init(q);
  mpfr_get_q(q, pi);
  const QNumber value(q);
  for (unsigned n = 0; n <= 12; ++n) {
    const QPair b = ps.machin_pi_bounds(n);
    // No slack here: the rounding error of pi at 256 bits is at most 2^-255, so it matters only if
    // a bound comes that close to pi.
    EXPECT_TRUE(b.first <= value && value <= b.second) << n;
    EXPECT_LE(b.second - b.first, PowerSeriesApproximator::epsilon(n)) << n;
  }
  mpq_clear(q);
  mpfr_clear(pi);
}

} // namespace
