// Conversions, sign operations, predicates and fp.min/fp.max against the
// rational oracle: every value of the small formats exhaustively, the 16-,
// 32- and 64-bit formats and bit-vectors of widths 1-64 on random values.
#include "fp_support.h"

#include <gtest/gtest.h>

namespace qrx_test {
namespace {

// The random tests pick a mode with pick(4), so that argument has to follow the size of this
// array.
const Mode kModes[] = {IEEEFloat::ROUND_NEAREST_EVEN, IEEEFloat::ROUND_ZERO,
                       IEEEFloat::ROUND_PLUS_INF, IEEEFloat::ROUND_MINUS_INF};
const Fmt kSmall[] = {Fmt(2, 2), Fmt(2, 3), Fmt(3, 2), Fmt(3, 3)};
const Fmt kStandard[] = {Fmt(5, 10), Fmt(8, 23), Fmt(11, 52)};

// Patterns are sign, exponent and mantissa bits read as one integer. Fmt(2, 2) has 5 bits, so 32
// patterns; 6 of them are NaNs and one is kept, which leaves 27 values.
std::vector<QNumber> all_patterns(Fmt f) {
  std::vector<QNumber> out;
  const long n = 1L << (1 + f.exponent_width + f.mantissa_width);
  for (long i = 0; i < n; ++i) {
    const Val v = decode(QNumber(i), f);
    // The other NaN encodings are dropped because results are compared bit for bit, and only
    // nan_bits can stand for NaN there.
    if (v.nan && !(QNumber(i) == nan_bits(f))) continue;
    out.push_back(QNumber(i));
  }
  return out;
}

// Both a and the expected result are bit patterns, a in the source format and the result in the
// target, so a zero of the wrong sign is a mismatch too.
void check_cast(FoldRig& rig, Mode m, Fmt from, Fmt to, const QNumber& a, Mismatches& bad) {
  const Term_* t =
      rig.in->make_fp_cast(to.exponent_width, to.mantissa_width, rig.rm(m), rig.num(a, from));
  bad.check(rig.value(t), ref_cast(m, from, to, a),
            describe("cast", from, m, a) + " to (" + std::to_string(to.exponent_width) + "," +
                std::to_string(to.mantissa_width) + ")");
}

// One reference value serves both conversions: the signed and the unsigned one must give the same
// n bits, even where the number fits only one of the two ranges.
void check_to_bv(FoldRig& rig, Mode m, Fmt f, const QNumber& a, unsigned long n, Mismatches& bad) {
  const Term_ *x = rig.num(a, f), *r = rig.rm(m);
  const QNumber want = ref_to_bv(m, f, a, n);
  const std::string w = " width " + std::to_string(n);
  bad.check(rig.value(rig.in->make_fp_to_sbv(n, r, x)), want, describe("to_sbv", f, m, a) + w);
  bad.check(rig.value(rig.in->make_fp_to_ubv(n, r, x)), want, describe("to_ubv", f, m, a) + w);
}

// v is the unsigned reading of the w bits and must lie in [0, 2^w). With w = 4 and v = 15, the
// signed conversion starts from -1 and the unsigned one from 15.
void check_from_bv(FoldRig& rig, Mode m, Fmt f, const QNumber& v, unsigned long w,
                   Mismatches& bad) {
  const Term_ *b = rig.in->make_bv_number(v, w), *r = rig.rm(m);
  const std::string d = describe("from_bv", f, m, v) + " width " + std::to_string(w);
  bad.check(rig.value(rig.in->make_fp_from_sbv(f.exponent_width, f.mantissa_width, r, b)),
            ref_from_bv(m, f, v, w, true), "signed " + d);
  bad.check(rig.value(rig.in->make_fp_from_ubv(f.exponent_width, f.mantissa_width, r, b)),
            ref_from_bv(m, f, v, w, false), "unsigned " + d);
}

TEST(FpConversions, BetweenSmallFormatsExhaustively) {
  Mismatches bad;
  FoldRig rig;
  for (Fmt from : kSmall)
    for (Fmt to : kSmall)
      for (Mode m : kModes)
        for (const QNumber& a : all_patterns(from))
          check_cast(rig, m, from, to, a, bad);
  EXPECT_EQ(bad.count, 0);
}

// Narrowing reaches results far below the target's subnormals and above its
// largest value; widening turns subnormals into normal numbers.
TEST(FpConversions, BetweenStandardFormatsOnRandomValues) {
  Mismatches bad;
  FoldRig rig;
  for (Fmt from : kStandard) {
    PatternSource src(from, 77 + unsigned(from.mantissa_width));
    for (int i = 0; i < 3000; ++i) {
      const QNumber a = src.next();
      const Mode m = kModes[src.pick(4)];
      for (Fmt to : kStandard)
        check_cast(rig, m, from, to, a, bad);
      // Every pair in kStandard widens or narrows both fields together. This target mixes them:
      // from (8,23) the exponent widens while the mantissa narrows, and from (11,52) the mantissa
      // alone shrinks.
      check_cast(rig, m, from, Fmt(11, 11), a, bad);
    }
  }
  EXPECT_EQ(bad.count, 0);
}

TEST(FpConversions, ToBitVectorsOfEveryWidth) {
  Mismatches bad;
  FoldRig rig(true);
  for (Fmt f : kSmall)
    for (Mode m : kModes)
      for (const QNumber& a : all_patterns(f))
        for (unsigned long n = 1; n <= 6; ++n)
          check_to_bv(rig, m, f, a, n, bad);
  for (Fmt f : kStandard) {
    PatternSource src(f, 99 + unsigned(f.mantissa_width));
    for (int i = 0; i < 2000; ++i) {
      QNumber a = src.next();
      // Values whose integral part has about as many bits as the target.
      const unsigned long n = 1 + src.pick(64);
      // k runs up to n + 2, so some values overflow the target. The added quarters produce ties: k
      // = 3 with draws 700 and 2 gives floor(5.6) + 0.5 = 5.5, which goes to 6 under nearest-even
      // and to 5 under round-to-zero.
      if (src.pick(2)) {
        const long k = long(src.pick(unsigned(n) + 3));
        a = round_q(QNumber::floor(pow2(k) * QNumber(long(src.pick(1000))) / QNumber(1000)) +
                        QNumber(long(src.pick(4))) / QNumber(4),
                    f, IEEEFloat::ROUND_NEAREST_EVEN);
        // The rounded value is not negative, so its sign bit is clear and adding 2^(exponent +
        // mantissa width) negates it without a carry.
        if (src.pick(2)) a += pow2(long(f.exponent_width + f.mantissa_width));
      }
      check_to_bv(rig, kModes[src.pick(4)], f, a, n, bad);
    }
  }
  EXPECT_EQ(bad.count, 0);
}

TEST(FpConversions, FromBitVectorsOfEveryWidth) {
  Mismatches bad;
  FoldRig rig;
  for (Fmt f : kSmall)
    for (Mode m : kModes)
      for (unsigned long w = 1; w <= 6; ++w)
        for (long v = 0; v < (1L << w); ++v)
          check_from_bv(rig, m, f, QNumber(v), w, bad);
  // The draws below depend on w and not on f, so one source serves all three formats.
  PatternSource src(Fmt(8, 23), 5);
  for (Fmt f : kStandard)
    for (unsigned long w = 1; w <= 64; ++w)
      for (int i = 0; i < 40; ++i) {
        QNumber v;
        switch (src.pick(5)) {
        case 0: // the largest values, which round up past a power of two
          v = pow2(long(w)) - QNumber(long(1 + src.pick(4)));
          break;
        // Around the signed minimum: for w = 8 these are 128, 129 and 130, read as -128, -127 and
        // -126.
        case 1:
          v = pow2(long(w) - 1) + QNumber(long(src.pick(3)));
          break;
        default:
          v = src.random_bits(w);
        }
        QNumber quo, rem;
        // Narrow widths can leave the range above: for w = 1, case 0 can give 2 - 3 = -1, which
        // the floored remainder turns into 1.
        QNumber::floor_divmod(v, pow2(long(w)), quo, rem);
        v = rem;
        check_from_bv(rig, kModes[src.pick(4)], f, v, w, bad);
      }
  EXPECT_EQ(bad.count, 0);
}

// With one NaN the other operand wins; with two, b is returned and is itself NaN.
QNumber ref_min_max(bool min, int zero_mode, Fmt f, const QNumber& a, const QNumber& b) {
  const Val x = decode(a, f), y = decode(b, f);
  if (x.nan) return b;
  if (y.nan) return a;
  // Zeros of opposite sign compare equal, so this must come before the comparison, which would
  // otherwise return a in every mode.
  if (x.zero() && y.zero() && x.neg != y.neg) {
    switch (zero_mode) {
    case 0:
      return zero_bits(f, min);
    case 1:
      return zero_bits(f, false);
    case 2:
      return a;
    default:
      return b;
    }
  }
  const bool x_less = ref_compare(0, f, a, b), y_less = ref_compare(0, f, b, a);
  // Equal operands have the same bits here, so returning a favours neither side.
  if (!x_less && !y_less) return a;
  // For 1 and 2, x_less is true: min returns a = 1, max returns b = 2.
  return (x_less == min) ? a : b;
}

TEST(FpSelection, MinMaxSignOperationsAndPredicatesExhaustively) {
  Mismatches bad;
  for (int zero_mode = 0; zero_mode < 4; ++zero_mode) {
    FoldRig rig;
    rig.config.theory.fp.minmax_zero_mode = zero_mode;
    TermManager& tm = *rig.in;
    for (Fmt f : kSmall) {
      const std::vector<QNumber> values = all_patterns(f);
      for (const QNumber& a : values)
        for (const QNumber& b : values) {
          const Term_ *x = rig.num(a, f), *y = rig.num(b, f);
          const std::string d =
              describe("min/max", f, Mode(0), a, b) + " zero mode " + std::to_string(zero_mode);
          bad.check(rig.value(tm.make_fp_min(x, y)), ref_min_max(true, zero_mode, f, a, b),
                    "min " + d);
          bad.check(rig.value(tm.make_fp_max(x, y)), ref_min_max(false, zero_mode, f, a, b),
                    "max " + d);
        }
      // The zero mode affects only min and max, so one pass over the unary operations is enough.
      if (zero_mode > 0) continue;
      for (const QNumber& a : values) {
        const Val v = decode(a, f);
        const Term_* x = rig.num(a, f);
        const std::string d = describe("unary", f, Mode(0), a);
        const QNumber sign_bit = pow2(long(f.exponent_width + f.mantissa_width));
        // In Fmt(2, 2) the sign bit is 16, so -0 is pattern 16 with magnitude 0, and negation
        // swaps patterns 0 and 16.
        const QNumber magnitude = v.neg ? a - sign_bit : a;
        bad.check(rig.value(tm.make_fp_neg(x)),
                  v.nan ? a : (v.neg ? magnitude : magnitude + sign_bit), "neg " + d);
        bad.check(rig.value(tm.make_fp_abs(x)), v.nan ? a : magnitude, "abs " + d);
        const bool finite = !v.nan && !v.inf;
        // The smallest normal number is 2^(1 - bias). Fmt(3, 3) has bias 3, so nonzero values
        // below 0.25 in magnitude are subnormal.
        const bool subnormal =
            finite && !v.zero() && QNumber::abs(v.q) < pow2(1 - f.bias().small_num());
        bad.check(rig.truth(tm.make_fp_isnan(x)), v.nan, "isNaN " + d);
        bad.check(rig.truth(tm.make_fp_isinf(x)), v.inf, "isInfinite " + d);
        bad.check(rig.truth(tm.make_fp_iszero(x)), v.zero(), "isZero " + d);
        bad.check(rig.truth(tm.make_fp_issubnormal(x)), subnormal, "isSubnormal " + d);
        bad.check(rig.truth(tm.make_fp_isnormal(x)), finite && !v.zero() && !subnormal,
                  "isNormal " + d);
        // NaN is neither negative nor positive, while zeros and infinities follow their sign bit,
        // so -0 counts as negative.
        bad.check(rig.truth(tm.make_fp_isneg(x)), !v.nan && v.neg, "isNegative " + d);
        bad.check(rig.truth(tm.make_fp_ispos(x)), !v.nan && !v.neg, "isPositive " + d);
      }
    }
  }
  EXPECT_EQ(bad.count, 0);
}

} // namespace
} // namespace qrx_test
