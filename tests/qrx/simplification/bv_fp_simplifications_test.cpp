// Tests of the bit-vector and floating-point simplification functors, with
// the standard simplifier installed and simplification on: operations on
// numerals and constants are folded as they are made, everything else is
// left to the rules or made unchanged.
#include "qrx/simplification/BVSimplifications.h"
#include "qrx/simplification/FPSimplifications.h"
#include "qrx/simplification/StdTermSimplifier.h"

#include "bv_term_reader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qrx::Term_;

// The order of the members matters: the reader and the simplifier are both built on tm, so it must
// be constructed first and destroyed last.
struct SimplifiedTest : ::testing::Test {
  qrx::TermManager tm;
  qrx_test::BvTermReader r{tm};
  qrx::StdTermSimplifier simpl{tm};
  SimplifiedTest() {
    tm.set_simplifier(&simpl);
    tm.set_simplification(true);
  }
};

TEST_F(SimplifiedTest, BitVectorOperationsOnNumeralsFold) {
  // Results wrap at the width: 16 * 17 = 272 leaves 16 in 8 bits. Signed rows read the top bit as
  // a sign, so bvsdiv(7_4, 14_4) is 7 / -2 = -3, written 13, with remainder 1. Rotating 171 left
  // by 9 in 8 bits is rotating it by 1, giving 87. Among the wide rows,
  // 633825300114114700748351602688 is 2^99, the top bit of 100, which a rotation by one brings
  // round to 1.
  const std::pair<const char*, const char*> cases[] = {
      {"bvadd(250_8, 10_8)", "4_8"},
      {"bvsub(0_8, 1_8)", "255_8"},
      {"bvmul(16_8, 17_8)", "16_8"},
      {"bvneg(0_8)", "0_8"},
      {"bvnot(0_8)", "255_8"},
      {"bvudiv(200_8, 7_8)", "28_8"},
      {"bvurem(200_8, 7_8)", "4_8"},
      {"bvsdiv(9_4, 2_4)", "13_4"},
      {"bvsrem(9_4, 2_4)", "15_4"},
      {"bvsdiv(7_4, 14_4)", "13_4"},
      {"bvsrem(7_4, 14_4)", "1_4"},
      {"bvlshl(1_8, 8_8)", "0_8"},
      {"bvlshr(128_8, 9_8)", "0_8"},
      {"bvashr(128_8, 3_8)", "240_8"},
      {"bvashr(128_8, 8_8)", "255_8"},
      {"bvashr(128_8, 200_8)", "255_8"},
      {"bvashr(64_8, 8_8)", "0_8"},
      {"bvrol(9, 171_8)", "87_8"},
      {"bvror(1, 171_8)", "213_8"},
      {"bvand(12_4, 10_4)", "8_4"},
      {"bvor(12_4, 10_4)", "14_4"},
      {"bvxor(12_4, 10_4)", "6_4"},
      {"extract(7, 4, 171_8)", "10_4"},
      {"concat(10_4, 11_4)", "171_8"},
      {"zext(4, 15_4)", "15_8"},
      {"sext(4, 8_4)", "248_8"},
      {"sext(4, 7_4)", "7_8"},
      {"sext(0, 7_4)", "7_4"},
      {"bvult(3_8, 200_8)", "true"},
      {"bvule(5_8, 5_8)", "true"},
      {"bvsle(5_8, 5_8)", "true"},
      {"bvslt(15_4, 0_4)", "true"},
      {"bvslt(0_4, 15_4)", "false"},
      // Widths above 64 fold exactly.
      {"bvnot(0_100)", "1267650600228229401496703205375_100"},
      {"bvadd(18446744073709551615_100, 1_100)", "18446744073709551616_100"},
      {"bvrol(1, 633825300114114700748351602688_100)", "1_100"},
      {"bvand(633825300114114700748351602689_100, 3_100)", "1_100"},
  };
  // Terms are compared by address, which works because the manager hands out the same term for the
  // same numeral. A failing row prints what the input became.
  for (const auto& [in, out] : cases)
    EXPECT_EQ(r.read(in), r.read(out)) << in << " gives " << r.read(in)->to_str();
  // This comparison yields a one-bit vector, not a Boolean, and the reader has no name for it, so
  // it is made directly.
  EXPECT_EQ(tm.make_bv_comp(r.read("3_8"), r.read("3_8")), r.read("1_1"));
  EXPECT_EQ(tm.make_bv_comp(r.read("3_8"), r.read("4_8")), r.read("0_1"));
}

