// Bit-level operations on QNumber integers (see BVQNumber.h). Each operation
// works on the small form with 64-bit machine arithmetic where the result is
// sure to fit and otherwise on the large form with GMP's integer bit
// operations, whose two's-complement reading of negative integers the small
// paths follow. Results computed in 64 bits stay small unless they are
// -2^63; results computed in GMP are large except powers of two and left
// shifts that fit 64 bits.
#include "tessel/core/utils/BVQNumber.h"

#include <climits>
#include <cstdint>

namespace {

constexpr std::int64_t kIntMin = INT64_MIN;

// A small integer unless it is -2^63.
QNumber int_small(std::int64_t n) {
  return QNumber_from_long(n);
}

// A large integer holding z.
QNumber int_large(mpz_srcptr z) {
  mpz_t one;
  mpz_init_set_ui(one, 1);
  QNumber q = QNumber_assign(z, one);
  mpz_clear(one);
  return q;
}

// An integer holding z: small when it fits 64 bits and is not -2^63.
QNumber int_fitting(mpz_srcptr z) {
  if (mpz_fits_slong_p(z)) {
    const long v = mpz_get_si(z);
    if (v != LONG_MIN) return int_small(v);
  }
  return int_large(z);
}

// The numerator of an integer value as a GMP integer (owned by the caller).
struct Num {
  mpz_t z;
  explicit Num(const QNumber& q) {
    if (QNumber_big(q)) {
      mpz_init_set(z, mpq_numref(q.gmp));
    } else {
      mpz_init_set_si(z, static_cast<long>(q.num));
    }
  }
  ~Num() { mpz_clear(z); }
  Num(const Num&) = delete;
  Num& operator=(const Num&) = delete;
};

enum class BitOp { And, Or, Xor };

QNumber bit_op(const QNumber& a, const QNumber& b, BitOp op) {
  if (!QNumber_big(a) && !QNumber_big(b)) {
    switch (op) {
    case BitOp::And:
      return int_small(a.num & b.num);
    case BitOp::Or:
      return int_small(a.num | b.num);
    case BitOp::Xor:
      return int_small(a.num ^ b.num);
    }
  }
  Num x(a), y(b);
  switch (op) {
  case BitOp::And:
    mpz_and(x.z, x.z, y.z);
    break;
  case BitOp::Or:
    mpz_ior(x.z, x.z, y.z);
    break;
  case BitOp::Xor:
    mpz_xor(x.z, x.z, y.z);
    break;
  }
  return int_large(x.z);
}

} // namespace

QNumber BVQNumber_pow2(std::size_t n) {
  if (n <= 62) return int_small(std::int64_t{1} << n);
  mpz_t z;
  mpz_init(z);
  mpz_setbit(z, n);
  QNumber q = int_large(z);
  mpz_clear(z);
  return q;
}

bool BVQNumber_fits(const QNumber& x, std::size_t n) {
  if (QNumber_sgn(x) < 0) return false;
  if (!QNumber_big(x)) {
    if (n > 63) return true;
    return (static_cast<std::uint64_t>(x.num) >> n) == 0;
  }
  // GMP gives zero a size of 1 bit; zero fits every width.
  if (mpq_sgn(x.gmp) == 0) return true;
  return mpz_sizeinbase(mpq_numref(x.gmp), 2) <= n;
}

int BVQNumber_test_bit(const QNumber& x, std::size_t i) {
  if (QNumber_big(x)) return mpz_tstbit(mpq_numref(x.gmp), i);
  if (i > 63) return x.num < 0 ? 1 : 0;
  return static_cast<int>((static_cast<std::uint64_t>(x.num) >> i) & 1u);
}

void BVQNumber_set_bit(QNumber* x, std::size_t i, bool flag) {
  if (!QNumber_big(*x)) {
    if (i <= 62) {
      const std::int64_t mask = std::int64_t{1} << i;
      x->num = flag ? (x->num | mask) : (x->num & ~mask);
      QNumber_fix_int_min(x);
      return;
    }
    // Bits 63 and up of a small value are copies of its sign: nothing to do
    // when the bit already has the wanted value.
    if (flag == (x->num < 0)) return;
    QNumber_make_big(x);
  }
  if (flag) {
    mpz_setbit(mpq_numref(x->gmp), i);
  } else {
    mpz_clrbit(mpq_numref(x->gmp), i);
  }
}

