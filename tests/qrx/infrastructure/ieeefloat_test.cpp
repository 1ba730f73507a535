// Tests of floating-point values of any format: representations, bits and
// classes, format changes, conversion from rationals (correctly rounded in
// every mode), arithmetic on the packed path checked against the software
// binary32/binary64 path, integers, comparisons, stepping and text.
#include "qrx/infrastructure/IEEEFloat.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qrx::IEEEFloat;
using qrx::QNumber;
using F = IEEEFloat;
using Fmt = IEEEFloat::format;

// The order matters: the want arrays in FromNumberIsCorrectlyRounded are indexed by position in
// this table.
const F::rounding_mode kModes[4] = {F::ROUND_NEAREST_EVEN, F::ROUND_ZERO, F::ROUND_PLUS_INF,
                                    F::ROUND_MINUS_INF};

QNumber q(const std::string& text) {
  return QNumber::from_str(text);
}
// Powers below zero are inverses of the positive power, kept exact: pow2(-3) is 1/8.
QNumber pow2(long k) {
  QNumber r;
  qrx::BVNumber::pow2(static_cast<unsigned long>(k < 0 ? -k : k), r);
  return k < 0 ? QNumber::inv(r) : r;
}
F num(const QNumber& v, Fmt f, F::rounding_mode mode = F::ROUND_NEAREST_EVEN) {
  return F::from_number(v, f, mode);
}
// The bit pattern as a decimal number, which is why the expected hexadecimal constants pass
// through std::to_string.
std::string bits(const F& v) {
  return v.get_bits().to_str();
}

TEST(IEEEFloat, RepresentationsAndBits) {
  EXPECT_EQ(F::get_best_repr(Fmt(8, 23)), F::REPR_FLOAT32);
  EXPECT_EQ(F::get_best_repr(Fmt(11, 52)), F::REPR_FLOAT64);
  // Only the two exact machine layouts get a machine type. One more mantissa bit, as in (8, 24),
  // already needs the packed form; the hidden bit isn't counted in the width.
  for (const Fmt f : {Fmt(8, 24), Fmt(11, 53), Fmt(5, 10), Fmt(15, 112)})
    EXPECT_EQ(F::get_best_repr(f), F::REPR_PACKED);
  const F d;
  EXPECT_EQ(d.get_format(), Fmt(0, 0));
  EXPECT_EQ(d.get_repr(), F::REPR_FLOAT32);
  EXPECT_EQ(d.to_str(), "[0:0]+0{0}");
  EXPECT_EQ(d.to_float_str(), "0");

  const F nan = F::from_bits(QNumber(0x7FC00000L), Fmt(8, 23));
  EXPECT_TRUE(nan.is_nan());
  // NaN has a single pattern: whatever payload and sign come in, the bits read back as sign 1,
  // all-ones exponent and mantissa 1. Here 0x7FC00000 becomes 0xFF800001.
  EXPECT_EQ(bits(nan), std::to_string(0xFF800001L));
  EXPECT_TRUE(nan.get_sign());
  const F negzero = F::from_bits(QNumber(0x80000000L), Fmt(8, 23));
  EXPECT_TRUE(negzero.is_zero() && negzero.get_sign());
  // 2^63 doesn't fit in a signed long, so the sign bit of binary64 is built with pow2.
  const F negzero64 = F::from_bits(pow2(63), Fmt(11, 52));
  EXPECT_TRUE(negzero64.is_zero() && negzero64.get_sign());
  EXPECT_EQ(negzero64.get_bits(), pow2(63));

  for (const Fmt f : {Fmt(5, 10), Fmt(8, 23), Fmt(11, 52)}) {
    F v(f, F::ROUND_NEAREST_EVEN);
    v.self_zero(true);
    EXPECT_TRUE(v.is_zero() && v.get_sign());
    v.self_inf(true);
    EXPECT_TRUE(v.is_inf() && v.get_sign());
    v.self_nan();
    // Negation leaves NaN alone, otherwise its sign would flip and the single pattern would be
    // lost.
    v.self_neg();
    EXPECT_TRUE(v.is_nan() && v.get_sign());
  }
}