// A shift amount can be a small number held in the wide form, as 2^64 - x
// leaves it: its value, not its storage, decides the shift.
TEST_F(SimplifiedTest, ShiftsByAmountsComputedInWideArithmeticFold) {
  // The numeral is 2^64 - 8, so its negation is 8, reached through a value too large for a signed
  // 64-bit number.
  const Term_* eight = tm.make_bv_neg(r.read("18446744073709551608_64"));
  // The shifts below say something about the amount only if it really is 8, hence an assertion
  // that ends the test. The shifts then give 2047 / 256 = 7 and 2^8 = 256, and all ones stay all
  // ones under the arithmetic shift.
  ASSERT_EQ(eight, r.read("8_64"));
  EXPECT_EQ(tm.make_bv_lshr(r.read("2047_64"), eight), r.read("7_64"));
  EXPECT_EQ(tm.make_bv_lshl(r.read("1_64"), eight), r.read("256_64"));
  EXPECT_EQ(tm.make_bv_ashr(r.read("18446744073709551615_64"), eight),
            r.read("18446744073709551615_64"));
}

TEST_F(SimplifiedTest, DivisionsByZeroAreNotFolded) {
  for (const char* in :
       {"bvudiv(7_8, 0_8)", "bvurem(7_8, 0_8)", "bvsdiv(7_8, 0_8)", "bvsrem(7_8, 0_8)"}) {
    const Term_* t = r.read(in);
    // Two children show that the application itself was kept; a folded result would be a numeral,
    // which the next line rules out as well.
    EXPECT_EQ(t->get_arity(), 2u) << in;
    EXPECT_FALSE(tm.is_number(t->get_symbol())) << in;
  }
}

TEST_F(SimplifiedTest, NeutralOperandsAndSelfComparisonsGoAway) {
  const Term_* x = r.var("x");
  const Term_* a = r.var("a");
  EXPECT_EQ(tm.make_bv_add(x, tm.make_bv_number(0, 8)), x);
  EXPECT_EQ(tm.make_bv_ult(x, x), tm.get_false_term());
  // In 8 bits 255 is the sign extension of the 4-bit 15, so the equality can drop the extension
  // and compare the narrow operand.
  EXPECT_EQ(tm.make_equal(tm.make_bv_sign_extend(4, a), tm.make_bv_number(255, 8)),
            tm.make_equal(a, tm.make_bv_number(15, 4)));
  EXPECT_EQ(r.read("bvult(y, x)"), r.read("bvult(y, x)"));
  EXPECT_EQ(r.read("bvadd(y, x)"), r.read("bvadd(x, y)")); // the older operand first
}

// ---- floating point, format (8, 23) ----------------------------------------------

struct FpTest : SimplifiedTest {
  // These initialisers run after the base fixture's constructor, so the manager already has its
  // simplifier installed and switched on.
  const Term_* rne = tm.make_fprounding_even();
  const Term_* rtz = tm.make_fprounding_zero();
  const Term_* rtp = tm.make_fprounding_plus_inf();

