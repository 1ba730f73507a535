// Exact rational numbers (QNumber) and bit-vector operations on non-negative
// integers held as such numbers (BVNumber).
//
//   qrx::QNumber a = qrx::QNumber::from_str("1.5e3");   // 1500
//   qrx::QNumber b = qrx::QNumber(1) / qrx::QNumber(3);
//   (a + b).to_str();          // "4501/3"
//   b.to_float_str(5);         // "0.33333"
//
// A number has two forms: a small form of two machine words (numerator and
// denominator, neither the minimum 64-bit value) and a GMP form that owns a
// GMP rational. A result that leaves the small form moves to the GMP form;
// the GMP form is not turned back. Every operation takes either form, and
// equality, ordering, hashing and printing depend on the value alone. Every
// result is in normal form: positive denominator, no common factor, zero as
// 0/1. Division by zero is a caller error (not tested).
//
// The gcd of small operands below 1024 is memoised in a process-wide table
// of that pure function, read and filled with relaxed atomic accesses; the
// GMP paths use scratch integers of the calling thread.
#pragma once

#include "qrx/infrastructure/Hashtable.h"

#include <atomic>
#include <cstdint>
#include <gmp.h>
#include <iosfwd>
#include <string>

namespace qrx {

namespace detail {
using GcdMemo = std::uint64_t[1024][1024];
// The process-wide memo of gcds of operands below 1024, zero at start (0:
// not known yet). Static storage: no initialisation order, no exit handler.
// Every cell only ever goes from 0 to its one value, so any thread may fill
// it; cells are accessed only through gcd_memo_load and gcd_memo_store.
inline GcdMemo& gcd_memo() {
  static GcdMemo memo;
  return memo;
}
inline std::uint64_t gcd_memo_load(std::uint64_t x, std::uint64_t y) {
  return std::atomic_ref<std::uint64_t>(gcd_memo()[x][y]).load(std::memory_order_relaxed);
}
inline void gcd_memo_store(std::uint64_t x, std::uint64_t y, std::uint64_t g) {
  std::atomic_ref<std::uint64_t>(gcd_memo()[x][y]).store(g, std::memory_order_relaxed);
}
// Computes gcd(x, y), filling the memo when both are below 1024.
std::uint64_t gcd_fill(std::uint64_t x, std::uint64_t y);
// gcd of two non-negative values by the binary method.
inline std::uint64_t binary_gcd(std::uint64_t a, std::uint64_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int shift = __builtin_ctzll(a | b);
  a >>= __builtin_ctzll(a);
  do {
    b >>= __builtin_ctzll(b);
    if (a > b) {
      const std::uint64_t t = a;
      a = b;
      b = t;
    }
    b -= a;
  } while (b != 0);
  return a << shift;
}
} // namespace detail

// gcd of |a| and |b|; gcd(a, 0) = |a|. Operands below 1024 use the memo.
inline long gcd(long a, long b) {
  const std::uint64_t x = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
  const std::uint64_t y = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
  if (x < 1024 && y < 1024) {
    const std::uint64_t cell = detail::gcd_memo_load(x, y);
    return static_cast<long>(cell != 0 ? cell : detail::gcd_fill(x, y));
  }
  return static_cast<long>(detail::binary_gcd(x, y));
}

class QNumber {
public:
  constexpr QNumber() : num_(0), den_(1) {}
  // n/1; the minimum 64-bit value takes the GMP form.
  QNumber(long n) : num_(n), den_(1) {
    if (n == kMinLong) make_min();
  }
  QNumber(int n) : QNumber(static_cast<long>(n)) {}
  // num/den, normalised; small when both fit in 32 bits. den must not be 0.
  QNumber(mpz_srcptr num, mpz_srcptr den);
  // The value of q, normalised; small when both parts fit in 32 bits.
  explicit QNumber(mpq_srcptr q);
  QNumber(const QNumber& other);
  QNumber(QNumber&& other) noexcept : num_(other.num_), den_(other.den_) {
    other.num_ = 0;
    other.den_ = 1;
  }
  // A GMP-form target stays in the GMP form.
  QNumber& operator=(const QNumber& other) {
    if (!is_small() || !other.is_small()) return assign_slow(other);
    num_ = other.num_;
    den_ = other.den_;
    return *this;
  }
  QNumber& operator=(QNumber&& other) noexcept;
  ~QNumber() {
    if (!is_small()) release();
  }

  // Brings the number to normal form.
  void normalize();