TEST(IEEEFloat, FormatChanges) {
  std::mt19937_64 rng(111);
  for (int i = 0; i < 2000; ++i) {
    // Any 32-bit pattern may come up, so zeros, infinities and denormals take part too.
    const long pattern = static_cast<long>(rng() & 0xFFFFFFFF);
    F v = F::from_bits(QNumber(pattern), Fmt(8, 23));
    // A NaN would come back with the canonical bits instead of its own pattern.
    if (v.is_nan()) continue;
    // Widening is exact, so narrowing again has nothing to round and must restore the pattern,
    // even for denormals that become normal in the wider format.
    v.set_format(Fmt(11, 52));
    v.set_format(Fmt(8, 23));
    EXPECT_EQ(v.get_bits(), QNumber(pattern));
    // Through a packed format too.
    v.set_format(Fmt(15, 112));
    v.set_format(Fmt(8, 23));
    EXPECT_EQ(v.get_bits(), QNumber(pattern));
  }
  F z(Fmt(5, 10), F::ROUND_NEAREST_EVEN);
  z.self_zero(true);
  for (const Fmt f : {Fmt(8, 23), Fmt(11, 52), Fmt(15, 112), Fmt(5, 10)}) {
    z.set_format(f);
    EXPECT_TRUE(z.is_zero() && z.get_sign());
  }
  const QNumber one_ulp = QNumber(1) + pow2(-52);
  for (F::rounding_mode mode : kModes) {
    // The mode given at construction stays with the value and governs the later narrowing. 2^-52
    // is far below half the binary32 step of 2^-23, so only rounding up leaves 1.
    F v = num(one_ulp, Fmt(11, 52), mode);
    v.set_format(Fmt(8, 23));
    EXPECT_EQ(v.to_number(), mode == F::ROUND_PLUS_INF ? QNumber(1) + pow2(-23) : QNumber(1));
  }
  // Pattern 1 is the smallest denormal: 2^-23 of the mantissa times the smallest exponent 2^-126
  // gives 2^-149.
  EXPECT_EQ(F::from_bits(QNumber(1), Fmt(8, 23)).to_number(), pow2(-149));
  EXPECT_EQ(F(Fmt(8, 23), F::ROUND_NEAREST_EVEN).to_number(), QNumber(0));
  try {
    F v(Fmt(5, 10), F::ROUND_NEAREST_EVEN);
    v.self_inf(false);
    v.to_number();
    ADD_FAILURE();
  } catch (const F::error& e) {
    EXPECT_EQ(e.get_message(), "can't convert infinity to a Number");
  }
}

