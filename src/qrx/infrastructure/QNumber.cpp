// Exact rationals in two forms: two machine words while the value fits,
// else an owned GMP rational. Small arithmetic cross-cancels with a memoised
// gcd and tests each product and sum for overflow; on overflow the left
// operand moves to the GMP form and the operation finishes there. The GMP
// paths share scratch numbers that live for the whole process.
#include "qrx/infrastructure/QNumber.h"

#include "qrx/infrastructure/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>

namespace qrx {

namespace {

constexpr long kMin = -9223372036854775807L - 1;
constexpr long kExponentLimit = 1000000; // largest |e| of a decimal exponent

// Scratch GMP numbers of the GMP paths, one set per thread, built on its
// first use and cleared when the thread ends.
struct Scratch {
  mpq_t q[2];
  mpz_t z[4];
  Scratch() {
    for (auto& x : q)
      mpq_init(x);
    for (auto& x : z)
      mpz_init(x);
  }
  ~Scratch() {
    for (auto& x : q)
      mpq_clear(x);
    for (auto& x : z)
      mpz_clear(x);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

bool mul_ok(long a, long b, long* r) {
  return !__builtin_mul_overflow(a, b, r) && *r != kMin;
}

// The GMP rational of q in scratch slot i (q's own when in the GMP form).
mpq_srcptr as_mpq(const QNumber& q, int i) {
  if (!q.is_small()) {
    mpq_ptr t = scratch().q[i];
    q.get_mpz(mpq_numref(t), mpq_denref(t));
    return t;
  }
  mpq_ptr t = scratch().q[i];
  mpz_set_si(mpq_numref(t), q.small_num());
  mpz_set_si(mpq_denref(t), q.small_den());
  return t;
}

// An integer: small when it fits in a signed 64-bit word (not the minimum).
QNumber from_mpz_integer(mpz_srcptr z) {
  if (mpz_fits_slong_p(z) && mpz_cmp_si(z, kMin) != 0) return QNumber(mpz_get_si(z));
  mpz_ptr one = scratch().z[3];
  mpz_set_ui(one, 1);
  return QNumber(z, one);
}

[[noreturn]] void bad_text(const std::string& s) {
  throw Exception("invalid argument to Number::from_str: ") << s;
}

} // namespace

std::uint64_t detail::gcd_fill(std::uint64_t x, std::uint64_t y) {
  const std::uint64_t g = binary_gcd(x, y);
  if (x < 1024 && y < 1024) {
    gcd_memo_store(x, y, g);
    gcd_memo_store(y, x, g);
  }
  return g;
}

// ---- construction, assignment, form --------------------------------------

void QNumber::make_min() {
  auto* q = new __mpq_struct;
  mpq_init(q);
  mpz_set_si(mpq_numref(q), kMin);
  num_ = reinterpret_cast<std::int64_t>(q);
  den_ = 0;
}

QNumber::QNumber(mpz_srcptr num, mpz_srcptr den) : num_(0), den_(1) {
  mpq_ptr t = scratch().q[0];
  mpz_set(mpq_numref(t), num);
  mpz_set(mpq_denref(t), den);
  mpq_canonicalize(t);
  assign_mpq(t);
}

QNumber::QNumber(mpq_srcptr q) : num_(0), den_(1) {
  mpq_ptr t = scratch().q[0];
  mpq_set(t, q);
  mpq_canonicalize(t);
  assign_mpq(t);
}

// Takes the value of a normalised q: small when both parts fit in 32 bits.
void QNumber::assign_mpq(mpq_srcptr q) {
  const bool fits = mpz_sizeinbase(mpq_numref(q), 2) < 32 && mpz_sizeinbase(mpq_denref(q), 2) < 32;
  if (fits && is_small()) {
    num_ = mpz_get_si(mpq_numref(q));
    den_ = mpz_get_si(mpq_denref(q));
    return;
  }
  if (is_small()) to_gmp();
  mpq_set(gmp(), q);
}

QNumber::QNumber(const QNumber& other) : num_(other.num_), den_(other.den_) {
  if (!other.is_small()) {
    auto* q = new __mpq_struct;
    mpq_init(q);
    mpq_set(q, other.gmp());
    num_ = reinterpret_cast<std::int64_t>(q);
  }
}

QNumber& QNumber::assign_slow(const QNumber& other) {
  if (this == &other) return *this;
  if (other.is_small()) {
    set_small(other.num_, other.den_);
  } else {
    if (is_small()) to_gmp();
    mpq_set(gmp(), other.gmp());
  }
  return *this;
}

QNumber& QNumber::operator=(QNumber&& other) noexcept {
  if (this == &other) return *this;
  if (is_small() || !other.is_small()) {
    std::swap(num_, other.num_);
    std::swap(den_, other.den_);
  } else {
    mpz_set_si(mpq_numref(gmp()), other.num_);
    mpz_set_si(mpq_denref(gmp()), other.den_);
  }
  return *this;
}

void QNumber::release() {
  if (is_small()) return;
  mpq_clear(gmp());
  delete gmp();
  num_ = 0;
  den_ = 1;
}

void QNumber::to_gmp() {
  auto* q = new __mpq_struct;
  mpq_init(q);
  mpz_set_si(mpq_numref(q), num_);
  mpz_set_si(mpq_denref(q), den_);
  num_ = reinterpret_cast<std::int64_t>(q);
  den_ = 0;
}

void QNumber::normalize() {
  if (is_small()) {
    if (num_ == 0) {
      den_ = 1;
      return;
    }
    const long g = qrx::gcd(num_, den_);
    num_ /= g;
    den_ /= g;
    if (den_ < 0) {
      num_ = -num_;
      den_ = -den_;
    }
    return;
  }
  mpq_canonicalize(gmp());
}

void QNumber::get_mpz(mpz_ptr num, mpz_ptr den) const {
  if (is_small()) {
    mpz_set_si(num, num_);
    mpz_set_si(den, den_);
  } else {
    mpz_set(num, mpq_numref(gmp()));
    mpz_set(den, mpq_denref(gmp()));
  }
}

void QNumber::get_mpq(mpq_ptr q) const {
  if (is_small())
    mpq_set_si(q, num_, static_cast<unsigned long>(den_));
  else
    mpq_set(q, gmp());
}

bool QNumber::is_int32(int* value) const {
  // A GMP form is never turned back, so it may hold a small value too.
  if (!is_small()) {
    if (mpz_cmp_ui(mpq_denref(gmp()), 1) != 0 || !mpz_fits_sint_p(mpq_numref(gmp()))) return false;
    if (value) *value = static_cast<int>(mpz_get_si(mpq_numref(gmp())));
    return true;
  }
  if (den_ != 1 || num_ < INT32_MIN || num_ > INT32_MAX) return false;
  if (value) *value = static_cast<int>(num_);
  return true;
}

bool QNumber::is_integer() const {
  return is_small() ? den_ == 1 : mpz_cmp_ui(mpq_denref(gmp()), 1) == 0;
}

bool QNumber::is_zero() const {
  return is_small() ? num_ == 0 : mpq_sgn(gmp()) == 0;
}

int QNumber::sign() const {
  if (is_small()) return (num_ > 0) - (num_ < 0);
  return mpq_sgn(gmp());
}

// ---- arithmetic ------------------------------------------------------------

void QNumber::gmp_op(const QNumber& b, void (*op)(mpq_ptr, mpq_srcptr, mpq_srcptr)) {
  if (is_small()) to_gmp();
  op(gmp(), gmp(), b.is_small() ? as_mpq(b, 1) : b.gmp());
}

// The paths the inline operators leave here: a GMP operand, or a small
// result that overflowed (the left operand then moves to the GMP form).
QNumber& QNumber::add_slow(const QNumber& b, bool subtract) {
  gmp_op(b, subtract ? mpq_sub : mpq_add);
  return *this;
}

QNumber& QNumber::mul_slow(const QNumber& b) {
  if (!is_small() && b.is_small() && b.num_ == 0 && !is_integer()) {
    release();
    return *this;
  }
  gmp_op(b, mpq_mul);
  return *this;
}

QNumber& QNumber::div_slow(const QNumber& b) {
  gmp_op(b, mpq_div);
  return *this;
}

QNumber QNumber::operator-() const {
  QNumber r(*this);
  if (r.is_small())
    r.num_ = -r.num_;
  else
    mpq_neg(r.gmp(), r.gmp());
  return r;
}

QNumber operator+(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  return r += b;
}
QNumber operator-(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  return r -= b;
}
QNumber operator*(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  return r *= b;
}
QNumber operator/(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  return r /= b;
}
QNumber operator+(const QNumber& a, long b) {
  QNumber r(a);
  return r += b;
}
QNumber operator-(const QNumber& a, long b) {
  QNumber r(a);
  return r -= b;
}
QNumber operator/(const QNumber& a, long b) {
  QNumber r(a);
  return r /= b;
}
QNumber operator*(long a, const QNumber& b) {
  QNumber r(a);
  return r *= b;
}
QNumber operator*(const QNumber& a, long b) {
  QNumber r(a);
  return r *= QNumber(b);
}
QNumber operator/(long a, const QNumber& b) {
  QNumber r(a);
  return r /= b;
}

QNumber QNumber::num(const QNumber& q) {
  if (q.is_small()) return QNumber(q.num_);
  return from_mpz_integer(mpq_numref(q.gmp()));
}

QNumber QNumber::den(const QNumber& q) {
  if (q.is_small()) return QNumber(q.den_);
  return from_mpz_integer(mpq_denref(q.gmp()));
}

QNumber QNumber::abs(const QNumber& q) {
  return q.sign() < 0 ? -q : q;
}

QNumber QNumber::inv(const QNumber& q) {
  QNumber one(1);
  return one /= q;
}

QNumber QNumber::floor(const QNumber& q) {
  if (q.is_integer()) return q;
  if (q.is_small()) return QNumber(q.num_ / q.den_ - (q.num_ < 0 ? 1 : 0));
  mpz_ptr t = scratch().z[0];
  mpz_fdiv_q(t, mpq_numref(q.gmp()), mpq_denref(q.gmp()));
  return from_mpz_integer(t);
}

void QNumber::floor_divmod(const QNumber& a, const QNumber& b, QNumber& q, QNumber& r) {
  if (a.is_small() && b.is_small()) {
    long quot = a.num_ / b.num_, rem = a.num_ % b.num_;
    if (rem != 0 && ((rem < 0) != (b.num_ < 0))) {
      quot -= 1;
      rem += b.num_;
    }
    q = QNumber(quot);
    r = QNumber(rem);
    return;
  }
  Scratch& s = scratch();
  a.get_mpz(s.z[0], s.z[2]);
  b.get_mpz(s.z[1], s.z[2]);
  mpz_fdiv_qr(s.z[0], s.z[1], s.z[0], s.z[1]);
  QNumber quot = from_mpz_integer(s.z[0]);
  QNumber rem = from_mpz_integer(s.z[1]);
  q = std::move(quot);
  r = std::move(rem);
}

QNumber QNumber::gcd(const QNumber& a, const QNumber& b) {
  if (a.is_small() && b.is_small()) return QNumber(qrx::gcd(a.num_, b.num_));
  Scratch& s = scratch();
  a.get_mpz(s.z[0], s.z[2]);
  b.get_mpz(s.z[1], s.z[2]);
  mpz_gcd(s.z[0], s.z[0], s.z[1]);
  return from_mpz_integer(s.z[0]);
}

QNumber QNumber::lcm(const QNumber& a, const QNumber& b) {
  if (a.is_small() && b.is_small()) {
    if (a.num_ == 0 || b.num_ == 0) return QNumber(0);
    long l;
    const long x = a.num_ / qrx::gcd(a.num_, b.num_);
    if (mul_ok(x < 0 ? -x : x, b.num_ < 0 ? -b.num_ : b.num_, &l)) return QNumber(l);
  }
  Scratch& s = scratch();
  a.get_mpz(s.z[0], s.z[2]);
  b.get_mpz(s.z[1], s.z[2]);
  mpz_lcm(s.z[0], s.z[0], s.z[1]);
  return from_mpz_integer(s.z[0]);
}

void QNumber::truncate_to_bits(QNumber& n, unsigned long w) {
  if (n.is_small()) {
    if (w < 63 && (n.num_ >> w) != 0) n.num_ &= (1L << w) - 1;
    return;
  }
  mpz_ptr z = mpq_numref(n.gmp());
  if (mpz_sizeinbase(z, 2) > w) mpz_fdiv_r_2exp(z, z, w);
}

// ---- comparison, hashing ----------------------------------------------------

bool QNumber::equal_slow(const QNumber& a, const QNumber& b) {
  if (a.is_small())
    return mpz_cmp_si(mpq_numref(b.gmp()), a.num_) == 0 &&
           mpz_cmp_si(mpq_denref(b.gmp()), a.den_) == 0;
  if (b.is_small())
    return mpz_cmp_si(mpq_numref(a.gmp()), b.num_) == 0 &&
           mpz_cmp_si(mpq_denref(a.gmp()), b.den_) == 0;
  return mpq_equal(a.gmp(), b.gmp()) != 0;
}

bool QNumber::less_slow(const QNumber& a, const QNumber& b) {
  return mpq_cmp(a.is_small() ? as_mpq(a, 0) : a.gmp(), b.is_small() ? as_mpq(b, 1) : b.gmp()) < 0;
}

bool operator<(long a, const QNumber& b) {
  return QNumber(a) < b;
}

std::uint64_t QNumber::hash() const {
  long n = num_, d = den_;
  if (!is_small()) {
    mpz_srcptr zn = mpq_numref(gmp()), zd = mpq_denref(gmp());
    if (mpz_fits_slong_p(zn) && mpz_fits_slong_p(zd) && mpz_cmp_si(zn, kMin) != 0) {
      n = mpz_get_si(zn);
      d = mpz_get_si(zd);
    } else {
      std::uint64_t h = 0;
      for (mpz_srcptr z : {zn, zd})
        for (size_t i = 0; i < mpz_size(z); ++i)
          h ^= (h << 6) + (h >> 2) + static_cast<std::uint64_t>(mpz_getlimbn(z, i));
      return h;
    }
  }
  const auto un = static_cast<std::uint64_t>(n);
  return ((un << 32) | (un >> 32)) + 2 * static_cast<std::uint64_t>(d);
}

// ---- text --------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const QNumber& q) {
  return out << q.to_str();
}

std::string QNumber::to_str() const {
  if (is_small())
    return den_ == 1 ? std::to_string(num_) : std::to_string(num_) + "/" + std::to_string(den_);
  std::unique_ptr<char[]> buf(
      new char[mpz_sizeinbase(mpq_numref(gmp()), 10) + mpz_sizeinbase(mpq_denref(gmp()), 10) + 3]);
  mpq_get_str(buf.get(), 10, gmp());
  return buf.get();
}

std::string QNumber::to_float_str(int prec) const {
  mpf_t f;
  mpf_init(f);
  mpf_set_q(f, is_small() ? as_mpq(*this, 0) : gmp());
  const int n = gmp_snprintf(nullptr, 0, "%.*Ff", prec, f);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  gmp_snprintf(text.data(), text.size(), "%.*Ff", prec, f);
  text.resize(static_cast<size_t>(n));
  mpf_clear(f);
  return text;
}

QNumber QNumber::from_str(const std::string& s) {
  const bool neg = !s.empty() && s[0] == '-';
  const size_t start = neg ? 1 : 0;
  if (s.size() == start) return QNumber(0);

  // Fast path: a decimal integer within the signed 64-bit range.
  {
    const std::uint64_t bound = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
    std::uint64_t v = 0;
    size_t i = start;
    for (; i < s.size(); ++i) {
      const char c = s[i];
      if (c < '0' || c > '9') break;
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (v > (bound - digit) / 10) break;
      v = v * 10 + digit;
    }
    if (i == s.size()) return QNumber(neg ? static_cast<long>(0 - v) : static_cast<long>(v));
  }

  const size_t dot = s.find('.');
  size_t marker = std::string::npos;
  if (dot == std::string::npos)
    marker = s.find_first_of("eE");
  else if (dot + 1 < s.size())
    marker = s.find_first_of("eE", dot + 1);

  mpq_ptr q = scratch().q[0];
  auto read = [&](const std::string& text) {
    if (mpq_set_str(q, text.c_str(), 10) != 0 || mpz_sgn(mpq_denref(q)) == 0) bad_text(s);
  };
  if (dot == std::string::npos && marker == std::string::npos) {
    read(s);
    mpq_canonicalize(q);
    return QNumber(q);
  }

  long exponent = 0;
  if (marker != std::string::npos) {
    std::istringstream in(s.substr(marker + 1));
    if (!(in >> exponent)) bad_text(s);
    if (exponent > kExponentLimit || exponent < -kExponentLimit) bad_text(s);
  }
  const std::string mantissa = s.substr(0, marker);
  std::string fraction;
  if (dot != std::string::npos && dot < mantissa.size()) {
    const std::string after = mantissa.substr(dot + 1);
    fraction = mantissa.substr(0, dot) + after + "/1" + std::string(after.size(), '0');
  } else {
    fraction = mantissa + "/1";
  }
  read(fraction);
  if (exponent != 0) {
    mpz_ptr p = scratch().z[0];
    mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
    if (exponent > 0)
      mpz_mul(mpq_numref(q), mpq_numref(q), p);
    else
      mpz_mul(mpq_denref(q), mpq_denref(q), p);
  }
  mpq_canonicalize(q);
  return QNumber(q);
}

// ---- bit-vector operations ----------------------------------------------------

void BVNumber::shl(const QNumber& x, unsigned long k, QNumber& out) {
  if (k == 0) {
    out = x;
    return;
  }
  if (k < 62 && x.is_small() && x.small_num() >= 0 && (x.small_num() >> (63 - k)) == 0) {
    out = QNumber(x.small_num() << k);
    return;
  }
  Scratch& s = scratch();
  x.get_mpz(s.z[0], s.z[1]);
  mpz_mul_2exp(s.z[0], s.z[0], k);
  out = from_mpz_integer(s.z[0]);
}

void BVNumber::lshr(const QNumber& x, unsigned long k, QNumber& out) {
  if (k == 0) {
    out = x;
    return;
  }
  if (x.is_small()) {
    out = QNumber(k >= 64 ? (x.small_num() < 0 ? -1L : 0L) : x.small_num() >> k);
    return;
  }
  Scratch& s = scratch();
  x.get_mpz(s.z[0], s.z[1]);
  mpz_fdiv_q_2exp(s.z[0], s.z[0], k);
  out = from_mpz_integer(s.z[0]);
}

void BVNumber::pow2(unsigned long k, QNumber& out) {
  if (k <= 61) {
    out = QNumber(1L << k);
    return;
  }
  mpz_ptr z = scratch().z[0];
  mpz_set_ui(z, 0);
  mpz_setbit(z, k);
  out = from_mpz_integer(z);
}

void BVNumber::bitwise_op(const QNumber& x, const QNumber& y, long (*word_op)(long, long),
                          void (*gmp_op)(mpz_ptr, mpz_srcptr, mpz_srcptr), QNumber& out) {
  if (x.is_small() && y.is_small()) {
    out = QNumber(word_op(x.small_num(), y.small_num()));
    return;
  }
  Scratch& s = scratch();
  x.get_mpz(s.z[0], s.z[2]);
  y.get_mpz(s.z[1], s.z[2]);
  gmp_op(s.z[0], s.z[0], s.z[1]);
  out = from_mpz_integer(s.z[0]);
}

} // namespace qrx