  QNumber& operator+=(const QNumber& b) {
    if (!is_small() && !b.is_small()) {
      mpq_add(gmp(), gmp(), b.gmp());
      return *this;
    }
    if (is_small() && b.is_small() && add_small(b.num_, b.den_)) return *this;
    return add_slow(b, false);
  }
  QNumber& operator-=(const QNumber& b) {
    if (is_small() && b.is_small() && add_small(-b.num_, b.den_)) return *this;
    return add_slow(b, true);
  }
  QNumber& operator*=(const QNumber& b) {
    if (is_small() && b.is_small() && mul_small(b.num_, b.den_)) return *this;
    return mul_slow(b);
  }
  // Multiplies by the reciprocal of b; b must not be 0.
  QNumber& operator/=(const QNumber& b) {
    if (is_small() && b.is_small() && b.num_ != 0 &&
        mul_small(b.num_ < 0 ? -b.den_ : b.den_, b.num_ < 0 ? -b.num_ : b.num_))
      return *this;
    return div_slow(b);
  }
  // this += c * b without a temporary: where all three are small and the
  // product and the sum fit, in machine words.
  QNumber& add_product(const QNumber& c, const QNumber& b) {
    if (is_small() && c.is_small() && b.is_small()) {
      long pn, pd;
      if (small_product(c.num_, c.den_, b.num_, b.den_, pn, pd) && add_small(pn, pd)) return *this;
    }
    QNumber p(c);
    p *= b;
    return *this += p;
  }
  QNumber& operator+=(long b) { return *this += QNumber(b); }
  QNumber& operator-=(long b) { return *this -= QNumber(b); }
  QNumber& operator/=(long b) { return *this /= QNumber(b); }
  QNumber operator-() const;

  bool is_small() const { return den_ != 0; }
  bool is_integer() const;
  bool is_zero() const;
  // -1, 0 or 1.
  int sign() const;

  // Numerator (with the sign of q) and denominator (positive) as integers.
  static QNumber num(const QNumber& q);
  static QNumber den(const QNumber& q);
  static QNumber abs(const QNumber& q);
  // 1/q; q must not be 0.
  static QNumber inv(const QNumber& q);
  // The largest integer not above q.
  static QNumber floor(const QNumber& q);
  // Integer division of two integers, quotient rounded toward minus
  // infinity in both forms: a = q b + r with r of b's sign (or 0), |r| < |b|.
  static void floor_divmod(const QNumber& a, const QNumber& b, QNumber& q, QNumber& r);
  // gcd and lcm of the absolute values of two integers (gcd(0, 0) = 0).
  static QNumber gcd(const QNumber& a, const QNumber& b);
  static QNumber lcm(const QNumber& a, const QNumber& b);
  // A non-negative integer n with more than w bits keeps its low w bits.
  static void truncate_to_bits(QNumber& n, unsigned long w);

  // "n" or "n/d" in decimal.
  std::string to_str() const;
  // Fixed-point decimal with prec digits after the point, through a GMP
  // float of GMP's default precision.
  std::string to_float_str(int prec) const;
  // Reads an integer "-12", a fraction "3/6", or a decimal "1.25", "-.5",
  // "2.", "1.5e3", "1e-2"; "" and "-" give 0. Throws qrx::Exception
  // "invalid argument to Number::from_str: " followed by s for any other
  // text, and for an exponent whose power of ten is too large to compute
  // (beyond 10^1000000).
  static QNumber from_str(const std::string& s);

  // The value as a GMP numerator and denominator (any form). num and den
  // must be initialised.
  void get_mpz(mpz_ptr num, mpz_ptr den) const;
  // The value copied into q (any form); q must be initialised.
  void get_mpq(mpq_ptr q) const;
  // True when the value is an integer that fits a signed 32-bit int; then
  // *value (when not null) receives it.
  bool is_int32(int* value = nullptr) const;
  // The numerator and denominator when the value is in the small form.
  long small_num() const { return num_; }
  long small_den() const { return den_; }
  // A hash of the value, equal for both forms of one value.
  std::uint64_t hash() const;

