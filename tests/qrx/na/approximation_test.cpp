// Continued-fraction convergents and the exact power-series enclosures of
// exp, sin and pi.
#include "qrx/na/PowerSeriesApproximator.h"
#include "qrx/na/RationalApproximator.h"

#include <gtest/gtest.h>

namespace {

using qrx::QNumber;
using qrx::na::PowerSeriesApproximator;
using qrx::na::QPair;
using qrx::na::RationalApproximator;

// Checks exact rational results against values worked out by hand, so comparisons use equality and
// no tolerance. The helper q builds those rationals and needs a nonzero denominator. Each series
// test makes its own RationalApproximator and hands it to the PowerSeriesApproximator, so no
// cached expansion passes between tests.
QNumber q(long n, long d = 1) {
  return QNumber(n) / QNumber(d);
}

TEST(RationalApproximator, ConvergentsAndSides) {
  RationalApproximator ra;
  const QNumber x = q(415, 93);
  // 415/93 is [4; 2, 6, 7], so the fourth convergent is already exact and a fifth order repeats
  // it.
  const QNumber orders[] = {q(4), q(9, 2), q(58, 13), q(415, 93), q(415, 93)};
  for (unsigned n = 1; n <= 5; ++n)
    EXPECT_EQ(ra.do_approx(x, n), orders[n - 1]) << n;
  // The last argument picks the side: 9/2 lies above x and serves as the upper bound, while the
  // lower bound moves on to 58/13.
  EXPECT_EQ(ra.approx(x, 2, 1), q(9, 2));
  EXPECT_EQ(ra.approx(x, 2, -1), q(58, 13));
  EXPECT_EQ(ra.approx(x, 1, 1), q(9, 2));
  EXPECT_EQ(ra.approx(x, 3, 1), x);
  EXPECT_EQ(ra.do_approx(q(3, 7), 1), q(0));
  EXPECT_EQ(ra.do_approx(q(3, 7), 2), q(1, 2));
  EXPECT_EQ(ra.do_approx(q(3, 7), 3), q(3, 7));
  // Truncation toward zero in the machine-word form.
  EXPECT_EQ(ra.do_approx(q(-7, 3), 1), q(-2));
  // -2 lies above -7/3, so the lower side has to take the next convergent, which is exact.
  EXPECT_EQ(ra.approx(q(-7, 3), 1, -1), q(-7, 3));
  EXPECT_EQ(ra.approx(q(-7, 3), 1, 1), q(-2));
  for (int d : {-1, 0, 1})
    EXPECT_EQ(ra.approx(q(5), 3, d), q(5));
}

TEST(RationalApproximator, CachedExpansionIsTruncatedOrContinued) {
  RationalApproximator ra;
  const QNumber x = q(415, 93);
  EXPECT_EQ(ra.get_cf(x, 4).terms.size(), 4u);
  // Four terms are cached by now; order 2 must still stop at 9/2.
  EXPECT_EQ(ra.do_approx(x, 2), q(9, 2));
  RationalApproximator rb;
  EXPECT_EQ(rb.get_cf(x, 2).terms.size(), 2u);
  EXPECT_EQ(rb.get_cf(x, 6).terms.size(), 4u);
  EXPECT_EQ(rb.get_cf(x, 0).terms.size(), 2u); // the stored entry keeps two terms
}

TEST(PowerSeriesApproximator, KnownEnclosures) {
  RationalApproximator ra;
  PowerSeriesApproximator ps(ra);
  struct Case {
    const char* what;
    QPair got, want;
  };
  // For exp at 1 the lower bound is 1 + 1 + 1/2 + 1/6 + 1/24 = 65/24, and dividing it by 1 - 1/120
  // gives 325/119. For sin at 1/2 the bounds are 23/48 -+ 1/384. A derivative pair follows its
  // function's lower and upper bound, so it need not be ascending: exp' at -1 is 3/8, then 1/3.
  const Case cases[] = {
      {"exp 1", ps.maclaurin_exp_bounds(q(1), 1), {q(65, 24), q(325, 119)}},
      {"exp' 1", ps.maclaurin_exp_der_bounds(q(1), 1), {q(8, 3), q(64, 23)}},
      {"exp -1", ps.maclaurin_exp_bounds(q(-1), 1), {q(11, 30), q(3, 8)}},
      {"exp' -1", ps.maclaurin_exp_der_bounds(q(-1), 1), {q(3, 8), q(1, 3)}},
      {"exp -1 p2", ps.maclaurin_exp_bounds(q(-1), 2), {q(11, 30), q(3, 8)}},
      {"exp -2", ps.maclaurin_exp_bounds(q(-2), 2), {q(41, 315), q(43, 315)}},
      {"exp 0", ps.maclaurin_exp_bounds(q(0), 7), {q(1), q(1)}},
      {"sin 1/2", ps.maclaurin_sin_bounds(q(1, 2), 2), {q(61, 128), q(185, 384)}},
      {"cos 1/2", ps.maclaurin_sin_der_bounds(q(1, 2), 2), {q(41, 48), q(43, 48)}},
      {"sin -1/2", ps.maclaurin_sin_bounds(q(-1, 2), 2), {q(-185, 384), q(-61, 128)}},
      {"cos -1/2", ps.maclaurin_sin_der_bounds(q(-1, 2), 2), {q(41, 48), q(43, 48)}},
      {"sin 0", ps.maclaurin_sin_bounds(q(0), 3), {q(0), q(0)}},
      {"cos 0", ps.maclaurin_sin_der_bounds(q(0), 3), {q(1), q(1)}},
      {"pi 0", ps.machin_pi_bounds(0), {q(10521, 3350), q(3804, 1195)}},
      {"pi 1", ps.machin_pi_bounds(1), {q(10521, 3350), q(3804, 1195)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.first, c.want.first) << c.what;
    EXPECT_EQ(c.got.second, c.want.second) << c.what;
  }
}

TEST(PowerSeriesApproximator, SineOfTheOtherSignIsRefused) {
  // sin(4) < 0 < 4: the series cannot prove the sign of the point.
  RationalApproximator ra;
  PowerSeriesApproximator ps(ra);
  try {
    ps.maclaurin_sin_bounds(q(4), 2);
    FAIL() << "answered";
  } catch (const PowerSeriesApproximator::error& e) {
    EXPECT_STREQ(e.what(), "sine bounds not available at 4 (the sine has the opposite sign)");
  }
  // sin(7) > 0: outside (-pi, pi), but of the sign of the point.
  const QPair b = ps.maclaurin_sin_bounds(q(7), 3);
  // Only order and sign are checked here, not the exact bounds.
  EXPECT_LT(b.first, b.second);
  EXPECT_LT(q(0), b.first);
}

} // namespace
