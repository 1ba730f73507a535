// The encoders of the logarithm, arc sine and power, of the conversions
// between integers and bit-vectors, and of the operators whose value
// SMT-LIB leaves open (bit-vector division by zero, min and max of opposite
// zeros, out-of-range floating-point conversions).
#include "qrx/encoders/BvFpEncoders.h"
#include "qrx/encoders/TranscendentalEncoders.h"
#include "qrx/simplification/simplifier_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qrx::ConstraintEncoder;
using qrx::Term_;

// Holds the results of the last encoder run next to the variables, so that a test can look at the
// replacement, the return value and the new constants after each run.
struct TheoryEncodersTest : qrx_test::TermManagerTest {
  const Term_* x = var("x", Real);
  const Term_* u = var("u", Int);
  const Term_* v4 = var("v4", tm.get_bv_type(4));
  const Term_* a = var("a", tm.get_bv_type(32));
  const Term_* b = var("b", tm.get_bv_type(32));
  ConstraintEncoder::TermSet added;
  const Term_* out = nullptr;
  bool kept = false;

  // Clears the replacement but not the set of added constants, which grows from run to run; a test
  // that counts constants has to empty it first.
  std::vector<const Term_*> run(ConstraintEncoder::enc_fun& e, const Term_* t) {
    std::vector<const Term_*> side;
    out = nullptr;
    kept = e(tm, t, out, side, added);
    return side;
  }
  const Term_* num(long n) { return tm.make_number(qrx::QNumber(n)); }
  const Term_* rat(long n, long d) { return tm.make_number(qrx::QNumber(n) / qrx::QNumber(d)); }
};

TEST_F(TheoryEncodersTest, LogarithmArcSineAndPower) {
  qrx::LogEncoder log;
  qrx::ASinEncoder asin;
  qrx::PowEncoder pow;
  EXPECT_EQ(run(log, tm.make_log(x)).size(), 1U);
  EXPECT_TRUE(kept);
  EXPECT_EQ(run(asin, tm.make_asin(x)).size(), 1U);
  EXPECT_TRUE(added.empty());

  // An even root is tied to its base just for x >= 0: for x = 9 the clause asks for half * half =
  // 9, and for a negative x it says nothing.
  const Term_* half = tm.make_pow(x, rat(1, 2));
  EXPECT_EQ(run(pow, half),
            (std::vector<const Term_*>{tm.make_or(tm.make_not(tm.make_leq(num(0), x)),
                                                  tm.make_equal(x, tm.make_times(half, half)))}));
  // An odd root needs no sign condition: for x = -8 the value -2 satisfies the equation.
  const Term_* third = tm.make_pow(x, rat(1, 3));
  EXPECT_EQ(run(pow, third), (std::vector<const Term_*>{tm.make_equal(
                                 x, tm.make_times(tm.make_times(third, third), third))}));
  const Term_* one = tm.make_pow(x, num(1));
  EXPECT_EQ(run(pow, one), (std::vector<const Term_*>{tm.make_equal(x, one)}));
  EXPECT_TRUE(added.empty());

  // An integer exponent gets the parity congruence with its two constants;
  // a rational one leaves a negative base open.
  const Term_* y = var("y", Real);
  const Term_* k = var("k", Int);
  // The list mixes integer numerals, an integer variable, a fraction that is no unit root and a
  // real variable. The denominator of the last exponent is 2 to the 32nd, which would become 0 if
  // cut to 32 bits; it must get the general constraints and not a product of that many factors.
  for (const Term_* e : {num(2), num(-1), k, rat(2, 3), y, rat(1, 4294967296L)}) {
    added.clear();
    const Term_* t = tm.make_pow(x, e);
    const auto side = run(pow, t);
    // The type of the exponent decides, not its value: 2, -1 and k are integers and get seven
    // constraints more than the others.
    const bool integer = qrx::TermManager::type_of(e) == Int;
    EXPECT_EQ(side.size(), integer ? 16U : 9U) << e->to_str();
    EXPECT_EQ(added.size(), integer ? 2U : 0U) << e->to_str();
    EXPECT_EQ(out, nullptr);
    // The last constraint covers the exponent 5, where t is x multiplied out five times. It is
    // there even for the exponent 2, because these makers do not fold 2 = 5 to false.
    EXPECT_EQ(side.back(),
              tm.make_or(tm.make_not(tm.make_equal(e, num(5))),
                         tm.make_equal(
                             t, tm.make_times(
                                    tm.make_times(tm.make_times(tm.make_times(x, x), x), x), x))))
        << e->to_str();
  }
}