  friend bool operator==(const QNumber& a, const QNumber& b) {
    if (a.is_small() && b.is_small()) return a.num_ == b.num_ && a.den_ == b.den_;
    return equal_slow(a, b);
  }
  friend bool operator<(const QNumber& a, const QNumber& b) {
    if (!a.is_small() && !b.is_small()) return mpq_cmp(a.gmp(), b.gmp()) < 0;
    if (!a.is_small() || !b.is_small()) return less_slow(a, b);
    if (a.den_ == 1 && b.den_ == 1) return a.num_ < b.num_;
    return static_cast<__int128>(a.num_) * b.den_ < static_cast<__int128>(b.num_) * a.den_;
  }
  friend std::ostream& operator<<(std::ostream& out, const QNumber& q);

private:
  static constexpr long kMinLong = -9223372036854775807L - 1;
  void make_min();
  mpq_ptr gmp() const { return reinterpret_cast<mpq_ptr>(num_); }
  void release();
  // Moves a small number to the GMP form with its value.
  void to_gmp();
  void set_small(long n, long d) {
    if (is_small()) {
      num_ = n;
      den_ = d;
    } else {
      mpz_set_si(mpq_numref(gmp()), n);
      mpz_set_si(mpq_denref(gmp()), d);
    }
  }
  void assign_mpq(mpq_srcptr q);
  // this = this + c/d, both small and normal; false on overflow (this unchanged).
  bool add_small(long c, long d) {
    const long a = num_, bd = den_;
    long t1, t2, t, den;
    if (bd == 1 && d == 1) {
      if (__builtin_add_overflow(a, c, &t) || t == kMinLong) return false;
      num_ = t;
      return true;
    }
    // Divisions are dear next to the rest: a factor of 1 (the usual
    // gcd of coprime denominators) divides nothing.
    const long g = bd == 1 || d == 1 ? 1 : qrx::gcd(bd, d);
    const long dg = g == 1 ? d : d / g, bdg = g == 1 ? bd : bd / g;
    if (__builtin_mul_overflow(a, dg, &t1) || __builtin_mul_overflow(c, bdg, &t2) ||
        __builtin_add_overflow(t1, t2, &t) || t == kMinLong)
      return false;
    const long h = g == 1 ? 1 : qrx::gcd(t, g);
    if (__builtin_mul_overflow(bdg, h == 1 ? d : d / h, &den) || den == kMinLong) return false;
    num_ = h == 1 ? t : t / h;
    den_ = den;
    return true;
  }
  // n/d = (an/ad) * (bn/bd), all small and normal; false on overflow.
  static bool small_product(long an, long ad, long bn, long bd, long& n, long& d) {
    if (ad == 1 && bd == 1) {
      d = 1;
      return !__builtin_mul_overflow(an, bn, &n) && n != kMinLong;
    }
    const long g = bd == 1 ? 1 : qrx::gcd(an, bd), h = ad == 1 ? 1 : qrx::gcd(ad, bn);
    if (g != 1) {
      an /= g;
      bd /= g;
    }
    if (h != 1) {
      ad /= h;
      bn /= h;
    }
    return !__builtin_mul_overflow(an, bn, &n) && n != kMinLong &&
           !__builtin_mul_overflow(ad, bd, &d) && d != kMinLong;
  }
  // this = this * c/d, both small and normal; false on overflow (this unchanged).
  bool mul_small(long c, long d) {
    long n, den;
    if (!small_product(num_, den_, c, d, n, den)) return false;
    num_ = n;
    den_ = den;
    return true;
  }
  QNumber& assign_slow(const QNumber& other);
  QNumber& add_slow(const QNumber& b, bool subtract);
  QNumber& mul_slow(const QNumber& b);
  QNumber& div_slow(const QNumber& b);
  static bool equal_slow(const QNumber& a, const QNumber& b);
  static bool less_slow(const QNumber& a, const QNumber& b);
  // this = this op b with both operands in the GMP form (b via scratch).
  void gmp_op(const QNumber& b, void (*op)(mpq_ptr, mpq_srcptr, mpq_srcptr));

  std::int64_t num_; // small: numerator; GMP: the owned mpq record
  std::int64_t den_; // small: denominator (> 0); GMP: 0
};

QNumber operator+(const QNumber& a, const QNumber& b);
QNumber operator-(const QNumber& a, const QNumber& b);
QNumber operator*(const QNumber& a, const QNumber& b);
QNumber operator/(const QNumber& a, const QNumber& b);
QNumber operator+(const QNumber& a, long b);
QNumber operator-(const QNumber& a, long b);
QNumber operator/(const QNumber& a, long b);
QNumber operator*(long a, const QNumber& b);
QNumber operator*(const QNumber& a, long b);
QNumber operator/(long a, const QNumber& b);
inline bool operator!=(const QNumber& a, const QNumber& b) {
  return !(a == b);
}
inline bool operator>(const QNumber& a, const QNumber& b) {
  return b < a;
}
inline bool operator<=(const QNumber& a, const QNumber& b) {
  return !(b < a);
}
inline bool operator>=(const QNumber& a, const QNumber& b) {
  return !(a < b);
}
bool operator<(long a, const QNumber& b);

// Bit-vector operations on integers (denominator 1), in practice
// non-negative bit-vector values; each writes its result into out.
class BVNumber {
public:
  // out = x * 2^k.
  static void shl(const QNumber& x, unsigned long k, QNumber& out);
  // out = floor(x / 2^k).
  static void lshr(const QNumber& x, unsigned long k, QNumber& out);
  // out = 2^k.
  static void pow2(unsigned long k, QNumber& out);
  // out = x op y bitwise, with op given on machine words and on GMP integers.
  static void bitwise_op(const QNumber& x, const QNumber& y, long (*word_op)(long, long),
                         void (*gmp_op)(mpz_ptr, mpz_srcptr, mpz_srcptr), QNumber& out);
  static long bit_and_l(long a, long b) { return a & b; }
  static long bit_or_l(long a, long b) { return a | b; }
  static long bit_xor_l(long a, long b) { return a ^ b; }
};

namespace hsh {
template <> struct hash<QNumber> {
  std::uint64_t operator()(const QNumber& q) const { return q.hash(); }
};
} // namespace hsh

} // namespace qrx
