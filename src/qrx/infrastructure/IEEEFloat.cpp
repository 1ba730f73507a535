// Floating-point values of any format. binary32 and binary64 run on the
// software routines (one call per operation, flags reset after each); other
// formats unpack their packed bits into exact integers (sign, exponent,
// significand), compute the exact result and hand it to round_and_pack,
// which rounds once under the value's mode. Text: to_str (bits) and
// to_float_str (shortest decimal inside the rounding interval).
#include "qrx/infrastructure/IEEEFloat.h"

#include "qrx/infrastructure/swflt.h"

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace qrx {

namespace {

// An owned GMP integer for the exact packed computations.
class Z {
public:
  // Each constructor initialises v_, so that the destructor can clear it without a check. The
  // default constructor gives zero. The declared copy operations suppress implicit moves, so
  // returning or passing a Z by value may copy all its limbs.
  Z() { mpz_init(v_); }
  Z(long n) { mpz_init_set_si(v_, n); }
  Z(const Z& o) { mpz_init_set(v_, o.v_); }
  Z& operator=(const Z& o) {
    mpz_set(v_, o.v_);
    return *this;
  }
  ~Z() { mpz_clear(v_); }
  // The conversions let a Z go straight into GMP calls: a non-const one as a destination, a const
  // one only as a source.
  operator mpz_ptr() { return v_; }
  operator mpz_srcptr() const { return v_; }

private:
  mpz_t v_;
};

// mpz_sgn is a macro that dereferences its argument as a pointer; the parameter type here makes a
// Z convert first. odd wraps mpz_odd_p for the same reason.
int sgn(mpz_srcptr z) {
  return mpz_sgn(z);
}
bool odd(mpz_srcptr z) {
  return mpz_odd_p(z) != 0;
}

// Whether a magnitude strictly between two neighbouring format values
// rounds to the upper one: cmp_half tells where it lies against their
// midpoint (-1 below, 0 at, 1 above), odd_low whether the lower one's last
// significand bit is set, negative the sign of the value.
bool rounds_up(unsigned mode, bool negative, int cmp_half, bool odd_low) {
  switch (mode) {
  case IEEEFloat::ROUND_NEAREST_EVEN:
    return cmp_half > 0 || (cmp_half == 0 && odd_low);
  case IEEEFloat::ROUND_ZERO:
    return false;
  case IEEEFloat::ROUND_PLUS_INF:
    return !negative;
  case IEEEFloat::ROUND_MINUS_INF:
    return negative;
  default:
    throw IEEEFloat::error("bad rounding mode: ") << mode;
  }
}

// Z starts at zero, so setting bit k alone gives 2^k; pow2(0) is 1.
Z pow2(unsigned long k) {
  Z z;
  mpz_setbit(z, k);
  return z;
}
// Only the numerator is returned, so q must be an integer, as bit patterns are.
Z from_q(const QNumber& q) {
  Z n, d;
  q.get_mpz(n, d);
  return n;
}
QNumber to_q(const Z& z) {
  Z one(1);
  return QNumber(z, one);
}
bool fits_long(const Z& z) {
  return mpz_fits_slong_p(z) != 0;
}
[[noreturn]] void precision_limit() {
  throw IEEEFloat::error("reached limit on float precision");
}

void reset_flags() {
  swflt::float_exception_flags = 0;
}

// ---- packed helpers -----------------------------------------------------------

struct Unpacked {
  bool s = false; // sign
  Z E;            // exponent field
  Z F;            // fraction field
  bool inf = false, nan = false, zero = false;
};

// Layout from the top: the sign at bit e + m, then e exponent bits, then m fraction bits. With e =
// 3 and m = 4 the pattern 88 = 0_101_1000 gives E = 5 and F = 8. The second remainder on E cuts
// off the sign bit that the shift left above the exponent.
Unpacked unpack(unsigned long e, unsigned long m, const Z& bits) {
  Unpacked u;
  u.s = mpz_tstbit(bits, e + m) != 0;
  mpz_fdiv_q_2exp(u.E, bits, m);
  mpz_fdiv_r_2exp(u.E, u.E, e);
  mpz_fdiv_r_2exp(u.F, bits, m);
  Z top = pow2(e);
  mpz_sub_ui(top, top, 1);
  const bool all_ones = mpz_cmp(u.E, top) == 0;
  u.inf = all_ones && sgn(u.F) == 0;
  u.nan = all_ones && sgn(u.F) != 0;
  u.zero = sgn(u.E) == 0 && sgn(u.F) == 0;
  return u;
}

// 2^(e - 1) - 1, for instance 3 for e = 3 and 127 for e = 8. Needs e >= 1, because e - 1 is
// unsigned.
Z bias_of(unsigned long e) {
  Z b = pow2(e - 1);
  mpz_sub_ui(b, b, 1);
  return b;
}

// (x, g) with value g * 2^(x - m).
void add_hidden_bit(unsigned long e, unsigned long m, const Unpacked& u, Z& x, Z& g) {
  const Z b = bias_of(e);
  // A normal value gains the implied leading one: pattern 88 at e = 3, m = 4 gives x = 5 - 3 = 2
  // and g = 8 + 16 = 24, hence 24 * 2^(2 - 4) = 6.
  if (sgn(u.E) != 0) {
    mpz_sub(x, u.E, b);
    mpz_add(g, u.F, pow2(m));
  } else {
    // Exponent field 0 has no implied one and shares the exponent 1 - bias of field 1, which keeps
    // the spacing even across the subnormal boundary. Zero comes out as g = 0.
    mpz_ui_sub(x, 1, b);
    g = u.F;
  }
}

// x is the exponent field with the bias already added, and g must be below 2^m. The fields are
// joined by addition, so a larger g would carry into the exponent.
Z pack(unsigned long e, unsigned long m, bool s, const Z& x, const Z& g) {
  Z r;
  mpz_mul_2exp(r, x, m);
  mpz_add(r, r, g);
  if (s) mpz_setbit(r, e + m);
  return r;
}
// The one NaN pattern used throughout: sign set, exponent all ones, fraction 1, so 241 =
// 1_111_0001 for e = 3, m = 4. self_nan builds the same value by machine arithmetic for narrow
// formats; the two must stay in step.
Z nan_bits(unsigned long e, unsigned long m) {
  Z r = pow2(e);
  mpz_sub_ui(r, r, 1);
  mpz_mul_2exp(r, r, m);
  mpz_add_ui(r, r, 1);
  mpz_setbit(r, e + m);
  return r;
}
Z inf_bits(unsigned long e, unsigned long m, bool s) {
  Z x = pow2(e);
  mpz_sub_ui(x, x, 1);
  return pack(e, m, s, x, Z(0));
}
Z zero_bits(unsigned long e, unsigned long m, bool s) {
  Z r;
  if (s) mpz_setbit(r, e + m);
  return r;
}
// Drops the sign bit first, so that both zeros count.
bool bits_zero(unsigned long e, unsigned long m, const Z& bits) {
  Z r;
  mpz_fdiv_r_2exp(r, bits, e + m);
  return sgn(r) == 0;
}

// mpz_sizeinbase reports 1 for zero, hence the separate case.
unsigned long bitlen(const Z& g) {
  return sgn(g) == 0 ? 0 : mpz_sizeinbase(g, 2);
}

// The packed bits of g * 2^(x - m) (sign s) rounded to (e, m) under mode.
Z round_and_pack(unsigned long e, unsigned long m, unsigned mode, bool s, Z x, Z g,
                 bool sticky = false) {
  // A negative g flips s instead of replacing it, so callers may pass the sign in either one:
  // from_number hands over a signed integer with s false.
  if (sgn(g) < 0) {
    mpz_neg(g, g);
    s = !s;
  }
  if (sgn(g) == 0) return zero_bits(e, m, s);
  const Z b = bias_of(e);
  Z limit = pow2(e);
  mpz_sub_ui(limit, limit, 1);
  // k is the number of low bits to drop so that g keeps m + 1 bits; a negative k means g is too
  // short. B is the exponent field that results. For 8.25 as x = 2, g = 33 with e = 3, m = 4: k =
  // 6 - 5 = 1 and B = 2 + 1 + 3 = 6.
  Z k(static_cast<long>(bitlen(g)) - static_cast<long>(m + 1));
  Z B;
  mpz_add(B, x, k);
  mpz_add(B, B, b);
  bool overflow = mpz_cmp(B, limit) >= 0;
  // Below field 1 the result is subnormal: k grows until the exponent is 1 - bias, so more bits
  // are dropped and precision shrinks. The cast is needed because mpz_cmp_si can be a macro that
  // dereferences its argument.
  if (!overflow && mpz_cmp_si(static_cast<mpz_srcptr>(B), 1) < 0) {
    mpz_ui_sub(k, 1, b);
    mpz_sub(k, k, x);
    if (!fits_long(k)) precision_limit();
  }
  mpz_add(x, x, k);
  const long kk = fits_long(k) ? mpz_get_si(k) : LONG_MAX;
  // Lengthening g is exact, so nothing is rounded here. sticky is not looked at in this branch;
  // from_number, which passes it, supplies at least m + 3 bits and so arrives with kk >= 2.
  if (kk < 0) {
    mpz_mul_2exp(g, g, static_cast<unsigned long>(-kk));
  } else if (kk >= 1 || sticky) {
    bool r = false, t = sticky;
    if (kk >= 1) {
      const auto uk = static_cast<unsigned long>(kk);
      // r is the highest dropped bit and t tells whether anything below it is set; mpz_scan1 finds
      // the lowest set bit. Dropping 3 bits of 10110 gives r = 1 and t = true, above the midpoint.
      // When uk exceeds the length of g, r is 0, t is true and g becomes 0, so a tiny value ends
      // as zero or the smallest subnormal.
      r = mpz_tstbit(g, uk - 1) != 0;
      t = t || (uk >= 2 && mpz_scan1(g, 0) < uk - 1);
      mpz_fdiv_q_2exp(g, g, uk);
    }
    if (r || t) {
      // With r clear the value lies below the midpoint, with r alone on it, with both above. For
      // 8.25 (g = 33, one bit dropped) it is a tie over the even 16: nearest-even keeps 16, giving
      // 8, while rounding to plus infinity takes 17, giving 8.5.
      if (rounds_up(mode, s, r ? (t ? 1 : 0) : -1, odd(g))) {
        mpz_add_ui(g, g, 1);
        // The increment can carry to m + 2 bits, which is the next power of two. With m = 4, 7.875
        // has g = 63, cut to 31 and rounded to 32; halving it to 16 and raising x gives 8. This
        // carry can itself pass the largest exponent, so the limit is tested again.
        if (mpz_tstbit(g, m + 1) != 0) {
          mpz_add_ui(B, B, 1);
          if (mpz_cmp(B, limit) >= 0) {
            overflow = true;
          } else {
            mpz_add_ui(x, x, 1);
            mpz_fdiv_q_2exp(g, g, 1);
          }
        }
      }
    }
  }
  // Modes that round towards zero on this side stop at the largest finite value, whose pattern is
  // just one below infinity: for e = 3, m = 4 that is 112 - 1 = 111, or 15.5. The other modes give
  // infinity. g and x are not used here.
  if (overflow) {
    Z r = inf_bits(e, m, false);
    if (mode == IEEEFloat::ROUND_ZERO || (mode == IEEEFloat::ROUND_MINUS_INF && !s) ||
        (mode == IEEEFloat::ROUND_PLUS_INF && s))
      mpz_sub_ui(r, r, 1);
    if (s) mpz_setbit(r, e + m);
    return r;
  }
  // Bit m now separates normal from subnormal. A subnormal rounded up to exactly 2^m has x = 1 -
  // bias and so gets exponent field 1, the smallest normal, without a special case.
  if (mpz_tstbit(g, m) != 0) {
    mpz_clrbit(g, m);
    mpz_add(x, x, b);
    return pack(e, m, s, x, g);
  }
  return pack(e, m, s, Z(0), g);
}

// A subnormal significand shifted up to m + 1 bits (x adjusted).
void normalise(unsigned long m, Z& x, Z& g) {
  // The value g * 2^(x - m) is unchanged, as x falls by the amount g is shifted: with m = 4, g = 3
  // becomes 24 and x drops by 3. A g that already has m + 1 bits is left alone, and callers rule
  // out zero beforehand.
  const unsigned long len = bitlen(g);
  if (len > m) return;
  const unsigned long z = m - len;
  mpz_sub_ui(x, x, z + 1);
  mpz_mul_2exp(g, g, z + 1);
}

} // namespace

// ---- format ------------------------------------------------------------------------

QNumber IEEEFloat::format::bias() const {
  return to_q(bias_of(exponent_width));
}
// The raw all-ones exponent field, which infinities and NaNs carry; finite values stay below it.
QNumber IEEEFloat::format::max_exponent() const {
  Z r = pow2(exponent_width);
  mpz_sub_ui(r, r, 1);
  return to_q(r);
}
QNumber IEEEFloat::format::max_mantissa() const {
  Z r = pow2(mantissa_width);
  mpz_sub_ui(r, r, 1);
  return to_q(r);
}

// ---- construction ---------------------------------------------------------------------

IEEEFloat::IEEEFloat() : fmt_(0, 0), mode_(ROUND_NEAREST_EVEN), repr_(REPR_FLOAT32) {
  // Format (0, 0) stands for a value without a format, which to_str and to_float_str recognise by
  // e == 0. It is held as a plain word, so the destructor has no QNumber to destroy.
  v_.f64 = 0;
}

IEEEFloat::IEEEFloat(format f, Repr r, rounding_mode mode) : fmt_(f), mode_(mode), repr_(r) {
  v_.f64 = 0;
  // The storage in v_ is shared, and a QNumber lives there exactly while repr_ is REPR_PACKED.
  // Whoever changes repr_ must construct or destroy that object in the same step.
  if (r == REPR_PACKED) new (v_.packed) QNumber(0);
}

IEEEFloat::IEEEFloat(format f, rounding_mode mode) : IEEEFloat(f, get_best_repr(f), mode) {}

IEEEFloat::IEEEFloat(const IEEEFloat& o) : fmt_(o.fmt_), mode_(o.mode_), repr_(o.repr_) {
  v_.f64 = 0;
  if (repr_ == REPR_PACKED)
    new (v_.packed) QNumber(o.pk());
  else
    v_ = o.v_;
}

IEEEFloat& IEEEFloat::operator=(const IEEEFloat& o) {
  if (this == &o) return *this;
  // With a live QNumber on both sides a plain assignment is enough; otherwise one has to be
  // created or destroyed.
  if (repr_ == REPR_PACKED && o.repr_ == REPR_PACKED) {
    pk() = o.pk();
    fmt_ = o.fmt_;
    mode_ = o.mode_;
    return *this;
  }
  // The source's number is copied while this value is still whole. release() must run before repr_
  // changes, since it reads repr_ to learn whether there is a QNumber to destroy.
  QNumber copy = o.repr_ == REPR_PACKED ? o.pk() : QNumber(0);
  release();
  fmt_ = o.fmt_;
  mode_ = o.mode_;
  repr_ = o.repr_;
  if (repr_ == REPR_PACKED)
    new (v_.packed) QNumber(std::move(copy));
  else
    v_ = o.v_;
  return *this;
}

IEEEFloat::~IEEEFloat() {
  release();
}

// Leaves repr_ as it was, so after a packed value is released the caller must set repr_ or
// construct a new QNumber before anything else uses the object; a second release() would destroy
// the number twice.
void IEEEFloat::release() {
  if (repr_ == REPR_PACKED) {
    pk().~QNumber();
    v_.f64 = 0;
  }
}

IEEEFloat::Repr IEEEFloat::get_best_repr(format f) {
  if (f == format(8, 23)) return REPR_FLOAT32;
  if (f == format(11, 52)) return REPR_FLOAT64;
  return REPR_PACKED;
}

// Only the step from packed to a machine word does anything; other requests return with the value
// unchanged. The caller picks r to match the format, as get_best_repr does.
void IEEEFloat::self_specialize_repr(Repr r) {
  if (r == repr_) return;
  if (repr_ != REPR_PACKED) return;
  if (r == REPR_PACKED) return;
  const Z bits = from_q(pk());
  Z low;
  mpz_fdiv_r_2exp(low, bits, r == REPR_FLOAT32 ? 32 : 64);
  // The word is read out before the QNumber is destroyed, because both occupy the same storage.
  const std::uint64_t word = mpz_get_ui(low);
  pk().~QNumber();
  if (r == REPR_FLOAT32)
    v_.f32 = static_cast<std::uint32_t>(word);
  else
    v_.f64 = word;
  repr_ = r;
}

// Translates the mode into the numbering the swflt routines take. An unknown mode gives -1 here,
// whereas on the packed path rounds_up throws once a result needs rounding.
int IEEEFloat::sw_code() const {
  switch (mode_) {
  case ROUND_NEAREST_EVEN:
    return 0;
  case ROUND_ZERO:
    return 3;
  case ROUND_PLUS_INF:
    return 2;
  case ROUND_MINUS_INF:
    return 1;
  default:
    return -1;
  }
}

// ---- sign, classes, special values ---------------------------------------------------

namespace {
Unpacked unpack_value(const IEEEFloat& v) {
  const IEEEFloat::format f = v.get_format();
  return unpack(f.exponent_width, f.mantissa_width, from_q(v.get_bits()));
}
} // namespace

bool IEEEFloat::get_sign() const {
  switch (repr_) {
  case REPR_FLOAT32:
    return swflt::float32_sign(v_.f32) != 0;
  case REPR_FLOAT64:
    return swflt::float64_sign(v_.f64) != 0;
  default: {
    const unsigned long w = fmt_.exponent_width + fmt_.mantissa_width;
    const QNumber& q = pk();
    // Below 62 the whole pattern, sign bit included, fits a non-negative long, so the bit can be
    // read without building a GMP integer. The denominator test makes sure that small_num is the
    // pattern itself.
    if (w < 62 && q.is_small() && q.small_den() == 1) return ((q.small_num() >> w) & 1) != 0;
    return mpz_tstbit(from_q(q), w) != 0;
  }
  }
}

// Changes the sign bit alone and does not look at the class of the value; self_neg filters out NaN
// before it calls this.
void IEEEFloat::set_sign(bool negative) {
  switch (repr_) {
  case REPR_FLOAT32:
    v_.f32 = swflt::float32_set_sign(v_.f32, negative);
    break;
  case REPR_FLOAT64:
    v_.f64 = swflt::float64_set_sign(v_.f64, negative);
    break;
  default: {
    const unsigned long w = fmt_.exponent_width + fmt_.mantissa_width;
    if (w < 62 && pk().is_small() && pk().small_den() == 1) {
      const long v = pk().small_num();
      pk() = QNumber(negative ? (v | (1l << w)) : (v & ~(1l << w)));
      break;
    }
    Z bits = from_q(pk());
    if (negative)
      mpz_setbit(bits, fmt_.exponent_width + fmt_.mantissa_width);
    else
      mpz_clrbit(bits, fmt_.exponent_width + fmt_.mantissa_width);
    pk() = to_q(bits);
  }
  }
}

void IEEEFloat::self_neg() {
  // NaN has a single pattern, with its sign set; flipping it would create a second one.
  if (is_nan()) return;
  set_sign(!get_sign());
}

namespace {

// The classes of a packed pattern of a format below 62 bits, by integer
// arithmetic; false when the pattern is not held as a small integer.
struct SmallClass {
  bool inf, nan, zero;
};
bool small_class(const QNumber& bits, const IEEEFloat::format f, SmallClass& c) {
  if (f.exponent_width + f.mantissa_width >= 62 || !bits.is_small() || bits.small_den() != 1)
    return false;
  const long v = bits.small_num();
  // Without the sign, patterns order the classes: zero is 0, infinity is all ones over an empty
  // fraction, and anything larger is a NaN. For e = 3, m = 4 infinity is 112, so 111 is still
  // finite and 113 is NaN.
  const long mag = v & ((1l << (f.exponent_width + f.mantissa_width)) - 1);
  const long inf = ((1l << f.exponent_width) - 1) << f.mantissa_width;
  c.inf = mag == inf;
  c.nan = mag > inf;
  c.zero = mag == 0;
  return true;
}

} // namespace

bool IEEEFloat::is_inf() const {
  if (repr_ == REPR_FLOAT32) return swflt::float32_is_inf(v_.f32) != 0;
  if (repr_ == REPR_FLOAT64) return swflt::float64_is_inf(v_.f64) != 0;
  if (SmallClass c; small_class(pk(), fmt_, c)) return c.inf;
  return unpack_value(*this).inf;
}
bool IEEEFloat::is_nan() const {
  if (repr_ == REPR_FLOAT32) return swflt::float32_is_nan(v_.f32) != 0;
  if (repr_ == REPR_FLOAT64) return swflt::float64_is_nan(v_.f64) != 0;
  if (SmallClass c; small_class(pk(), fmt_, c)) return c.nan;
  return unpack_value(*this).nan;
}
bool IEEEFloat::is_zero() const {
  if (repr_ == REPR_FLOAT32) return swflt::float32_is_zero(v_.f32) != 0;
  if (repr_ == REPR_FLOAT64) return swflt::float64_is_zero(v_.f64) != 0;
  if (SmallClass c; small_class(pk(), fmt_, c)) return c.zero;
  return unpack_value(*this).zero;
}
bool IEEEFloat::is_subnormal() const {
  if (repr_ == REPR_FLOAT32) return swflt::float32_is_subnormal(v_.f32) != 0;
  if (repr_ == REPR_FLOAT64) return swflt::float64_is_subnormal(v_.f64) != 0;
  const Unpacked u = unpack_value(*this);
  return sgn(u.E) == 0 && !u.zero;
}
bool IEEEFloat::is_normal() const {
  return !is_inf() && !is_nan() && !is_zero() && !is_subnormal();
}

// The narrow branch computes sign, all-ones exponent and fraction 1 in a long; w < 62 keeps the
// shifts in range.
void IEEEFloat::self_nan() {
  if (repr_ == REPR_FLOAT32)
    v_.f32 = swflt::float32_make_nan();
  else if (repr_ == REPR_FLOAT64)
    v_.f64 = swflt::float64_make_nan();
  else if (const unsigned long w = fmt_.exponent_width + fmt_.mantissa_width; w < 62)
    pk() = QNumber((1l << w) | (((1l << fmt_.exponent_width) - 1) << fmt_.mantissa_width) | 1);
  else
    pk() = to_q(nan_bits(fmt_.exponent_width, fmt_.mantissa_width));
}
void IEEEFloat::self_inf(bool negative) {
  if (repr_ == REPR_FLOAT32)
    v_.f32 = swflt::float32_set_sign(swflt::float32_make_inf(), negative);
  else if (repr_ == REPR_FLOAT64)
    v_.f64 = swflt::float64_set_sign(swflt::float64_make_inf(), negative);
  else if (const unsigned long w = fmt_.exponent_width + fmt_.mantissa_width; w < 62)
    pk() = QNumber((negative ? 1l << w : 0) |
                   (((1l << fmt_.exponent_width) - 1) << fmt_.mantissa_width));
  else
    pk() = to_q(inf_bits(fmt_.exponent_width, fmt_.mantissa_width, negative));
}
void IEEEFloat::self_zero(bool negative) {
  if (repr_ == REPR_FLOAT32)
    v_.f32 = negative ? 0x80000000u : 0;
  else if (repr_ == REPR_FLOAT64)
    v_.f64 = negative ? 0x8000000000000000ULL : 0;
  else if (const unsigned long w = fmt_.exponent_width + fmt_.mantissa_width; w < 62)
    pk() = QNumber(negative ? 1l << w : 0);
  else
    pk() = to_q(zero_bits(fmt_.exponent_width, fmt_.mantissa_width, negative));
}

// ---- bits and numbers ---------------------------------------------------------------------

IEEEFloat IEEEFloat::from_bits(const QNumber& bits, format f) {
  // Starts out packed for every format so that the NaN check works on the raw bits; the value
  // moves into a machine word only at the end.
  IEEEFloat v(f, REPR_PACKED, ROUND_NEAREST_EVEN);
  v.pk() = bits;
  const Unpacked u = unpack(f.exponent_width, f.mantissa_width, from_q(bits));
  // Any NaN payload is replaced by the format's one NaN pattern.
  if (u.nan) v.pk() = to_q(nan_bits(f.exponent_width, f.mantissa_width));
  v.self_specialize_repr(get_best_repr(f));
  return v;
}

QNumber IEEEFloat::get_bits() const {
  switch (repr_) {
  case REPR_FLOAT32:
    return QNumber(static_cast<long>(v_.f32));
  case REPR_FLOAT64: {
    // A set sign bit puts the word above LONG_MAX, so it goes through mpz_set_ui, which reads it
    // as unsigned. The 32-bit word above fits a long as it is.
    Z z;
    mpz_set_ui(z, v_.f64);
    return to_q(z);
  }
  default:
    return pk();
  }
}

IEEEFloat IEEEFloat::largest_finite(unsigned long e, unsigned long m) {
  // All bits below the sign, less the lowest exponent bit: 127 - 16 = 111 for e = 3, m = 4, which
  // is one below infinity.
  Z bits = pow2(e + m);
  mpz_sub_ui(bits, bits, 1);
  mpz_sub(bits, bits, pow2(m));
  return from_bits(to_q(bits), format(e, m));
}

IEEEFloat IEEEFloat::largest_subnormal(unsigned long e, unsigned long m) {
  // Fraction all ones under exponent field 0. Adding 1 to this pattern gives 2^m, the smallest
  // normal.
  Z bits = pow2(m);
  mpz_sub_ui(bits, bits, 1);
  return from_bits(to_q(bits), format(e, m));
}

IEEEFloat IEEEFloat::smallest_normal(unsigned long e, unsigned long m) {
  return from_bits(to_q(pow2(m)), format(e, m));
}

void IEEEFloat::set_format(format f) {
  if (f == fmt_) return;
  if (f == format(11, 52) && repr_ == REPR_FLOAT32) {
    // Widening is exact, so no rounding mode is passed. A NaN is then replaced by the target
    // format's own pattern, as in the narrowing case below.
    v_.f64 = swflt::float32_to_float64(v_.f32);
    reset_flags();
    if (swflt::float64_is_nan(v_.f64)) v_.f64 = swflt::float64_make_nan();
    fmt_ = f;
    repr_ = REPR_FLOAT64;
    return;
  }
  if (f == format(8, 23) && repr_ == REPR_FLOAT64) {
    v_.f32 = swflt::float64_to_float32(v_.f64, sw_code());
    reset_flags();
    if (swflt::float32_is_nan(v_.f32)) v_.f32 = swflt::float32_make_nan();
    fmt_ = f;
    repr_ = REPR_FLOAT32;
    return;
  }
  const unsigned long e = fmt_.exponent_width, m = fmt_.mantissa_width;
  const Unpacked u = unpack(e, m, from_q(get_bits()));
  Z bits;
  if (u.nan) {
    bits = nan_bits(f.exponent_width, f.mantissa_width);
  } else if (u.inf) {
    bits = inf_bits(f.exponent_width, f.mantissa_width, u.s);
  } else {
    Z x, g;
    add_hidden_bit(e, m, u, x, g);
    // round_and_pack reads g against the new fraction width, so x moves by the difference: 6 as g
    // = 24, x = 2 at m = 4 becomes x = 0 at m = 2, and 24 * 2^(0 - 2) is still 6.
    mpz_sub_ui(x, x, m);
    mpz_add_ui(x, x, f.mantissa_width);
    bits = round_and_pack(f.exponent_width, f.mantissa_width, mode_, u.s, x, g);
    if (u.s) mpz_setbit(bits, f.exponent_width + f.mantissa_width);
  }
  // The new bits are complete before the old value goes. The result is first built packed,
  // whatever the value was held as, and then moved into a word if the format has one.
  release();
  fmt_ = f;
  repr_ = REPR_PACKED;
  new (v_.packed) QNumber(to_q(bits));
  self_specialize_repr(get_best_repr(f));
}

QNumber IEEEFloat::to_number() const {
  const unsigned long m = fmt_.mantissa_width;
  const Unpacked u = unpack_value(*this);
  if (u.zero) return QNumber(0);
  if (u.nan) throw error("can't convert NaN to a Number");
  if (u.inf) throw error("can't convert infinity to a Number");
  Z x, g;
  add_hidden_bit(fmt_.exponent_width, m, u, x, g);
  // The value is g * 2^(x - m). A negative power becomes the denominator: 24 * 2^-2 is handed over
  // as 24 / 4. Both zeros have already returned 0.
  mpz_sub_ui(x, x, m);
  if (!fits_long(x)) precision_limit();
  const long k = mpz_get_si(x);
  if (u.s) mpz_neg(g, g);
  if (k >= 0) {
    mpz_mul_2exp(g, g, static_cast<unsigned long>(k));
    return to_q(g);
  }
  return QNumber(g, pow2(static_cast<unsigned long>(-k)));
}

// ---- arithmetic ------------------------------------------------------------------------

namespace {

// The enumerators index the routine tables in apply_binary, so their order must match those
// tables.
enum class Op { add, sub, mul, div };

// The packed bits of a op b (same format, a's mode).
Z packed_op(const IEEEFloat& a, const IEEEFloat& b, Op op) {
  const unsigned long e = a.get_format().exponent_width, m = a.get_format().mantissa_width;
  const unsigned mode = a.get_rounding_mode();
  Z abits = from_q(a.get_bits()), bbits = from_q(b.get_bits());
  Unpacked ua = unpack(e, m, abits), ub = unpack(e, m, bbits);
  // A NaN operand is passed on as it stands, the left one first.
  if (ua.nan) return abits;
  if (ub.nan) return bbits;
  const bool sx = ua.s != ub.s;
  Z xa, ga, xb, gb;
  if (op == Op::add || op == Op::sub) {
    // Subtraction is addition with b's sign flipped. The flip touches ub alone, not bbits, which
    // is why an infinite b is rebuilt from ub.s below. Infinities of unlike sign after the flip
    // cancel to NaN.
    if (op == Op::sub) ub.s = !ub.s;
    if (ua.inf && ub.inf) return ua.s != ub.s ? nan_bits(e, m) : abits;
    if (ua.inf) return abits;
    if (ub.inf) return inf_bits(e, m, ub.s);
    if (ua.zero && ub.zero) {
      if (ua.s == ub.s) return abits;
      // Zeros of opposite sign sum to +0, or to -0 when rounding to minus infinity.
      return zero_bits(e, m, mode == IEEEFloat::ROUND_MINUS_INF);
    }
    add_hidden_bit(e, m, ua, xa, ga);
    add_hidden_bit(e, m, ub, xb, gb);
    Z x, d;
    // The operand with the larger exponent is shifted left to the smaller one, which loses no
    // bits. At e = 3, m = 4, 6 + 0.5 has (x, g) = (2, 24) and (-1, 16): 24 becomes 192, the sum is
    // 208 at x = -1, and 208 * 2^-5 = 6.5. The shift grows with the exponent gap, so wide
    // exponents can need very large integers.
    const int c = mpz_cmp(xa, xb);
    if (c < 0) {
      mpz_sub(d, xb, xa);
      if (!fits_long(d)) precision_limit();
      mpz_mul_2exp(gb, gb, mpz_get_ui(d));
      x = xa;
    } else if (c > 0) {
      mpz_sub(d, xa, xb);
      if (!fits_long(d)) precision_limit();
      mpz_mul_2exp(ga, ga, mpz_get_ui(d));
      x = xb;
    } else {
      x = xa;
    }
    if (ua.s) mpz_neg(ga, ga);
    if (ub.s) mpz_neg(gb, gb);
    Z g;
    mpz_add(g, ga, gb);
    bool s = ua.s;
    if (sgn(g) != 0) {
      s = sgn(g) < 0;
      mpz_abs(g, g);
    }
    Z r = round_and_pack(e, m, mode, s, x, g);
    // Reached with zero bits when the operands cancel: a non-zero sum is a multiple of the
    // smallest subnormal and cannot round to zero. The sign then follows the mode and not the
    // operands.
    if (bits_zero(e, m, r)) return zero_bits(e, m, mode == IEEEFloat::ROUND_MINUS_INF);
    return r;
  }
  if (op == Op::mul) {
    if (!ua.inf && !ub.inf) {
      if (ua.zero || ub.zero) return zero_bits(e, m, sx);
      add_hidden_bit(e, m, ua, xa, ga);
      add_hidden_bit(e, m, ub, xb, gb);
      Z x, g;
      mpz_add(x, xa, xb);
      // The product of the scales is 2^(xa + xb - 2m), so one m is taken off to return to the form
      // g * 2^(x - m).
      mpz_sub_ui(x, x, m);
      mpz_mul(g, ga, gb);
      return round_and_pack(e, m, mode, sx, x, g);
    }
    // At least one operand is infinite here, and zero times infinity is NaN.
    if (ua.zero || ub.zero) return nan_bits(e, m);
    return inf_bits(e, m, sx);
  }
  // division
  if ((ua.zero && ub.zero) || (ua.inf && ub.inf)) return nan_bits(e, m);
  // The indeterminate pairs are gone, so the order of these two tests cannot matter. Past them
  // both operands are finite and non-zero, as normalise and the division need.
  if (ub.inf || ua.zero) return zero_bits(e, m, sx);
  if (ub.zero || ua.inf) return inf_bits(e, m, sx);
  add_hidden_bit(e, m, ua, xa, ga);
  add_hidden_bit(e, m, ub, xb, gb);
  // With both significands at m + 1 bits, the shifted quotient has at least 2m + 3 bits, even for
  // subnormal operands.
  normalise(m, xa, ga);
  normalise(m, xb, gb);
  // Enough quotient bits that the round bit is a true quotient bit, plus a
  // sticky bit for a non-zero remainder.
  const unsigned long shift = 2 * m + 3;
  Z x, q, r;
  mpz_sub(x, xa, xb);
  mpz_add_ui(x, x, m);
  mpz_sub_ui(x, x, shift);
  mpz_mul_2exp(ga, ga, shift);
  mpz_fdiv_qr(q, r, ga, gb);
  // The appended 1 marks that the exact quotient lies strictly above q. For 1 / 3 at m = 4, 16 *
  // 2^11 / 24 is 1365 with remainder 8, so q becomes 2731 and x drops from -8 to -9. The extra bit
  // falls below the round bit, so it serves only as a sticky bit.
  if (sgn(r) != 0) {
    mpz_sub_ui(x, x, 1);
    mpz_mul_2exp(q, q, 1);
    mpz_add_ui(q, q, 1);
  }
  return round_and_pack(e, m, mode, sx, x, q);
}

// Packed formats narrow enough for machine doubles (exponent width 2..8,
// significand of at most 24 bits with the hidden one): every value, sum,
// product and quotient of two of them is a normal double or zero, so the
// double result rounded to nearest, with the sign of its exact error (from
// an exact error term), decides the rounding to the format in every mode:
// every point of the format and every midpoint between two neighbours is
// a double, so none lies strictly between the exact result and its nearest
// double.
bool fits_double(const IEEEFloat::format& f) {
  return f.exponent_width >= 2 && f.exponent_width <= 8 && f.mantissa_width >= 1 &&
         f.mantissa_width <= 23;
}

// The machine counterpart of unpack with add_hidden_bit: 88 at e = 3, m = 4 becomes ldexp(24, -2)
// = 6. The conversion is exact for fits_double formats.
double bits_to_double(std::uint64_t bits, unsigned long e, unsigned long m) {
  const std::uint64_t frac = bits & ((std::uint64_t(1) << m) - 1);
  const std::uint64_t ex = (bits >> m) & ((std::uint64_t(1) << e) - 1);
  const bool neg = ((bits >> (e + m)) & 1) != 0;
  const long bias = (1l << (e - 1)) - 1;
  double v;
  if (ex == (std::uint64_t(1) << e) - 1)
    v = frac == 0 ? HUGE_VAL : std::nan("");
  else if (ex == 0)
    v = std::ldexp(static_cast<double>(frac), static_cast<int>(1 - bias - long(m)));
  else
    v = std::ldexp(static_cast<double>(frac | (std::uint64_t(1) << m)),
                   static_cast<int>(long(ex) - bias - long(m)));
  return neg ? -v : v;
}

// The bits of the format's rounding of the exact value hi + err, where hi
// is that value rounded to nearest double and dir the sign of err.
std::uint64_t round_double(double hi, int dir, unsigned long e, unsigned long m, unsigned mode) {
  const std::uint64_t sign = std::uint64_t(1) << (e + m);
  const std::uint64_t exp_ones = ((std::uint64_t(1) << e) - 1) << m;
  if (std::isnan(hi)) return sign | exp_ones | 1;
  const bool neg = std::signbit(hi);
  const std::uint64_t s = neg ? sign : 0;
  const double mag = std::fabs(hi);
  if (std::isinf(mag)) return s | exp_ones;
  if (mag == 0) return s;
  // From here on dir is relative to the magnitude: 1 means the exact value lies further from zero
  // than hi.
  if (neg) dir = -dir;
  const int bias = (1 << (e - 1)) - 1, emin = 1 - bias, emax = bias;
  const std::uint64_t max_finite = exp_ones - 1;
  std::uint64_t low; // the bits of the largest format value at or below mag
  int rel;           // against the midpoint above low: -1 below, 0 at, 1 above; 2: exactly low
  const int ex = std::ilogb(mag);
  // Beyond the largest exponent, the value is treated as just under the step above the largest
  // finite pattern. Rounding up then adds 1 to that pattern, which gives infinity.
  if (ex > emax) {
    low = max_finite;
    rel = 1;
  } else {
    // qe is the weight of the last fraction bit, fixed at its lowest for subnormals, and k is the
    // magnitude in those units. For 8.25 at e = 3, m = 4: qe = -1, k = 16.5, n = 16, and low = (6
    // << 4) + 16 - 16 = 96. The subtraction removes the hidden bit that n contains.
    const int qe = (ex < emin ? emin : ex) - static_cast<int>(m);
    const double k = std::ldexp(mag, -qe);
    const double kf = std::floor(k), frac = k - kf;
    const std::uint64_t n = static_cast<std::uint64_t>(kf);
    low = ex < emin ? n
                    : ((static_cast<std::uint64_t>(ex + bias) << m) + n - (std::uint64_t(1) << m));
    if (frac == 0) {
      if (dir == 0)
        rel = 2;
      else if (dir > 0)
        rel = -1;
      else {
        // hi lies on a format value but the exact result is slightly smaller, so the lower
        // neighbour becomes the base and the result sits near the top of that gap. low is at least
        // 1 here, since mag is a non-zero whole number of units.
        --low;
        rel = 1;
      }
    } else if (frac < 0.5) {
      rel = -1;
    } else if (frac > 0.5) {
      rel = 1;
    } else {
      // hi is on the midpoint, so the sign of its error decides the side; only a zero error is a
      // true tie.
      rel = dir;
    }
  }
  if (rel == 2) return s | low;
  // Neighbouring magnitudes have neighbouring patterns, so adding 1 also carries correctly into
  // the exponent or on to infinity.
  return s | (rounds_up(mode, neg, rel, (low & 1) != 0) ? low + 1 : low);
}

// a op b on the doubles of fits_double formats; false when the operands
// are not held as small integers.
bool small_packed_op(const IEEEFloat& a, const QNumber& qa, const QNumber& qb, Op op,
                     std::uint64_t& out) {
  if (!qa.is_small() || !qb.is_small() || qa.small_den() != 1 || qb.small_den() != 1) return false;
  const unsigned long e = a.get_format().exponent_width, m = a.get_format().mantissa_width;
  const unsigned mode = a.get_rounding_mode();
  const std::uint64_t ba = static_cast<std::uint64_t>(qa.small_num());
  const std::uint64_t bb = static_cast<std::uint64_t>(qb.small_num());
  const double x = bits_to_double(ba, e, m);
  double y = bits_to_double(bb, e, m);
  if (std::isnan(x) || std::isnan(y)) {
    out = round_double(std::nan(""), 0, e, m, mode);
    return true;
  }
  double hi = 0;
  int dir = 0;
  auto sign_of = [](double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
  switch (op) {
  case Op::sub:
    y = -y;
    [[fallthrough]];
  case Op::add:
    hi = x + y;
    if (hi == 0) {
      // An exact zero: the common sign of two zeros, else +0 (-0 rounding
      // downwards).
      const bool both_neg = std::signbit(x) && std::signbit(y);
      const bool mixed = std::signbit(x) != std::signbit(y);
      hi = (mixed ? mode == IEEEFloat::ROUND_MINUS_INF : both_neg) ? -0.0 : 0.0;
    } else if (!std::isinf(hi) && !std::isnan(hi)) {
      // bv is the part of y that reached hi; the two differences add up to the exact rounding
      // error. For x = 2^60 and y = 1, hi is 2^60, bv is 0 and the error is 1, so dir = 1. This
      // relies on round-to-nearest doubles and on the operations being done in the order written.
      const double bv = hi - x;
      dir = sign_of((x - (hi - bv)) + (y - bv));
    }
    break;
  case Op::mul:
    hi = x * y;
    // fma rounds once, so x * y - hi keeps the sign of the error that the plain product lost.
    if (std::isfinite(hi) && hi != 0) dir = sign_of(std::fma(x, y, -hi));
    break;
  case Op::div:
    hi = x / y;
    // fma yields the remainder x - hi * y. Dividing it by y gives the error of hi, so a negative y
    // reverses the sign.
    if (std::isfinite(hi) && hi != 0 && std::isfinite(y))
      dir = sign_of(std::fma(-hi, y, x)) * sign_of(y);
    break;
  }
  out = round_double(hi, dir, e, m, mode);
  return true;
}

} // namespace

IEEEFloat& IEEEFloat::apply_binary(const IEEEFloat& b, int op) {
  using swflt::float32;
  using swflt::float64;
  static float32 (*const ops32[])(float32, float32, int) = {swflt::float32_add, swflt::float32_sub,
                                                            swflt::float32_mul, swflt::float32_div};
  static float64 (*const ops64[])(float64, float64, int) = {swflt::float64_add, swflt::float64_sub,
                                                            swflt::float64_mul, swflt::float64_div};
  // b is read through this value's representation, so both operands must have the same format.
  if (repr_ == REPR_FLOAT32) {
    v_.f32 = ops32[op](v_.f32, b.v_.f32, sw_code());
  } else if (repr_ == REPR_FLOAT64) {
    v_.f64 = ops64[op](v_.f64, b.v_.f64, sw_code());
  } else {
    std::uint64_t bits = 0;
    if (fits_double(fmt_) && b.repr_ == REPR_PACKED &&
        small_packed_op(*this, pk(), b.pk(), static_cast<Op>(op), bits))
      pk() = QNumber(static_cast<long>(bits));
    else
      pk() = to_q(packed_op(*this, b, static_cast<Op>(op)));
    // No swflt routine ran on this path, so there are no flags to reset.
    return *this;
  }
  reset_flags();
  // A NaN from the routines is replaced by the pattern self_nan sets, which keeps NaN to one
  // representation.
  if (is_nan()) self_nan();
  return *this;
}

IEEEFloat& IEEEFloat::operator+=(const IEEEFloat& b) {
  return apply_binary(b, static_cast<int>(Op::add));
}
IEEEFloat& IEEEFloat::operator-=(const IEEEFloat& b) {
  return apply_binary(b, static_cast<int>(Op::sub));
}
IEEEFloat& IEEEFloat::operator*=(const IEEEFloat& b) {
  return apply_binary(b, static_cast<int>(Op::mul));
}
IEEEFloat& IEEEFloat::operator/=(const IEEEFloat& b) {
  return apply_binary(b, static_cast<int>(Op::div));
}

IEEEFloat& IEEEFloat::sqrt() {
  if (repr_ == REPR_FLOAT32) {
    v_.f32 = swflt::float32_sqrt(v_.f32, sw_code());
  } else if (repr_ == REPR_FLOAT64) {
    v_.f64 = swflt::float64_sqrt(v_.f64, sw_code());
  } else {
    const unsigned long e = fmt_.exponent_width, m = fmt_.mantissa_width;
    const Unpacked u = unpack_value(*this);
    // Both zeros are their own roots, so -0 stays -0. The sign test below comes before the
    // infinity test, which makes the root of minus infinity NaN.
    if (u.nan || u.zero) return *this;
    if (u.s) {
      self_nan();
      return *this;
    }
    if (u.inf) return *this;
    Z x, g;
    add_hidden_bit(e, m, u, x, g);
    normalise(m, x, g);
    // The exponent must be even to be halved, so an odd one lends a factor of two to g; the
    // flooring shift is right for negative exponents as well.
    if (odd(x)) mpz_mul_2exp(g, g, 1);
    mpz_fdiv_q_2exp(x, x, 1); // floor(x / 2)
    // Y = floor(sqrt(g * 2^(m+4))), m + 3 bits; R = 0 exactly when exact.
    Z Y, R;
    mpz_mul_2exp(g, g, m + 4);
    mpz_sqrtrem(Y, R, g);
    // Y carries an extra factor of 2^2 from the m + 4 shift. For 4 at m = 4: g = 16, x halves to
    // 1, the root of 16 * 256 is 64, and 64 * 2^(-1 - 4) = 2. An inexact root gets a sticky bit,
    // as the quotient does in packed_op.
    mpz_sub_ui(x, x, 2);
    if (sgn(R) != 0) {
      mpz_sub_ui(x, x, 1);
      mpz_mul_2exp(Y, Y, 1);
      mpz_add_ui(Y, Y, 1);
    }
    pk() = to_q(round_and_pack(e, m, mode_, false, x, Y));
    return *this;
  }
  reset_flags();
  if (is_nan()) self_nan();
  return *this;
}

IEEEFloat& IEEEFloat::next_representable(bool up) {
  if (is_nan()) return *this;
  const bool s = get_sign();
  // Both zeros count as one point: the step leads to the smallest subnormal, with the sign of the
  // direction.
  if (is_zero()) {
    if (repr_ == REPR_FLOAT32)
      v_.f32 = 1;
    else if (repr_ == REPR_FLOAT64)
      v_.f64 = 1;
    else
      pk() = QNumber(1);
    set_sign(!up);
    return *this;
  }
  if (is_inf()) {
    // Stepping outwards from an infinity stays there; stepping inwards leads to the largest finite
    // value of the same sign.
    if (up != s) return *this;
    // The assignment also copies the mode of a freshly built value, so this value's own mode is
    // saved and put back.
    const unsigned mode = mode_;
    *this = largest_finite(fmt_.exponent_width, fmt_.mantissa_width);
    mode_ = mode;
    set_sign(s);
    return *this;
  }
  // Patterns grow with the magnitude, so a step away from zero adds 1 and a step towards it
  // subtracts 1. The largest finite value moves on to infinity, and the smallest negative
  // subnormal moves up to -0.
  const bool away = up != s;
  if (repr_ == REPR_FLOAT32)
    v_.f32 = away ? v_.f32 + 1 : v_.f32 - 1;
  else if (repr_ == REPR_FLOAT64)
    v_.f64 = away ? v_.f64 + 1 : v_.f64 - 1;
  else
    pk() += QNumber(away ? 1 : -1);
  return *this;
}

IEEEFloat& IEEEFloat::packed_next(bool up) {
  const bool s = get_sign();
  // Unlike next_representable, this steps through -0 and +0 as two separate neighbours: down from
  // +0 gives -0, and up from -0 gives +0.
  if (is_zero() && !is_nan()) {
    if (!s && !up) {
      set_sign(true);
      return *this;
    }
    if (s && up) {
      set_sign(false);
      return *this;
    }
  }
  const bool down = up == s;
  if (repr_ == REPR_FLOAT32)
    v_.f32 = down ? v_.f32 - 1 : v_.f32 + 1;
  else if (repr_ == REPR_FLOAT64)
    v_.f64 = down ? v_.f64 - 1 : v_.f64 + 1;
  else
    pk() += QNumber(down ? -1 : 1);
  return *this;
}

// ---- integers, comparisons -------------------------------------------------------------------

QNumber IEEEFloat::to_integer(unsigned long w) const {
  if (is_zero() || is_nan() || is_inf()) return QNumber(0);
  const QNumber q = to_number();
  // The magnitude is split into whole part and remainder, and the sign returns at the end. Hence
  // rounding to plus infinity increases the magnitude only for positive values.
  const QNumber n = QNumber::abs(QNumber::num(q)), d = QNumber::den(q);
  QNumber i, r;
  QNumber::floor_divmod(n, d, i, r);
  const bool negative = q.sign() < 0;
  if (!r.is_zero()) {
    bool inc = false;
    switch (mode_) {
    case ROUND_NEAREST_EVEN: {
      // Comparing r with d - r avoids halving d. For 5 / 2 both are 1 and the whole part 2 is
      // even, so it stays; for 7 / 2 the odd 3 becomes 4.
      const QNumber rest = d - r;
      QNumber half_q, parity;
      QNumber::floor_divmod(i, QNumber(2), half_q, parity);
      inc = rest < r || (rest == r && !parity.is_zero());
      break;
    }
    case ROUND_PLUS_INF:
      inc = !negative;
      break;
    case ROUND_MINUS_INF:
      inc = negative;
      break;
    default:
      break;
    }
    if (inc) i += 1;
  }
  // w == 0 asks for the full integer, as round() does; otherwise the magnitude is truncated before
  // the sign is applied.
  if (w > 0) QNumber::truncate_to_bits(i, w);
  return negative ? -i : i;
}

IEEEFloat round(const IEEEFloat& x) {
  if (x.is_zero() || x.is_nan() || x.is_inf()) return x;
  IEEEFloat r = IEEEFloat::from_number(x.to_integer(0), x.get_format(), x.get_rounding_mode());
  // An integer zero has no sign, so the operand's is restored: -0.25 rounded to nearest gives -0.
  if (r.is_zero()) r.set_sign(x.get_sign());
  return r;
}

bool operator<(const IEEEFloat& a, const IEEEFloat& b) {
  bool r;
  if (a.repr_ == IEEEFloat::REPR_FLOAT32) {
    r = swflt::float32_lt(a.v_.f32, b.v_.f32) != 0;
  } else if (a.repr_ == IEEEFloat::REPR_FLOAT64) {
    r = swflt::float64_lt(a.v_.f64, b.v_.f64) != 0;
  } else {
    if (a.is_nan() || b.is_nan()) return false;
    const bool sa = a.get_sign(), sb = b.get_sign();
    // With unlike signs the negative operand is smaller, except that -0 and +0 are equal.
    if (sa != sb) return sa && !(a.is_zero() && b.is_zero());
    const int c = mpz_cmp(from_q(a.get_bits()), from_q(b.get_bits()));
    // With like signs the sign bits cancel and the patterns compare by magnitude, which reverses
    // the order for negative values.
    return sa ? c > 0 : c < 0;
  }
  reset_flags();
  return r;
}

bool operator<=(const IEEEFloat& a, const IEEEFloat& b) {
  bool r;
  if (a.repr_ == IEEEFloat::REPR_FLOAT32) {
    r = swflt::float32_le(a.v_.f32, b.v_.f32) != 0;
  } else if (a.repr_ == IEEEFloat::REPR_FLOAT64) {
    r = swflt::float64_le(a.v_.f64, b.v_.f64) != 0;
  } else {
    if (a.is_nan() || b.is_nan()) return false;
    const bool sa = a.get_sign(), sb = b.get_sign();
    if (sa != sb) return sa || (a.is_zero() && b.is_zero());
    const int c = mpz_cmp(from_q(a.get_bits()), from_q(b.get_bits()));
    return c == 0 || (sa ? c > 0 : c < 0);
  }
  reset_flags();
  return r;
}

bool operator==(const IEEEFloat& a, const IEEEFloat& b) {
  bool r;
  if (a.repr_ == IEEEFloat::REPR_FLOAT32) {
    r = swflt::float32_eq_signaling(a.v_.f32, b.v_.f32) != 0;
  } else if (a.repr_ == IEEEFloat::REPR_FLOAT64) {
    r = swflt::float64_eq_signaling(a.v_.f64, b.v_.f64) != 0;
  } else {
    if (a.is_nan() || b.is_nan()) return false;
    // Apart from zero, equal values of one format have equal patterns, so comparing bits is
    // enough.
    return a.get_bits() == b.get_bits() || (a.is_zero() && b.is_zero());
  }
  reset_flags();
  return r;
}

// Returns -2 when none of the comparisons holds, which is the case when either operand is NaN.
int ieee_cmp(const IEEEFloat& a, const IEEEFloat& b) {
  if (a < b) return -1;
  if (b < a) return 1;
  if (a == b) return 0;
  return -2;
}

// ---- text -------------------------------------------------------------------------------

std::string IEEEFloat::to_str() const {
  const unsigned long e = fmt_.exponent_width, m = fmt_.mantissa_width;
  std::string text = "[";
  text += std::to_string(e);
  text += ':';
  text += std::to_string(m);
  text += ']';
  if (e == 0) return text + "+0{0}";
  if (is_nan())
    text += "NaN";
  else if (is_inf())
    text += get_sign() ? "-Inf" : "+Inf";
  else
    text += to_float_str();
  text += "{";
  const Z bits = from_q(get_bits());
  // Writes the bits from the sign down, with a separator after the sign and after the exponent: 88
  // at e = 3, m = 4 reads 0_101_1000.
  for (unsigned long i = e + m + 1; i-- > 0;) {
    text += mpz_tstbit(bits, i) != 0 ? '1' : '0';
    if (i == e + m || (i == m && m > 0)) text += '_';
  }
  return text + "}";
}

std::string IEEEFloat::to_float_str() const {
  const unsigned long e = fmt_.exponent_width, m = fmt_.mantissa_width;
  if (e == 0) return "0";
  const Unpacked u = unpack_value(*this);
  if (u.nan) throw error("can't convert NaN to float str");
  if (u.zero) return u.s ? "-0" : "0";
  if (u.inf) throw error("can't convert Infinity to float str");
  Z x, g;
  add_hidden_bit(e, m, u, x, g);
  mpz_sub_ui(x, x, m);
  if (!fits_long(x)) precision_limit();
  const long k = mpz_get_si(x);
  const QNumber ulp = k >= 0 ? to_q(pow2(static_cast<unsigned long>(k)))
                             : QNumber::inv(to_q(pow2(static_cast<unsigned long>(-k))));
  const QNumber v = to_q(g) * ulp;
  const QNumber high = v + ulp;
  // At a power of two the lower neighbour belongs to a finer range and is only half an ulp away.
  // With exponent field 1 the neighbour is a subnormal of the same spacing, so the gap stays
  // whole.
  const bool closer_below = sgn(u.F) == 0 && mpz_cmp_ui(static_cast<mpz_srcptr>(u.E), 1) > 0;
  const QNumber low = closer_below ? v - ulp / 2 : v - ulp;
  // L and H are the midpoints to the two neighbours; a decimal strictly between them is nearest to
  // v. For 6 at m = 4 the ulp is 1/4, so L = 5.875 and H = 6.125.
  const QNumber L = (low + v) / 2, H = (high + v) / 2;

  QNumber P(1);
  long int_digits = 0;
  // P becomes the smallest power of ten, from 1 up, that is not below H. So v / P is below 1, and
  // int_digits counts the digits before the point, 0 when H <= 1.
  while (P < H) {
    P *= QNumber(10);
    ++int_digits;
  }
  QNumber f = v / P, D(10), prefix(0);
  std::vector<int> digits;
  bool round_up = false;
  for (;;) {
    const QNumber t = f * 10;
    long dv = 0; // the digit, floor(t), with 0 <= t < 10
    while (QNumber(dv + 1) <= t)
      ++dv;
    f = t - QNumber(dv);
    digits.push_back(static_cast<int>(dv));
    // T is the value of the digits so far and Up the same with the last digit one higher, so T <=
    // v < Up. For 6, the first digit gives T = 6 and Up = 7; only T lies inside the interval, and
    // the text is "6".
    const QNumber T = prefix + (dv / D) * P;
    const QNumber Up = prefix + ((dv + 1) / D) * P;
    prefix = T;
    const bool low_ok = L < T, high_ok = Up < H;
    if (low_ok && !high_ok) break;
    if (!low_ok && high_ok) {
      round_up = true;
      break;
    }
    // When both candidates fit, the closer one wins and a tie keeps the truncated digits. When
    // neither fits, another digit is produced.
    if (low_ok && high_ok) {
      round_up = Up - v < v - T;
      break;
    }
    D *= QNumber(10);
  }
  if (round_up) {
    size_t i = digits.size();
    for (;;) {
      if (i == 0) {
        digits.insert(digits.begin(), 1);
        ++int_digits;
        break;
      }
      --i;
      // Nines turn to zero and pass the carry on. If all digits were nines, a leading 1 is added
      // and the integer part grows by one place: 99 becomes 100.
      if (digits[i] == 9) {
        digits[i] = 0;
      } else {
        ++digits[i];
        break;
      }
    }
  }
  std::string text = u.s ? "-" : "";
  const auto n = static_cast<size_t>(int_digits);
  // Integer places beyond the digits produced are filled with zeros, so the digit 1 with
  // int_digits = 3 prints 100.
  for (size_t i = 0; i < n; ++i)
    text += i < digits.size() ? char('0' + digits[i]) : '0';
  if (digits.size() > n) {
    if (n == 0) text += '0';
    text += '.';
    for (size_t i = n; i < digits.size(); ++i)
      text += char('0' + digits[i]);
  }
  return text;
}

// ---- from a rational -------------------------------------------------------------------------

IEEEFloat IEEEFloat::from_number(const QNumber& q, format f, rounding_mode mode) {
  const unsigned long e = f.exponent_width, m = f.mantissa_width;
  Z n, d;
  q.get_mpz(n, d);
  Z bits;
  if (mpz_cmp_ui(static_cast<mpz_srcptr>(d), 1) == 0) {
    // With x = m the scale 2^(x - m) is 1, so n is its own significand; a negative n supplies the
    // sign, and 0 becomes +0.
    bits = round_and_pack(e, m, mode, false, Z(static_cast<long>(m)), n);
  } else {
    // Correctly rounded quotient: at least m + 3 quotient bits, and a sticky
    // bit below them for a non-zero remainder; one rounding.
    const bool negative = sgn(n) < 0;
    mpz_abs(n, n);
    // The lift makes the quotient at least m + 3 bits long. For 1 / 3 at m = 4 it is 4 + 3 + 2 - 1
    // = 8, and 256 / 3 gives 85, 7 bits, with remainder 1. x = 4 - 8 = -4 undoes the shift, as 85
    // * 2^-8 is about 0.332. A numerator that is already long enough is not shifted.
    const long lift = static_cast<long>(m + 3 + bitlen(d)) - static_cast<long>(bitlen(n));
    const unsigned long shift = lift > 0 ? static_cast<unsigned long>(lift) : 0;
    Z quot, rem;
    mpz_mul_2exp(n, n, shift);
    mpz_fdiv_qr(quot, rem, n, d);
    Z x(static_cast<long>(m));
    mpz_sub_ui(x, x, shift);
    bits = round_and_pack(e, m, mode, negative, x, quot, sgn(rem) != 0);
  }
  // The bits are already rounded, so moving them into a machine word changes nothing in the value;
  // the mode is kept for later operations.
  IEEEFloat v(f, REPR_PACKED, mode);
  v.pk() = to_q(bits);
  v.self_specialize_repr(get_best_repr(f));
  return v;
}

} // namespace qrx