// With the standard simplifier, whose folding of conditions decides which
// constraints are needed.
TEST_F(TheoryEncodersTest, IntegersAndBitVectors) {
  qrx_test::SimplifierEnv env(tm);
  qrx::IntToBvEncoder to_bv;
  const Term_* t = tm.make_int_to_bv(8, u);
  auto side = run(to_bv, t);
  const Term_* y =
      tm.make_constant(tm.make_symbol(".int2bv_y_" + std::to_string(t->get_id()), Int));
  ASSERT_FALSE(side.empty());
  EXPECT_EQ(side.front(), tm.make_leq(num(0), y));
  // The 32 bit constraints are two for each of the 8 bits, for t and again for its negation. With
  // the bound on y and the two defining lines this makes 35.
  EXPECT_EQ(side.size(), 1U + 32U + 2U) << "bit constraints of t and of its negation, two lines";
  EXPECT_EQ(added.count(y), 1U);
  // Conversions of numerals, made as the encoder may meet them (unfolded).
  tm.set_simplification(false);
  const Term_* of_five = tm.make_int_to_bv(8, num(5));
  const Term_* of_minus_five = tm.make_int_to_bv(8, num(-5));
  // Simplification has to be on again before the encoder runs: for a numeral the sign condition
  // then folds, and one of the two defining lines drops out, leaving 34 constraints.
  tm.set_simplification(true);
  side = run(to_bv, of_five);
  EXPECT_EQ(side.size(), 1U + 32U + 1U) << "one defining line for a numeral";
  side = run(to_bv, of_minus_five);
  EXPECT_EQ(side.size(), 1U + 32U + 1U);

  qrx::IntFromBvEncoder unsigned_value(qrx::SymbolTag::INT_FROM_UBV);
  const Term_* n = tm.make_int_from_ubv(v4);
  side = run(unsigned_value, n);
  // Two constraints for each of the 4 bits come first, then three about the value. The last two
  // bound it by 0 and 15, the largest unsigned value of 4 bits.
  ASSERT_EQ(side.size(), 8U + 3U);
  EXPECT_EQ(side[9], tm.make_leq(num(0), n));
  EXPECT_EQ(side[10], tm.make_leq(n, num(15)));
  qrx::IntFromBvEncoder signed_value(qrx::SymbolTag::INT_FROM_SBV);
  const Term_* s = tm.make_int_from_sbv(v4);
  side = run(signed_value, s);
  // The signed conversion has twice as many bit constraints, 16 for 4 bits, and its range runs
  // from -8 to 7.
  ASSERT_EQ(side.size(), 16U + 4U);
  EXPECT_EQ(side[18], tm.make_leq(num(-8), s));
  EXPECT_EQ(side[19], tm.make_leq(s, num(7)));
}