TEST(IEEEFloat, FromNumberIsCorrectlyRounded) {
  // 0x3555 has exponent field 13, so scale 2^-2, and mantissa 341: 1365/1024/4 is about 0.33325.
  EXPECT_EQ(bits(num(QNumber(1) / QNumber(3), Fmt(5, 10))), std::to_string(0x3555));
  EXPECT_EQ(bits(num(q("1/10"), Fmt(8, 23))), std::to_string(0x3DCCCCCDL));
  struct Case {
    const char* value;
    long want[4]; // by mode: nearest-even, zero, +inf, -inf
  };
  // 16777217 is 2^24 + 1, halfway between neighbours 2 apart; the tie goes down to the even
  // pattern 0x4B800000. 16777219 is the next tie and goes up to the even 0x4B800002. For -1/3 the
  // two directed modes trade places, since the magnitude grows toward minus infinity.
  const Case cases[] = {
      {"1", {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}},
      {"1/3", {0x3EAAAAAB, 0x3EAAAAAA, 0x3EAAAAAB, 0x3EAAAAAA}},
      {"-1/3", {0xBEAAAAAB, 0xBEAAAAAA, 0xBEAAAAAA, 0xBEAAAAAB}},
      {"16777217", {0x4B800000, 0x4B800000, 0x4B800001, 0x4B800000}},
      {"16777219", {0x4B800002, 0x4B800001, 0x4B800002, 0x4B800001}},
      // A quotient whose rounding to 42 bits lands on a midpoint of binary32:
      // the correctly rounded result is 0x3FA0B26D.
      {"1184868698167/943783788697", {0x3FA0B26D, 0x3FA0B26C, 0x3FA0B26D, 0x3FA0B26C}},
  };
  for (const Case& c : cases)
    for (int mode = 0; mode < 4; ++mode)
      EXPECT_EQ(bits(num(q(c.value), Fmt(8, 23), kModes[mode])), std::to_string(c.want[mode]))
          << c.value << " mode " << mode;
  // 2^128 lies just past the largest binary32 value. Nearest and the mode pointing away from zero
  // overflow to infinity; the modes pointing back toward zero stop at the largest finite value.
  const QNumber big = pow2(128);
  EXPECT_EQ(bits(num(big, Fmt(8, 23), F::ROUND_NEAREST_EVEN)), std::to_string(0x7F800000L));
  EXPECT_EQ(bits(num(big, Fmt(8, 23), F::ROUND_ZERO)), std::to_string(0x7F7FFFFFL));
  EXPECT_EQ(bits(num(-big, Fmt(8, 23), F::ROUND_MINUS_INF)), std::to_string(0xFF800000L));
  EXPECT_EQ(bits(num(-big, Fmt(8, 23), F::ROUND_PLUS_INF)), std::to_string(0xFF7FFFFFL));
  EXPECT_EQ(bits(num(pow2(-149), Fmt(8, 23))), "1");
  // 2^-150 is half the smallest denormal, a tie between patterns 0 and 1 that goes to the even 0.
  // Rounding up must still give 1.
  EXPECT_EQ(bits(num(pow2(-150), Fmt(8, 23))), "0");
  EXPECT_EQ(bits(num(pow2(-150), Fmt(8, 23), F::ROUND_PLUS_INF)), "1");
  // Halfway between the largest denormal 0x007FFFFF and the smallest normal 0x00800000: the tie
  // goes to the even pattern, so the carry must run from the mantissa into the exponent field.
  EXPECT_EQ(bits(num((pow2(23) - q("1/2")) * pow2(-149), Fmt(8, 23))), std::to_string(0x00800000));
  EXPECT_EQ(bits(num(QNumber(0), Fmt(8, 23))), "0");
  // The mode is looked at only when something has to be rounded: 1 is exact and passes with the
  // invalid mode 7, while 1/3 throws.
  EXPECT_NO_THROW(num(QNumber(1), Fmt(8, 24), static_cast<F::rounding_mode>(7)));
  try {
    num(q("1/3"), Fmt(8, 24), static_cast<F::rounding_mode>(7));
    ADD_FAILURE();
  } catch (const F::error& e) {
    EXPECT_EQ(e.get_message(), "bad rounding mode: 7");
  }
}

TEST(IEEEFloat, PackedArithmeticIsTheRoundedExactResult) {
  // Packed formats: each result must be the rounding of the exact rational
  // result (computed with QNumber) by from_number.
  std::mt19937_64 rng(112);
  const Fmt formats[] = {Fmt(8, 24), Fmt(5, 10), Fmt(11, 53)};
  int checked = 0;
  for (const Fmt f : formats) {
    for (int i = 0; i < 1500; ++i) {
      const F::rounding_mode mode = kModes[rng() % 4];
      const long width = static_cast<long>(f.exponent_width + f.mantissa_width + 1);
      // Joins 32-bit pieces at offsets 0, 32, 64, which don't overlap, so adding them concatenates
      // them. The last piece may reach too far and is cut to the width: (11, 53) has 65 bits and
      // takes three pieces.
      auto random_bits = [&] {
        QNumber r(0);
        for (long k = 0; k < width; k += 32) {
          QNumber part(static_cast<long>(rng() & 0xFFFFFFFF));
          qrx::BVNumber::shl(part, static_cast<unsigned long>(k), part);
          r += part;
        }
        QNumber::truncate_to_bits(r, static_cast<unsigned long>(width));
        return r;
      };
      F a = F::from_bits(random_bits(), f), b = F::from_bits(random_bits(), f);
      // Infinity and NaN have no rational value, so the exact comparison can't cover them;
      // SpecialArithmetic does that.
      if (a.is_nan() || b.is_nan() || a.is_inf() || b.is_inf()) continue;
      F x(a.get_format(), mode);
      x = a;
      const QNumber va = a.to_number(), vb = b.to_number();
      auto expect = [&](const F& got, const QNumber& exact, const char* op) {
        const F want = F::from_number(exact, f, mode);
        if (got.is_zero() && want.is_zero()) return; // signs of zero are tested apart
        EXPECT_EQ(got.get_bits(), want.get_bits()) << op << " " << va << " " << vb;
        ++checked;
      };
      // Building the left operand from va gives it the mode under test. A negative zero becomes
      // positive on this way, one more reason why expect doesn't compare signs of zero.
      F s = F::from_number(va, f, mode);
      s += b;
      expect(s, va + vb, "+");
      F d = F::from_number(va, f, mode);
      d -= b;
      expect(d, va - vb, "-");
      F m = F::from_number(va, f, mode);
      m *= b;
      expect(m, va * vb, "*");
      if (!b.is_zero()) {
        F qv = F::from_number(va, f, mode);
        qv /= b;
        expect(qv, va / vb, "/");
      }
    }
  }
  // Skipped operands and zero results aren't counted, so this makes sure that the loops really
  // compared something. The upper limit is 3 * 1500 * 4 = 18000.
  EXPECT_GT(checked, 10000);
}

