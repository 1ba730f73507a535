// Maclaurin bounds of exp and sin, Machin's bounds of pi.
#include "qrx/na/PowerSeriesApproximator.h"

namespace qrx::na {

QNumber PowerSeriesApproximator::epsilon(unsigned n) {
  QNumber p(1);
  for (unsigned i = 0; i < n; ++i)
    p *= QNumber(10);
  return QNumber::inv(p);
}

const PowerSeriesApproximator::SeriesBounds& PowerSeriesApproximator::exp_entry(const QNumber& x,
                                                                                unsigned n) {
  auto it = exp_cache.find({x, n});
  if (it == exp_cache.end()) {
    maclaurin_exp_compute(x, n);
    it = exp_cache.find({x, n});
  }
  return it->second;
}

const PowerSeriesApproximator::SeriesBounds& PowerSeriesApproximator::sin_entry(const QNumber& x,
                                                                                unsigned n) {
  auto it = sin_cache.find({x, n});
  if (it == sin_cache.end()) {
    maclaurin_sin_compute(x, n);
    it = sin_cache.find({x, n});
  }
  return it->second;
}

QPair PowerSeriesApproximator::maclaurin_exp_bounds(const QNumber& x, unsigned n) {
  return exp_entry(x, n).bounds;
}

QPair PowerSeriesApproximator::maclaurin_exp_der_bounds(const QNumber& x, unsigned n) {
  return exp_entry(x, n).der_bounds;
}

QPair PowerSeriesApproximator::maclaurin_sin_bounds(const QNumber& x, unsigned n) {
  return sin_entry(x, n).bounds;
}

QPair PowerSeriesApproximator::maclaurin_sin_der_bounds(const QNumber& x, unsigned n) {
  return sin_entry(x, n).der_bounds;
}

QPair PowerSeriesApproximator::machin_pi_bounds(unsigned n) {
  auto it = pi_cache.find(static_cast<int>(n));
  if (it == pi_cache.end()) {
    machin_pi_compute(n);
    it = pi_cache.find(static_cast<int>(n));
  }
  return it->second;
}

void PowerSeriesApproximator::maclaurin_exp_compute(const QNumber& x, unsigned n) {
  SeriesBounds& out = exp_cache[{x, n}];
  if (x.is_zero()) {
    out.bounds = {QNumber(1), QNumber(1)};
    out.der_bounds = out.bounds;
    return;
  }
  const QNumber eps = epsilon(n);
  const int sign = x.sign();
  QNumber sum(1), term = x, prev(0), prev2(0), last;
  for (long k = 1;; ++k) {
    prev2 = prev;
    prev = sum;
    sum += term;
    last = term;
    term = term * x / (k + 1);
    // sum = S_k, prev = S_(k-1), prev2 = S_(k-2), last = t_k, term = t_(k+1)
    if (sign > 0) {
      if (term < QNumber(1) && prev2.sign() > 0) {
        const QNumber up = sum / (QNumber(1) - term);
        if (up - sum < eps) {
          out.bounds = {sum, up};
          out.der_bounds = {prev, prev / (QNumber(1) - last)};
          return;
        }
      }
    } else if (QNumber::abs(term) < eps) {
      if (k % 2 == 1 && prev2.sign() > 0) {
        out.bounds = {sum, sum + term};
        out.der_bounds = {prev, prev + last};
        return;
      }
      if (k % 2 == 0 && prev.sign() > 0) {
        out.bounds = {sum + term, sum};
        out.der_bounds = {prev + last, prev};
        return;
      }
    }
  }
}

void PowerSeriesApproximator::maclaurin_sin_compute(const QNumber& x, unsigned n) {
  if (x.is_zero()) {
    SeriesBounds& out = sin_cache[{x, n}];
    out.bounds = {QNumber(0), QNumber(0)};
    out.der_bounds = {QNumber(1), QNumber(1)};
    return;
  }
  const QNumber eps = epsilon(n);
  const QNumber ax = QNumber::abs(x);
  const QNumber x2 = x * x;
  // sterm = (-1)^i x^k / k!, cterm = (-1)^i x^(k-1) / (k-1)!, k = 2i + 1.
  QNumber S(0), C(0), U(0), sterm = x, cterm(1);
  QNumber A(1), B = ax, R;
  for (long k = 1;; k += 2) {
    U = -S;
    S += sterm;
    C += cterm;
    R = B * ax / (k + 1);
    const bool proves_sign = x.sign() > 0 ? (U + A).sign() < 0 : (U - A).sign() > 0;
    if (R < eps) {
      if (proves_sign) {
        SeriesBounds& out = sin_cache[{x, n}];
        out.bounds = {S - R, S + R};
        out.der_bounds = {C - B, C + B};
        return;
      }
      // The enclosure shows the sine on the other side of 0 from x: the
      // stop test can never hold.
      if (x.sign() > 0 ? (S + R).sign() < 0 : (S - R).sign() > 0)
        throw error("sine bounds not available at ") << x << " (the sine has the opposite sign)";
    }
    cterm = -(sterm * x) / (k + 1);
    sterm = -(sterm * x2) / ((k + 1) * (k + 2));
    A = R;
    B = R * ax / (k + 2);
  }
}

void PowerSeriesApproximator::machin_pi_compute(unsigned n) {
  const QNumber eps = epsilon(n);
  QNumber a = QNumber(16) / QNumber(5), b = QNumber(4) / QNumber(239);
  QNumber term = a - b, sum(0);
  int sign = 1;
  long j = 3, m = 0;
  for (;;) {
    if (sign > 0)
      sum += term;
    else
      sum -= term;
    if (term <= eps) break;
    a = a / QNumber(25);
    b = b / QNumber(57121);
    term = (a - b) / j;
    sign = -sign;
    j += 2;
    ++m;
  }
  QNumber lo, hi;
  if (m % 2 == 1) {
    lo = sum;
    hi = sum + term;
  } else {
    lo = sum - term;
    hi = sum;
  }
  for (unsigned i = 1;; ++i) {
    const QNumber L = approximator.do_approx(lo, i);
    const QNumber U = approximator.do_approx(hi, i);
    if (L <= lo && U >= hi && U - L <= eps) {
      pi_cache[static_cast<int>(n)] = {L, U};
      return;
    }
  }
}

} // namespace qrx::na