TEST_F(TheoryEncodersTest, UnspecifiedValuesBecomeFunctions) {
  // With the simplifier, the test of a numeral divisor against zero folds, which decides below
  // whether a constraint is left.
  qrx_test::SimplifierEnv env(tm);
  qrx::BvDivEncoder udiv(qrx::SymbolTag::BV_UDIV);
  const Term_* by_zero = tm.make_bv_udiv(a, tm.make_bv_number(0, 32));
  auto side = run(udiv, by_zero);
  ASSERT_EQ(side.size(), 1U);
  EXPECT_FALSE(kept);
  // The run above registered this symbol. Its name ends in the bit width, so each width has its
  // own function, as the checks on get_uf_div confirm.
  const qrx::Symbol* f32 = tm.get_signature()->get_symbol(".uf.SymbolTag::BV_UDIV.32");
  ASSERT_NE(f32, nullptr);
  // Switched off while these two terms are built, so that they reach the encoders as a division
  // and a minimum and are not folded first.
  tm.set_simplification(false);
  const Term_* by_three = tm.make_bv_udiv(a, tm.make_bv_number(3, 32));
  const Term_* min_of_same =
      tm.make_fp_min(var("fc", tm.get_fp_type(8, 23)), var("fc", tm.get_fp_type(8, 23)));
  tm.set_simplification(true);
  // A divisor of 3 is known not to be zero and needs no constraint, while the variable b may be
  // zero and gets one.
  EXPECT_TRUE(run(udiv, by_three).empty());
  EXPECT_EQ(run(udiv, tm.make_bv_udiv(a, b)).size(), 1U);
  EXPECT_EQ(udiv.get_uf_div(tm, 32), f32);
  EXPECT_NE(udiv.get_uf_div(tm, 16), f32);

  const Term_* fa = var("fa", tm.get_fp_type(8, 23));
  const Term_* fb = var("fb", tm.get_fp_type(8, 23));
  qrx::FpMinMaxEncoder min(qrx::SymbolTag::FP_MIN);
  // A minimum of one term with itself cannot meet zeros of opposite sign, so nothing is added; two
  // different variables can, and get two constraints.
  EXPECT_TRUE(run(min, min_of_same).empty());
  EXPECT_FALSE(kept);
  EXPECT_EQ(run(min, tm.make_fp_min(fa, fb)).size(), 2U);
  EXPECT_TRUE(kept);
  EXPECT_NE(tm.get_signature()->get_symbol(".uf.SymbolTag::FP_MIN.8_23"), nullptr);

  qrx::FpToBvEncoder to_ubv(qrx::SymbolTag::FP_TO_UBV);
  const Term_* rm = tm.make_fprounding_zero();
  const Term_* conversion = tm.make_fp_to_ubv(8, rm, fa);
  side = run(to_ubv, conversion);
  ASSERT_EQ(side.size(), 1U);
  const qrx::Symbol* f = tm.get_signature()->get_symbol(".uf.SymbolTag::FP_TO_UBV.8_23_8");
  ASSERT_NE(f, nullptr);
  // Here the encoder does offer a replacement: the function applied to the rounding mode and the
  // operand. The single side constraint ties it to the real conversion for values in range, and
  // out of range just the function is left.
  EXPECT_EQ(out, tm.make_uninterpreted_function(f, {rm, fa}));
  const Term_* even = tm.make_fprounding_even();
  const Term_* rounded = tm.make_fp_round_to_int(rm, fa);
  // The range is tested after rounding: toward zero, 255.5 becomes 255 and is in range, 256 is
  // not, and -0.5 becomes -0, which still counts as at least 0.
  const Term_* in_range = tm.make_and(
      tm.make_and(tm.make_and(tm.make_fp_le(tm.make_fp_rat_number(0, 8, 23, even), rounded),
                              tm.make_fp_lt(rounded, tm.make_fp_rat_number(256, 8, 23, even))),
                  tm.make_not(tm.make_fp_isnan(rounded))),
      tm.make_not(tm.make_fp_isinf(rounded)));
  EXPECT_EQ(side[0], tm.make_or(tm.make_not(in_range), tm.make_equal(out, conversion)));
  // The largest finite value of this format is 14, so the bound 256 turns into plus infinity. The
  // comparison then holds for each finite value, which is right, since 14 fits in 8 bits.
  const Term_* small = var("small", tm.get_fp_type(3, 2));
  side = run(to_ubv, tm.make_fp_to_ubv(8, rm, small));
  EXPECT_NE(side[0]->to_str().find(tm.make_fp_plus_inf(3, 2)->to_str()), std::string::npos)
      << "256 rounds to infinity in a format whose largest value is below it: "
      << side[0]->to_str();
}

} // namespace