TEST(IEEEFloat, NarrowPackedFormatsRoundEveryResultExactly) {
  // Every pair of finite values of (3, 4) and random pairs of wider narrow
  // formats (the widest exponent of the machine-double path included), in
  // every mode: each result is from_number's rounding of the exact
  // rational; a zero result of a non-zero exact value keeps its sign.
  std::mt19937_64 rng(75);
  struct Case {
    Fmt f;
    long pairs; // 0: every pair
  };
  // (3, 4) has 256 patterns, of which 2 * 7 * 16 = 224 are finite, so all 224 * 224 = 50176 pairs
  // can be tried. The wider formats are sampled instead.
  const Case cases[] = {{Fmt(3, 4), 0},
                        {Fmt(5, 10), 20000},
                        {Fmt(8, 20), 20000},
                        {Fmt(8, 7), 20000},
                        {Fmt(2, 23), 20000}};
  for (const Case& c : cases) {
    const unsigned long width = c.f.exponent_width + c.f.mantissa_width + 1;
    std::vector<F> finite;
    if (c.pairs == 0)
      for (long v = 0; v < (1l << width); ++v) {
        const F x = F::from_bits(QNumber(v), c.f);
        if (!x.is_nan() && !x.is_inf()) finite.push_back(x);
      }
    // Draws until a finite value comes up. The mask needs a width below 64; the widest format here
    // has 29 bits.
    auto pick = [&]() {
      while (true) {
        const F x = F::from_bits(QNumber(static_cast<long>(rng() & ((1ull << width) - 1))), c.f);
        if (!x.is_nan() && !x.is_inf()) return x;
      }
    };
    const long n = c.pairs == 0 ? long(finite.size() * finite.size()) : c.pairs;
    for (long i = 0; i < n; ++i) {
      // The quotient and remainder of i run through all ordered pairs: with 224 values, i = 225
      // gives finite[1] and finite[1].
      const F a = c.pairs == 0 ? finite[std::size_t(i) / finite.size()] : pick();
      const F b = c.pairs == 0 ? finite[std::size_t(i) % finite.size()] : pick();
      const QNumber va = a.to_number(), vb = b.to_number();
      for (const F::rounding_mode mode : kModes) {
        for (int op = 0; op < 4; ++op) {
          if (op == 3 && b.is_zero()) continue;
          F r(c.f, mode);
          r = a;
          // The mode is set again after the assignment, so that the operation uses the mode under
          // test whatever the assignment did to it.
          r.set_rounding_mode(mode);
          QNumber exact;
          switch (op) {
          case 0:
            r += b;
            exact = va + vb;
            break;
          case 1:
            r -= b;
            exact = va - vb;
            break;
          case 2:
            r *= b;
            exact = va * vb;
            break;
          default:
            r /= b;
            exact = va / vb;
            break;
          }
          const F want = F::from_number(exact, c.f, mode);
          if (want.is_zero() && r.is_zero()) {
            // A non-zero exact result that underflows to zero must keep its sign. When the exact
            // result is 0 it has no sign to compare with, and the mode decides instead.
            if (exact != QNumber(0)) {
              ASSERT_EQ(r.get_sign(), exact < QNumber(0));
            }
            continue;
          }
          ASSERT_EQ(r.get_bits(), want.get_bits())
              << "op " << op << " mode " << mode << " " << a.to_str() << " " << b.to_str();
        }
      }
    }
  }
}