  const Term_* f(float v) {
    std::uint32_t bits = 0;
    // Copying the bytes keeps the exact bit pattern, including the sign of -0.0f, which a numeric
    // conversion would lose.
    std::memcpy(&bits, &v, sizeof bits);
    return tm.make_fp_bits_number(qrx::QNumber(static_cast<long>(bits)), 8, 23);
  }
  const Term_* bits(long b) { return tm.make_fp_bits_number(qrx::QNumber(b), 8, 23); }
  const Term_* d(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    // The pattern goes through decimal text because a double with its sign bit set gives a number
    // beyond the range of a signed 64-bit integer.
    return tm.make_fp_bits_number(qrx::QNumber::from_str(std::to_string(b)), 11, 52);
  }
  const Term_* bv(long v, unsigned long w) { return tm.make_bv_number(qrx::QNumber(v), w); }
  // The application of s to args as the functor makes it, with the range check given.
  template <class Conv> const Term_* convert(bool check, const qrx::Symbol* s, const Term_* x) {
    // Calling a functor built here bypasses the simplifier's own table, so the check can be
    // switched off for one conversion. The arguments follow the order of the term's children,
    // rounding mode first.
    Conv conv(check);
    std::vector<const Term_*> args = {rne, x};
    return conv(tm, s, args);
  }
  bool folded(const Term_* t) { return tm.is_number(t->get_symbol()); }
};

TEST_F(FpTest, ConstantOperationsFoldUnderConstantRoundingModes) {
  // One term stands for NaN. Rows that expect it can compare addresses, although the
  // floating-point equality of NaN with itself folds to false.
  const Term_* nan = tm.make_fp_nan(8, 23);
  const Term_* inf = tm.make_fp_plus_inf(8, 23);
  const Term_* T = tm.get_true_term();
  const Term_* F = tm.get_false_term();
  // Several rows differ only in rounding. 2.5 is a tie and goes to the even 2, but up to 3 towards
  // plus infinity. 16777217 is 2^24 + 1, one bit too long for the 24-bit significand, and becomes
  // 16777216 or, rounded up, 16777218. The double 0.1 lies between two floats whose patterns
  // differ by one, and rounding towards zero takes the smaller. Other rows pin the sign of zero:
  // -0.4 rounds to -0.0, and the two zeros are equal and neither is less. As an IEEE pattern,
  // 2143289345 is a NaN unlike the one written out, yet it reads back as the same NaN term.
  const std::pair<const Term_*, const Term_*> cases[] = {
      {tm.make_fp_add(rne, f(1), f(2)), bits(1077936128)},
      {tm.make_fp_sub(rne, f(1), f(2)), f(-1)},
      {tm.make_fp_mul(rne, f(3), f(2)), f(6)},
      {tm.make_fp_div(rne, f(1), f(0)), inf},
      {tm.make_fp_div(rne, f(0), f(0)), nan},
      {tm.make_fp_sqrt(rne, f(-1)), nan},
      {tm.make_fp_sqrt(rne, f(4)), f(2)},
      {tm.make_fp_round_to_int(rne, f(2.5)), f(2)},
      {tm.make_fp_round_to_int(rtp, f(2.5)), f(3)},
      {tm.make_fp_round_to_int(rtz, f(2.5)), f(2)},
      {tm.make_fp_round_to_int(rne, f(-0.4f)), f(-0.0f)},
      {tm.make_fp_min(f(1), nan), f(1)},
      {tm.make_fp_min(nan, f(1)), f(1)},
      {tm.make_fp_min(nan, nan), nan},
      {tm.make_fp_max(f(-1), f(2)), f(2)},
      {tm.make_fp_neg(nan), nan},
      {tm.make_fp_neg(f(0)), f(-0.0f)},
      {tm.make_fp_abs(f(-0.0f)), f(0)},
      {tm.make_fp_equal(nan, nan), F},
      {tm.make_fp_equal(f(0), f(-0.0f)), T},
      {tm.make_fp_lt(f(-0.0f), f(0)), F},
      {tm.make_fp_le(f(-0.0f), f(0)), T},
      {tm.make_fp_cast(8, 23, rne, d(0.1)), bits(1036831949)},
      {tm.make_fp_cast(8, 23, rtz, d(0.1)), bits(1036831948)},
      {tm.make_fp_to_sbv(8, rtz, f(127.4f)), bv(127, 8)},
      {tm.make_fp_to_sbv(8, rne, f(-128)), bv(128, 8)},
      {tm.make_fp_to_sbv(8, rne, f(127.5f)), bv(128, 8)},
      {tm.make_fp_to_ubv(8, rne, f(254)), bv(254, 8)},
      {tm.make_fp_to_ubv(8, rne, f(-0.0f)), bv(0, 8)},
      {tm.make_fp_from_sbv(8, 23, rne, bv(255, 8)), f(-1)},
      {tm.make_fp_from_ubv(8, 23, rne, bv(255, 8)), f(255)},
      {tm.make_fp_from_ubv(8, 23, rne, bv(16777217, 32)), f(16777216)},
      {tm.make_fp_from_ubv(8, 23, rtz, bv(16777217, 32)), f(16777216)},
      {tm.make_fp_from_ubv(8, 23, rtp, bv(16777217, 32)), f(16777218)},
      {tm.make_fp_as_ieeebv(inf), bv(2139095040, 32)},
      {tm.make_fp_as_ieeebv(nan), bv(4286578689, 32)},
      {tm.make_fp_from_ieeebv(8, 23, bv(2143289345, 32)), nan},
      {tm.make_fp_isneg(f(-0.0f)), T},
      {tm.make_fp_ispos(f(0)), T},
      {tm.make_fp_isneg(nan), F},
      {tm.make_fp_ispos(nan), F},
      {tm.make_fp_iszero(f(-0.0f)), T},
      {tm.make_fp_issubnormal(bits(1)), T},
      {tm.make_fp_isnormal(bits(1)), F},
      {tm.make_fp_isinf(inf), T},
      {tm.make_fp_isnan(nan), T},
  };
  // The operations were already folded while the array was being built, so the terms no longer
  // show what was asked for; the index identifies the row.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i << ": " << cases[i].first->to_str()
                                               << " instead of " << cases[i].second->to_str();
}