QNumber BVQNumber_bit_and(const QNumber& a, const QNumber& b) {
  return bit_op(a, b, BitOp::And);
}
QNumber BVQNumber_bit_or(const QNumber& a, const QNumber& b) {
  return bit_op(a, b, BitOp::Or);
}
QNumber BVQNumber_bit_xor(const QNumber& a, const QNumber& b) {
  return bit_op(a, b, BitOp::Xor);
}

std::int64_t BVQNumber_bit_and_l(std::int64_t a, std::int64_t b) {
  return a & b;
}
std::int64_t BVQNumber_bit_or_l(std::int64_t a, std::int64_t b) {
  return a | b;
}
std::int64_t BVQNumber_bit_xor_l(std::int64_t a, std::int64_t b) {
  return a ^ b;
}

QNumber BVQNumber_bit_complement(const QNumber& x) {
  if (!QNumber_big(x)) return int_small(~x.num);
  Num z(x);
  mpz_com(z.z, z.z);
  return int_large(z.z);
}

QNumber BVQNumber_twos_complement(QNumber x, std::size_t n) {
  if (QNumber_sgn(x) < 0) QNumber_operator_self_plus(&x, BVQNumber_pow2(n));
  return x;
}

QNumber BVQNumber_bit_left_shift(const QNumber& x, std::size_t n) {
  if (!QNumber_big(x) && n <= 62) {
    const std::int64_t r = static_cast<std::int64_t>(static_cast<std::uint64_t>(x.num) << n);
    if ((r >> n) == x.num && r != kIntMin) return int_small(r);
  }
  Num z(x);
  mpz_mul_2exp(z.z, z.z, n);
  return int_fitting(z.z);
}

QNumber BVQNumber_bit_right_shift(const QNumber& x, std::size_t n) {
  if (!QNumber_big(x)) {
    if (n < 64) return int_small(x.num >> n);
    return int_small(x.num < 0 ? -1 : 0);
  }
  Num z(x);
  mpz_fdiv_q_2exp(z.z, z.z, n);
  return int_large(z.z);
}

std::size_t get_max_size_t_value() {
  return SIZE_MAX;
}

std::size_t BVQNumber_scan_bit_1(const QNumber& x, std::size_t start) {
  if (QNumber_big(x)) {
    const mp_bitcnt_t pos = mpz_scan1(mpq_numref(x.gmp), start);
    return pos == ~mp_bitcnt_t{0} ? get_max_size_t_value() : static_cast<std::size_t>(pos);
  }
  if (start > 63) return x.num < 0 ? start : get_max_size_t_value();
  if ((x.num >> start) == 0) return get_max_size_t_value();
  std::size_t i = start;
  while (((static_cast<std::uint64_t>(x.num) >> i) & 1u) == 0)
    ++i;
  return i;
}

bool BVQNumber_is_pow2(const QNumber& x, std::size_t* exponent) {
  if (!QNumber_big(x)) {
    const std::uint64_t v = static_cast<std::uint64_t>(x.num);
    // x - 1 is below x ^ (x - 1) exactly when x is a power of two: then the
    // exclusive or has every bit of x - 1 and the bit of x as well.
    if (!((v - 1) < (v ^ (v - 1)))) return false;
    if (exponent != nullptr) *exponent = static_cast<std::size_t>(63 - __builtin_clzll(v));
    return true;
  }
  mpz_srcptr z = mpq_numref(x.gmp);
  if (mpz_sgn(z) <= 0) return false;
  if (mpz_popcount(z) != 1) return false;
  if (exponent != nullptr) *exponent = static_cast<std::size_t>(mpz_scan1(z, 0));
  return true;
}

bool BVQNumber_to_long(const QNumber& x, std::int64_t* result) {
  if (!QNumber_big(x)) {
    *result = x.num;
    return true;
  }
  if (!mpz_fits_slong_p(mpq_numref(x.gmp))) return false;
  *result = mpz_get_si(mpq_numref(x.gmp));
  return true;
}

void BVQNumber_check_bv() {}