TEST(IEEEFloat, SpecialArithmetic) {
  for (const Fmt f : {Fmt(8, 23), Fmt(11, 52), Fmt(5, 10), Fmt(8, 20), Fmt(15, 112)}) {
    for (F::rounding_mode mode : kModes) {
      F x = num(q("3/4"), f, mode), y = num(q("-3/4"), f, mode);
      x += y;
      EXPECT_TRUE(x.is_zero());
      // An exact cancellation gives +0 in every mode except rounding toward minus infinity, where
      // it gives -0. The sum of +0 and -0 below follows the same rule, while -0 plus -0 stays -0
      // in all modes.
      EXPECT_EQ(x.get_sign(), mode == F::ROUND_MINUS_INF);
      F nz(f, mode), pz(f, mode);
      nz.self_zero(true);
      F sum = nz;
      sum += nz;
      EXPECT_TRUE(sum.is_zero() && sum.get_sign());
      sum = pz;
      sum += nz;
      EXPECT_EQ(sum.get_sign(), mode == F::ROUND_MINUS_INF);
    }
    F inf(f, F::ROUND_NEAREST_EVEN), one = num(QNumber(1), f), zero(f, F::ROUND_NEAREST_EVEN);
    inf.self_inf(false);
    F t = inf;
    t -= inf;
    EXPECT_TRUE(t.is_nan());
    t = zero;
    t *= inf;
    EXPECT_TRUE(t.is_nan());
    t = zero;
    t /= zero;
    EXPECT_TRUE(t.is_nan());
    // An arithmetic NaN must already have the canonical bits, so passing it through from_bits
    // changes nothing.
    EXPECT_EQ(t.get_bits(), F::from_bits(t.get_bits(), f).get_bits());
    t = one;
    F nz = zero;
    nz.self_zero(true);
    // The sign of the zero divisor counts: 1 / -0 is minus infinity.
    t /= nz;
    EXPECT_TRUE(t.is_inf() && t.get_sign());
    t = one;
    t /= inf;
    EXPECT_TRUE(t.is_zero() && !t.get_sign());
    t = nz;
    // The root of -0 is -0, while any other negative value, like -1 below, gives NaN.
    t.sqrt();
    EXPECT_TRUE(t.is_zero() && t.get_sign());
    t = one;
    t.self_neg();
    t.sqrt();
    EXPECT_TRUE(t.is_nan());
    // Overflow of the largest finite value.
    for (F::rounding_mode mode : kModes) {
      F big = F::largest_finite(f.exponent_width, f.mantissa_width);
      F two = num(QNumber(2), f, mode);
      F r(f, mode);
      r = num(big.to_number(), f, mode);
      // Twice the largest finite value overflows. Nearest and upward rounding go to infinity; the
      // other two modes stay at the largest finite value, since the product is positive.
      r *= two;
      EXPECT_EQ(r.is_inf(), mode == F::ROUND_NEAREST_EVEN || mode == F::ROUND_PLUS_INF);
    }
  }
  // A packed sum far apart in magnitude.
  F one = num(QNumber(1), Fmt(11, 53)), tiny = num(pow2(-200), Fmt(11, 53));
  F s = one;
  // 2^-200 is far below the last mantissa bit of 1, which is worth 2^-53, but it must not be
  // forgotten: nearest drops it, while rounding up has to move one full step.
  s += tiny;
  EXPECT_EQ(s.to_number(), QNumber(1));
  F up = num(QNumber(1), Fmt(11, 53), F::ROUND_PLUS_INF);
  up += tiny;
  EXPECT_EQ(up.to_number(), QNumber(1) + pow2(-53));
}