TEST_F(FpTest, UnfoldedTermsKeepOrOrderTheirOperands) {
  const qrx::Type* f32 = tm.get_fp_type(8, 23);
  // A variable rounding mode and variable operands leave nothing to compute, so what remains
  // visible is how the functors arrange the operands.
  const Term_* rm = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const Term_* a = tm.make_constant(tm.make_symbol("fa", f32));
  const Term_* b = tm.make_constant(tm.make_symbol("fb", f32));
  EXPECT_EQ(tm.make_fp_add(rm, b, a), tm.make_fp_add(rm, a, b));
  // Child 0 is the rounding mode, so the first operand is child 1. The variable a was made before
  // b and comes first in the commutative operations.
  EXPECT_EQ(tm.make_fp_add(rm, b, a)->get_child(1), a);
  EXPECT_EQ(tm.make_fp_mul(rm, b, a)->get_child(1), a);
  EXPECT_EQ(tm.make_fp_equal(b, a), tm.make_fp_equal(a, b));
  // Subtraction and division are not commutative, so swapping their operands would change the
  // meaning; they must stay as given.
  EXPECT_EQ(tm.make_fp_sub(rm, b, a)->get_child(1), b);
  EXPECT_EQ(tm.make_fp_div(rm, b, a)->get_child(1), b);
  // A value already in the target format needs no rounding, so the cast disappears even though the
  // mode is unknown.
  EXPECT_EQ(tm.make_fp_cast(8, 23, rm, a), a); // to its own format
  // None of these may become a numeral. The minimum or maximum of two zeros with opposite signs
  // may be either zero, and NaN and infinity have no integer value. 128 lies above the signed
  // 8-bit maximum of 127.
  for (const Term_* t :
       {tm.make_fp_min(f(0), f(-0.0f)), tm.make_fp_max(f(-0.0f), f(0)),
        tm.make_fp_to_sbv(8, rne, f(128)), tm.make_fp_to_sbv(8, rne, tm.make_fp_plus_inf(8, 23)),
        tm.make_fp_to_ubv(8, rne, f(255)), tm.make_fp_to_ubv(8, rtz, f(-0.5f)),
        tm.make_fp_to_sbv(8, rne, tm.make_fp_nan(8, 23))})
    EXPECT_FALSE(folded(t)) << t->to_str();
}

