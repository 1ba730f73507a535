// Test-only oracle of IEEE-754 arithmetic: exact rational arithmetic on the
// values of bit patterns, rounded once by IEEEFloat::from_number; the
// special values (NaN, infinities, signed zeros) decided by the standard's
// rules. Patterns are unsigned integers of width 1 + e + s.
#pragma once

#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/infrastructure/QNumber.h"

#include <cstdint>
#include <string>

namespace qrx_test {

using qrx::IEEEFloat;
using qrx::QNumber;
using Fmt = IEEEFloat::format;
using Mode = IEEEFloat::rounding_mode;

inline QNumber pow2(long k) {
  QNumber p;
  qrx::BVNumber::pow2(static_cast<unsigned long>(k < 0 ? -k : k), p);
  return k < 0 ? QNumber::inv(p) : p;
}

inline QNumber qbits(const std::string& hex) {
  return QNumber::from_str(hex);
}

// A decoded pattern.
struct Val {
  bool nan = false, inf = false, neg = false;
  QNumber q; // the value of a finite pattern (0 for zeros)
  bool zero() const { return !nan && !inf && q.is_zero(); }
};

inline QNumber field(const QNumber& bits, unsigned long lo, unsigned long w) {
  QNumber shifted, m;
  qrx::BVNumber::lshr(bits, lo, shifted);
  qrx::BVNumber::pow2(w, m);
  QNumber quo, rem;
  QNumber::floor_divmod(shifted, m, quo, rem);
  return rem;
}

inline Val decode(const QNumber& bits, Fmt f) {
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  Val v;
  v.neg = !field(bits, e + s, 1).is_zero();
  const QNumber ex = field(bits, s, e), frac = field(bits, 0, s);
  if (ex == f.max_exponent()) {
    (frac.is_zero() ? v.inf : v.nan) = true;
    return v;
  }
  const long bias = f.bias().small_num();
  const long en = ex.small_num();
  QNumber sig = frac;
  if (en != 0) sig += pow2(long(s));
  v.q = sig * pow2((en == 0 ? 1 : en) - bias - long(s));
  if (v.neg) v.q = -v.q;
  return v;
}

inline QNumber nan_bits(Fmt f) {
  IEEEFloat n(f, IEEEFloat::ROUND_NEAREST_EVEN);
  n.self_nan();
  return n.get_bits();
}
inline QNumber inf_bits(Fmt f, bool neg) {
  IEEEFloat n(f, IEEEFloat::ROUND_NEAREST_EVEN);
  n.self_inf(neg);
  return n.get_bits();
}
inline QNumber zero_bits(Fmt f, bool neg) {
  IEEEFloat n(f, IEEEFloat::ROUND_NEAREST_EVEN);
  n.self_zero(neg);
  return n.get_bits();
}
// The rounded value of a non-zero rational.
inline QNumber round_q(const QNumber& q, Fmt f, Mode m) {
  return IEEEFloat::from_number(q, f, m).get_bits();
}
// The rounded value of an exact result; an exact zero takes the sign given.
inline QNumber round_or_zero(const QNumber& q, Fmt f, Mode m, bool zero_neg) {
  return q.is_zero() ? zero_bits(f, zero_neg) : round_q(q, f, m);
}

// The integer nearest to q in the rounding mode.
inline QNumber round_integer(const QNumber& q, Mode m) {
  const QNumber fl = QNumber::floor(q);
  if (fl == q) return q;
  const QNumber ce = fl + QNumber(1);
  switch (m) {
  case IEEEFloat::ROUND_ZERO:
    return q.sign() < 0 ? ce : fl;
  case IEEEFloat::ROUND_PLUS_INF:
    return ce;
  case IEEEFloat::ROUND_MINUS_INF:
    return fl;
  default: {
    const QNumber d = q - fl;
    const QNumber half = QNumber(1) / QNumber(2);
    if (d < half) return fl;
    if (half < d) return ce;
    QNumber h, r;
    QNumber::floor_divmod(fl, QNumber(2), h, r);
    return r.is_zero() ? fl : ce;
  }
  }
}

inline QNumber isqrt(const QNumber& n) {
  if (n.is_zero()) return n;
  QNumber x = n, y;
  for (;;) {
    y = QNumber::floor((x + QNumber::floor(n / x)) / QNumber(2));
    if (!(y < x)) return x;
    x = y;
  }
}

enum class Op { ADD, SUB, MUL, DIV };

inline QNumber ref_binary(Op op, Mode m, Fmt f, const QNumber& a, const QNumber& b) {
  Val x = decode(a, f), y = decode(b, f);
  if (op == Op::SUB) {
    y.neg = !y.neg;
    y.q = -y.q;
  }
  const QNumber nan = nan_bits(f);
  if (x.nan || y.nan) return nan;
  const bool rtn = m == IEEEFloat::ROUND_MINUS_INF;
  switch (op) {
  case Op::ADD:
  case Op::SUB:
    if (x.inf && y.inf) return x.neg == y.neg ? inf_bits(f, x.neg) : nan;
    if (x.inf || y.inf) return inf_bits(f, x.inf ? x.neg : y.neg);
    if (x.zero() && y.zero()) return zero_bits(f, x.neg == y.neg ? x.neg : rtn);
    return round_or_zero(x.q + y.q, f, m, rtn);
  case Op::MUL: {
    const bool neg = x.neg != y.neg;
    if ((x.inf && y.zero()) || (x.zero() && y.inf)) return nan;
    if (x.inf || y.inf) return inf_bits(f, neg);
    return round_or_zero(x.q * y.q, f, m, neg);
  }
  case Op::DIV: {
    const bool neg = x.neg != y.neg;
    if ((x.inf && y.inf) || (x.zero() && y.zero())) return nan;
    if (x.inf || y.zero()) return inf_bits(f, neg);
    if (y.inf || x.zero()) return zero_bits(f, neg);
    return round_q(x.q / y.q, f, m);
  }
  }
  return nan;
}

inline QNumber ref_sqrt(Mode m, Fmt f, const QNumber& a) {
  const Val x = decode(a, f);
  if (x.nan || (x.neg && !x.zero())) return nan_bits(f);
  if (x.inf || x.zero()) return a;
  // sqrt(q) = sqrt(q * 4^k) / 2^k; with k large an inexact root lies
  // strictly inside one step of 2^-k, where no rounding boundary falls.
  const long k = 2 * long(f.mantissa_width) + 8 + f.bias().small_num();
  const QNumber scaled = x.q * pow2(2 * k);
  const QNumber n = QNumber::floor(scaled);
  const QNumber r = isqrt(n);
  QNumber root = r;
  if (!(r * r == scaled)) root += QNumber(1) / QNumber(2);
  return round_q(root * pow2(-k), f, m);
}

inline QNumber ref_round_to_int(Mode m, Fmt f, const QNumber& a) {
  const Val x = decode(a, f);
  if (x.nan || x.inf || x.zero()) return a;
  return round_or_zero(round_integer(x.q, m), f, m, x.neg);
}

inline QNumber ref_cast(Mode m, Fmt from, Fmt to, const QNumber& a) {
  const Val x = decode(a, from);
  if (x.nan) return nan_bits(to);
  if (x.inf) return inf_bits(to, x.neg);
  return round_or_zero(x.q, to, m, x.neg);
}

// fp.lt, fp.leq, fp.eq.
inline bool ref_compare(int kind, Fmt f, const QNumber& a, const QNumber& b) {
  const Val x = decode(a, f), y = decode(b, f);
  if (x.nan || y.nan) return false;
  auto key = [](const Val& v) { return v.inf ? (v.neg ? QNumber(-1) : QNumber(1)) : QNumber(0); };
  const int c = key(x) < key(y) ? -1 : key(y) < key(x) ? 1 : x.q < y.q ? -1 : y.q < x.q ? 1 : 0;
  return kind == 0 ? c < 0 : kind == 1 ? c <= 0 : c == 0;
}

// The rounded integer reduced modulo 2^n (NaN and infinities as the
// circuit defines them: 0, and all ones for NaN toward negative).
inline QNumber ref_to_bv(Mode m, Fmt f, const QNumber& a, unsigned long n) {
  const Val x = decode(a, f);
  const QNumber mod = pow2(long(n));
  if (x.inf) return QNumber(0);
  if (x.nan) return m == IEEEFloat::ROUND_MINUS_INF ? mod - QNumber(1) : QNumber(0);
  const QNumber r = round_integer(x.q, m);
  QNumber q, rem;
  QNumber::floor_divmod(r, mod, q, rem);
  return rem;
}

inline QNumber ref_from_bv(Mode m, Fmt f, const QNumber& v, unsigned long w, bool is_signed) {
  QNumber q = v;
  if (is_signed && !(v < pow2(long(w) - 1))) q -= pow2(long(w));
  return round_or_zero(q, f, m, false);
}

} // namespace qrx_test
