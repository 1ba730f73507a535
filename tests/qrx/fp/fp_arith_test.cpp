// The arithmetic circuits against exact rational arithmetic rounded once:
// every circuit is encoded on constant operands, folded to a numeral and
// compared bit for bit. Small formats exhaustively in every rounding mode;
// the 16-, 32- and 64-bit formats on random operands biased to special
// values.
#include "fp_support.h"

#include <gtest/gtest.h>

namespace qrx_test {
namespace {

// Runs each circuit and a reference function on the same operand patterns and collects
// disagreements in one Mismatches object per test. The three check helpers build terms in the
// rig's manager, reduce them through the rig and hand both results, with a label, to that object.
// The small-format suite feeds them the full list from all_patterns; the standard-format suite
// draws operands and a mode from a PatternSource. Both suites assert on the count only after their
// loops, so one run covers the whole sweep.
const Mode kModes[] = {IEEEFloat::ROUND_NEAREST_EVEN, IEEEFloat::ROUND_ZERO,
                       IEEEFloat::ROUND_PLUS_INF, IEEEFloat::ROUND_MINUS_INF};

// Operands a and b are bit patterns, not numeric values; f says how to read them. Both become
// terms once, and the four circuits share those terms and the rounding term.
void check_binary(FoldRig& rig, Fmt f, Mode m, const QNumber& a, const QNumber& b,
                  Mismatches& bad) {
  TermManager& tm = *rig.in;
  const Term_ *x = rig.num(a, f), *y = rig.num(b, f), *r = rig.rm(m);
  bad.check(rig.value(tm.make_fp_add(r, x, y)), ref_binary(Op::ADD, m, f, a, b),
            describe("add", f, m, a, b));
  bad.check(rig.value(tm.make_fp_sub(r, x, y)), ref_binary(Op::SUB, m, f, a, b),
            describe("sub", f, m, a, b));
  bad.check(rig.value(tm.make_fp_mul(r, x, y)), ref_binary(Op::MUL, m, f, a, b),
            describe("mul", f, m, a, b));
  bad.check(rig.value(tm.make_fp_div(r, x, y)), ref_binary(Op::DIV, m, f, a, b),
            describe("div", f, m, a, b));
}

void check_unary(FoldRig& rig, Fmt f, Mode m, const QNumber& a, Mismatches& bad) {
  TermManager& tm = *rig.in;
  const Term_ *x = rig.num(a, f), *r = rig.rm(m);
  bad.check(rig.value(tm.make_fp_sqrt(r, x)), ref_sqrt(m, f, a), describe("sqrt", f, m, a));
  bad.check(rig.value(tm.make_fp_round_to_int(r, x)), ref_round_to_int(m, f, a),
            describe("roundToIntegral", f, m, a));
}

// Comparisons take no rounding mode, so m only fills the label's mode argument. The first argument
// of ref_compare selects the relation: 0 for less-than, 1 for less-or-equal, 2 for floating-point
// equality. The last check differs from that equality: NaN equals itself there, and +0 differs
// from -0.
void check_compare(FoldRig& rig, Fmt f, const QNumber& a, const QNumber& b, Mismatches& bad) {
  TermManager& tm = *rig.in;
  const Term_ *x = rig.num(a, f), *y = rig.num(b, f);
  const Mode m = IEEEFloat::ROUND_NEAREST_EVEN;
  bad.check(rig.truth(tm.make_fp_lt(x, y)), ref_compare(0, f, a, b), describe("lt", f, m, a, b));
  bad.check(rig.truth(tm.make_fp_le(x, y)), ref_compare(1, f, a, b), describe("leq", f, m, a, b));
  bad.check(rig.truth(tm.make_fp_equal(x, y)), ref_compare(2, f, a, b), describe("eq", f, m, a, b));
  // SMT-LIB equality: identical patterns (one NaN).
  bad.check(rig.truth(tm.make_equal(x, y)), a == b, describe("=", f, m, a, b));
}

// Lists the format's patterns in increasing order, keeping nan_bits as the sole NaN. Format (2, 2)
// has 2^5 = 32 patterns, 6 of them NaN, so 27 remain. The list is squared by the caller, so this
// suits only narrow formats.
std::vector<QNumber> all_patterns(Fmt f) {
  std::vector<QNumber> out;
  const QNumber nan = nan_bits(f);
  const long n = 1L << (1 + f.exponent_width + f.mantissa_width);
  for (long i = 0; i < n; ++i) {
    const Val v = decode(QNumber(i), f);
    if (v.nan && !(QNumber(i) == nan)) continue; // one NaN pattern only
    out.push_back(QNumber(i));
  }
  return out;
}

class SmallFormat : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SmallFormat, EveryOperandPairInEveryMode) {
  const Fmt f(GetParam().first, GetParam().second);
  const std::vector<QNumber> values = all_patterns(f);
  Mismatches bad;
  for (Mode m : kModes) {
    FoldRig rig;
    for (const QNumber& a : values) {
      // Stays outside the loop over b, so each operand meets the unary circuits once per mode.
      check_unary(rig, f, m, a, bad);
      for (const QNumber& b : values)
        check_binary(rig, f, m, a, b, bad);
    }
  }
  // Comparisons are independent of the mode, so a single pass after the mode loop suffices.
  FoldRig rig;
  for (const QNumber& a : values)
    for (const QNumber& b : values)
      check_compare(rig, f, a, b, bad);
  EXPECT_EQ(bad.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, SmallFormat,
                         ::testing::Values(std::pair{2, 2}, std::pair{2, 3}, std::pair{3, 2},
                                           std::pair{3, 3}),
                         [](const auto& info) {
                           // Test names must be unique and alphanumeric, hence e2s3 for the pair
                           // (2, 3).
                           return "e" + std::to_string(info.param.first) + "s" +
                                  std::to_string(info.param.second);
                         });

class StandardFormat : public ::testing::TestWithParam<std::pair<int, int>> {};

// Each pair is checked through eight circuits in a random mode, and every
// operand once more through square root and integral rounding.
TEST_P(StandardFormat, RandomOperandsBiasedToSpecialValues) {
  const Fmt f(GetParam().first, GetParam().second);
  // 10^5 random operands over the three formats.
  const int pairs = f.mantissa_width > 40 ? 6000 : f.mantissa_width > 20 ? 14000 : 30000;
  // The counts total 30000 + 14000 + 6000 = 50000 pairs, or 10^5 operands. The second argument is
  // fixed per format: 1244, 1257 and 1286.
  PatternSource src(f, 1234 + unsigned(f.mantissa_width));
  Mismatches bad;
  FoldRig rig;
  for (int i = 0; i < pairs; ++i) {
    // Declarators are evaluated left to right, so a is drawn before b, and the mode after both;
    // reordering the draws changes which cases are tested.
    const QNumber a = src.next(), b = src.next();
    const Mode m = kModes[src.pick(4)];
    check_binary(rig, f, m, a, b, bad);
    check_unary(rig, f, m, a, bad);
    check_compare(rig, f, a, b, bad);
  }
  EXPECT_EQ(bad.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, StandardFormat,
                         ::testing::Values(std::pair{5, 10}, std::pair{8, 23}, std::pair{11, 52}),
                         [](const auto& info) {
                           return "e" + std::to_string(info.param.first) + "s" +
                                  std::to_string(info.param.second);
                         });

} // namespace
} // namespace qrx_test