TEST_F(FpTest, WithoutTheRangeCheckEveryConstantConverts) {
  using qrx::termsimpl::FpToSBvSimpl;
  using qrx::termsimpl::FpToUBvSimpl;
  // The symbols carry the source format (8, 23) and the result width 8; convert needs them because
  // it calls the functor without going through a maker.
  const qrx::Symbol* sbv = tm.make_fp_to_sbv_symbol(8, 23, 8);
  const qrx::Symbol* ubv = tm.make_fp_to_ubv_symbol(8, 23, 8);
  // With the check off, NaN gives 0 and other values are reduced modulo 2^8: 300 leaves 44, -300
  // leaves -300 + 512 = 212, and -3 leaves 253.
  EXPECT_EQ(convert<FpToSBvSimpl>(false, sbv, tm.make_fp_nan(8, 23)), bv(0, 8));
  EXPECT_EQ(convert<FpToSBvSimpl>(false, sbv, f(300)), bv(44, 8));
  EXPECT_EQ(convert<FpToSBvSimpl>(false, sbv, f(-300)), bv(212, 8));
  EXPECT_EQ(convert<FpToUBvSimpl>(false, ubv, f(300)), bv(44, 8));
  EXPECT_EQ(convert<FpToUBvSimpl>(false, ubv, f(-3)), bv(253, 8));
  // The same symbol and input as two lines above, with the check on: the flag alone decides
  // whether the conversion folds.
  EXPECT_FALSE(folded(convert<FpToUBvSimpl>(true, ubv, f(300))));
}

} // namespace