TEST(IEEEFloat, SquareRootInEveryMode) {
  // The root of 2 is irrational and there is no exact value to compare with, so the result is
  // checked by squaring it and its neighbours in exact rationals.
  const Fmt f(15, 112);
  for (F::rounding_mode mode : kModes) {
    F four = num(QNumber(4), f, mode);
    four.sqrt();
    EXPECT_EQ(four.to_number(), QNumber(2));
    F two = num(QNumber(2), f, mode);
    two.sqrt();
    const QNumber r = two.to_number();
    // The step between neighbours in [1, 2), where the root of 2 lies.
    const QNumber ulp = pow2(-112);
    // r is the correct rounding: r^2 and the neighbour's square bracket 2.
    const bool below = r * r < QNumber(2);
    if (mode == F::ROUND_ZERO || mode == F::ROUND_MINUS_INF) {
      EXPECT_TRUE(below);
      EXPECT_GT((r + ulp) * (r + ulp), QNumber(2));
    } else if (mode == F::ROUND_PLUS_INF) {
      EXPECT_FALSE(below);
      EXPECT_LT((r - ulp) * (r - ulp), QNumber(2));
    } else {
      // The true root must lie within half a step of r. It is irrational, so a tie can't occur and
      // both comparisons are strict.
      const QNumber lo = r - ulp / 2, hi = r + ulp / 2;
      EXPECT_LT(lo * lo, QNumber(2));
      EXPECT_GT(hi * hi, QNumber(2));
    }
  }
}

TEST(IEEEFloat, ComparisonsAndStepping) {
  // One machine format and one packed format, because comparing and stepping must agree for both
  // representations.
  for (const Fmt f : {Fmt(8, 23), Fmt(5, 10)}) {
    F nan(f, F::ROUND_NEAREST_EVEN), one = num(QNumber(1), f), pz(f, F::ROUND_NEAREST_EVEN);
    nan.self_nan();
    F nz = pz;
    nz.self_zero(true);
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < one);
    EXPECT_FALSE(nz < pz);
    EXPECT_TRUE(nz <= pz);
    EXPECT_TRUE(nz == pz);
    // -2 is the answer for unordered operands, apart from -1, 0 and 1. Code that tests only for a
    // negative result would take NaN for smaller.
    EXPECT_EQ(qrx::ieee_cmp(nan, one), -2);
    EXPECT_EQ(qrx::ieee_cmp(nz, pz), 0);
    EXPECT_EQ(qrx::ieee_cmp(one, pz), 1);

    F step = pz;
    step.next_representable(true);
    EXPECT_EQ(step.get_bits(), QNumber(1));
    // Both zeros step up to the smallest denormal; -0 doesn't stop at +0 on the way.
    step = nz;
    step.next_representable(true);
    EXPECT_EQ(step.get_bits(), QNumber(1));
    F big = F::largest_finite(f.exponent_width, f.mantissa_width);
    // Stepping up from the largest finite value reaches infinity, and stepping back returns to it.
    // At minus infinity a step down stays where it is.
    big.next_representable(true);
    EXPECT_TRUE(big.is_inf() && !big.get_sign());
    big.next_representable(false);
    EXPECT_EQ(big.get_bits(), F::largest_finite(f.exponent_width, f.mantissa_width).get_bits());
    F ninf = pz;
    ninf.self_inf(true);
    ninf.next_representable(false);
    EXPECT_TRUE(ninf.is_inf());
    F p = pz;
    // Unlike next_representable, packed_next treats the zeros as two separate positions: +0 goes
    // down to -0, back up to +0, and only then to pattern 1.
    p.packed_next(false);
    EXPECT_TRUE(p.is_zero() && p.get_sign());
    p.packed_next(true);
    EXPECT_TRUE(p.is_zero() && !p.get_sign());
    p.packed_next(true);
    EXPECT_EQ(p.get_bits(), QNumber(1));
  }
}