namespace {

// Each instance is an ordinary function of one signature, so checks for different classes fit in
// one table. A null pointer casts to null, so a tag without a functor fails its row instead of
// crashing.
template <class F> bool of(qrx::StdTermSimplifier::simpl_fun* f) {
  return dynamic_cast<F*>(f) != nullptr;
}

TEST(StandardTableTest, FilesTheBitVectorAndFloatingPointFunctorsByTag) {
  qrx::TermManager tm;
  // The simplifier is not installed in the manager here, because its table is queried directly and
  // no term is made.
  qrx::StdTermSimplifier simpl(tm);
  namespace ts = qrx::termsimpl;
  using qrx::SymbolTag;
  // A functor filed under the wrong tag would rewrite terms of another operator, so each tag is
  // paired with the exact class expected. A new bit-vector or floating-point functor needs a row
  // here to be covered.
  const struct {
    SymbolTag::tag tag;
    bool (*check)(qrx::StdTermSimplifier::simpl_fun*);
  } table[] = {
      {SymbolTag::BV_CONCAT, &of<ts::BVConcatSimpl>},
      {SymbolTag::BV_EXTRACT, &of<ts::BVSelectSimpl>},
      {SymbolTag::BV_NOT, &of<ts::BVNotSimpl>},
      {SymbolTag::BV_AND, &of<ts::BVAndSimpl>},
      {SymbolTag::BV_OR, &of<ts::BVOrSimpl>},
      {SymbolTag::BV_XOR, &of<ts::BVXorSimpl>},
      {SymbolTag::BV_ULT, &of<ts::BVUltSimpl>},
      {SymbolTag::BV_SLT, &of<ts::BVSltSimpl>},
      {SymbolTag::BV_ULE, &of<ts::BVUleSimpl>},
      {SymbolTag::BV_SLE, &of<ts::BVSleSimpl>},
      {SymbolTag::BV_COMP, &of<ts::BVCompSimpl>},
      {SymbolTag::BV_NEG, &of<ts::BVNegSimpl>},
      {SymbolTag::BV_ADD, &of<ts::BVAddSimpl>},
      {SymbolTag::BV_SUB, &of<ts::BVSubSimpl>},
      {SymbolTag::BV_MUL, &of<ts::BVMulSimpl>},
      {SymbolTag::BV_UDIV, &of<ts::BVUdivSimpl>},
      {SymbolTag::BV_SDIV, &of<ts::BVSdivSimpl>},
      {SymbolTag::BV_UREM, &of<ts::BVUremSimpl>},
      {SymbolTag::BV_SREM, &of<ts::BVSremSimpl>},
      {SymbolTag::BV_LSHL, &of<ts::BVLslSimpl>},
      {SymbolTag::BV_LSHR, &of<ts::BVLsrSimpl>},
      {SymbolTag::BV_ASHR, &of<ts::BVAsrSimpl>},
      {SymbolTag::BV_ROL, &of<ts::BVRolSimpl>},
      {SymbolTag::BV_ROR, &of<ts::BVRorSimpl>},
      {SymbolTag::BV_ZEXT, &of<ts::BVZextSimpl>},
      {SymbolTag::BV_SEXT, &of<ts::BVSextSimpl>},
      {SymbolTag::FP_ADD, &of<ts::FpAddSimpl>},
      {SymbolTag::FP_SUB, &of<ts::FpSubSimpl>},
      {SymbolTag::FP_MUL, &of<ts::FpMulSimpl>},
      {SymbolTag::FP_DIV, &of<ts::FpDivSimpl>},
      {SymbolTag::FP_SQRT, &of<ts::FpSqrtSimpl>},
      {SymbolTag::FP_NEG, &of<ts::FpNegSimpl>},
      {SymbolTag::FP_CAST, &of<ts::FpCastSimpl>},
      {SymbolTag::FP_ROUND_TO_INT, &of<ts::FpRoundToIntSimpl>},
      {SymbolTag::FP_ABS, &of<ts::FpAbsSimpl>},
      {SymbolTag::FP_MIN, &of<ts::FpMinSimpl>},
      {SymbolTag::FP_MAX, &of<ts::FpMaxSimpl>},
      {SymbolTag::FP_EQ, &of<ts::FpEqSimpl>},
      {SymbolTag::FP_LT, &of<ts::FpLtSimpl>},
      {SymbolTag::FP_LE, &of<ts::FpLeSimpl>},
      {SymbolTag::FP_TO_SBV, &of<ts::FpToSBvSimpl>},
      {SymbolTag::FP_TO_UBV, &of<ts::FpToUBvSimpl>},
      {SymbolTag::FP_FROM_SBV, &of<ts::FpFromSBvSimpl>},
      {SymbolTag::FP_FROM_UBV, &of<ts::FpFromUBvSimpl>},
      {SymbolTag::FP_AS_IEEEBV, &of<ts::FpAsIEEEBvSimpl>},
      {SymbolTag::FP_FROM_IEEEBV, &of<ts::FpFromIEEEBvSimpl>},
      {SymbolTag::FP_ISNAN, &of<ts::FpIsNaNSimpl>},
      {SymbolTag::FP_ISINF, &of<ts::FpIsInfSimpl>},
      {SymbolTag::FP_ISZERO, &of<ts::FpIsZeroSimpl>},
      {SymbolTag::FP_ISSUBNORMAL, &of<ts::FpIsSubnormalSimpl>},
      {SymbolTag::FP_ISNORMAL, &of<ts::FpIsNormalSimpl>},
      {SymbolTag::FP_ISNEG, &of<ts::FpIsNegSimpl>},
      {SymbolTag::FP_ISPOS, &of<ts::FpIsPosSimpl>},
  };
  // Expectations do not stop the loop, so one run reports every misfiled tag by name.
  for (const auto& row : table)
    EXPECT_TRUE(row.check(simpl.get_simplification(row.tag))) << SymbolTag::to_str(row.tag);
  // The table makes both conversions with the range check on.
  auto* sbv = dynamic_cast<ts::FpToSBvSimpl*>(simpl.get_simplification(SymbolTag::FP_TO_SBV));
  auto* ubv = dynamic_cast<ts::FpToUBvSimpl*>(simpl.get_simplification(SymbolTag::FP_TO_UBV));
  // The null test comes first, so a wrong class in the table fails the expectation without
  // dereferencing a null pointer. The fixture's conversions of NaN and 128 stay unfolded through
  // this flag, which convert can turn off.
  EXPECT_TRUE(sbv != nullptr && sbv->check_range);
  EXPECT_TRUE(ubv != nullptr && ubv->check_range);
}

} // namespace