TEST(IEEEFloat, IntegersAndRounding) {
  const Fmt f(8, 23);
  struct Case {
    const char* value;
    F::rounding_mode mode;
    long want;
  };
  // 5/2 and 7/2 are ties and go to the even integers 2 and 4. -5/2 gives -3 only when rounding
  // toward minus infinity.
  const Case cases[] = {{"5/2", F::ROUND_NEAREST_EVEN, 2},   {"7/2", F::ROUND_NEAREST_EVEN, 4},
                        {"-5/2", F::ROUND_NEAREST_EVEN, -2}, {"-5/2", F::ROUND_PLUS_INF, -2},
                        {"-5/2", F::ROUND_MINUS_INF, -3},    {"-5/2", F::ROUND_ZERO, -2}};
  for (const Case& c : cases)
    EXPECT_EQ(num(q(c.value), f, c.mode).to_integer(0), QNumber(c.want)) << c.value;
  // The argument is a bit width, and 0 means no limit. With 8 bits the magnitude is reduced modulo
  // 256 and the sign kept: 300 - 256 = 44, and -300 gives -44, not the unsigned 212.
  EXPECT_EQ(num(QNumber(300), f).to_integer(8), QNumber(44));
  EXPECT_EQ(num(QNumber(-300), f).to_integer(8), QNumber(-44));
  F nan(f, F::ROUND_NEAREST_EVEN);
  nan.self_nan();
  EXPECT_EQ(nan.to_integer(0), QNumber(0));
  EXPECT_EQ(qrx::round(num(q("5/2"), f)).to_number(), QNumber(2));
  EXPECT_EQ(qrx::round(num(q("5/2"), f, F::ROUND_PLUS_INF)).to_number(), QNumber(3));
  // A negative fraction that rounds to zero keeps its sign, so the result is -0.
  const F r = qrx::round(num(q("-3/10"), f));
  EXPECT_TRUE(r.is_zero() && r.get_sign());
}

TEST(IEEEFloat, Text) {
  const Fmt f(8, 23);
  EXPECT_EQ(num(QNumber(1), f).to_str(), "[8:23]1{0_01111111_00000000000000000000000}");
  F nan(f, F::ROUND_NEAREST_EVEN);
  nan.self_nan();
  EXPECT_EQ(nan.to_str(), "[8:23]NaN{1_11111111_00000000000000000000001}");
  F ninf(f, F::ROUND_NEAREST_EVEN);
  ninf.self_inf(true);
  EXPECT_EQ(ninf.to_str(), "[8:23]-Inf{1_11111111_00000000000000000000000}");
  // The digits are the fewest that identify the value in its own format, padded with zeros and
  // without an exponent. So 2^-149, about 1.4e-45, needs just the digit 1 in the 45th decimal
  // place, and 2^100 is cut to eight significant digits.
  const std::pair<QNumber, std::string> cases[] = {
      {q("1/10"), "0.1"},
      {q("1/3"), "0.33333334"},
      {QNumber(1), "1"},
      {QNumber(100), "100"},
      {q("-5/2"), "-2.5"},
      {QNumber(16777216), "16777216"},
      {q("100000000000"), "100000000000"},
      {F::largest_finite(8, 23).to_number(), "340282350000000000000000000000000000000"},
      {pow2(-126), "0." + std::string(37, '0') + "11754944"},
      {pow2(-149), "0." + std::string(44, '0') + "1"},
      {pow2(100), "1267650600000000000000000000000"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(num(value, f).to_float_str(), text);
  F nz(f, F::ROUND_NEAREST_EVEN);
  nz.self_zero(true);
  EXPECT_EQ(nz.to_float_str(), "-0");
  // Between 2^55 and 2^56 binary64 values are 8 apart. This one is a multiple of 8 and needs all
  // 17 digits.
  EXPECT_EQ(num(q("63880400567920976"), Fmt(11, 52)).to_float_str(), "63880400567920976");
  // The text reads back to the same value.
  const F p86 = num(pow2(86), f);
  // At a power of two the gap below is half the gap above, which makes the choice of the shortest
  // digits delicate there.
  EXPECT_EQ(num(QNumber::from_str(p86.to_float_str()), f).get_bits(), p86.get_bits());
  try {
    nan.to_float_str();
    ADD_FAILURE();
  } catch (const F::error& e) {
    EXPECT_EQ(e.get_message(), "can't convert NaN to float str");
  }
}

} // namespace
