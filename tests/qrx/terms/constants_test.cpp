// Tests of constant terms: symbols without arguments, rounding modes,
// floating-point constants from bit patterns and from rationals, and the
// listing of finite domains.
#include "qrx/terms/TermManager.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx_test::TermManagerTest;

// Checks constant terms by building them through the fixture's manager `tm` and comparing either
// their printed text or their address. Address comparison works because equal requests to one
// manager give back one term, so it also shows when two routes lead to the same constant. Refused
// requests go through `error_of`, which yields the message to compare. This helper turns a listed
// domain into strings, keeping the order, so the domain tests check the sequence as well as the
// contents.
std::vector<std::string> texts(const std::vector<const Term_*>& terms) {
  std::vector<std::string> out;
  for (const Term_* t : terms)
    out.push_back(t->to_str());
  return out;
}

TEST_F(TermManagerTest, ConstantsAndRoundingModes) {
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));
  // `f` takes one argument, so it can't stand alone as a constant; the arity is compared before a
  // term comes back.
  EXPECT_EQ(error_of([&] { tm.make_constant(f); }), "wrong arity for symbol f. expected 1, got 0");
  const Term_* modes[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(),
                          tm.make_fprounding_plus_inf(), tm.make_fprounding_minus_inf()};
  EXPECT_EQ(tm.make_fprounding_even(), modes[0]);
  EXPECT_EQ(tm.make_fprounding_minus_inf(), modes[3]);
  EXPECT_EQ(modes[2]->to_str(), "`fprounding_plus_inf`");
  EXPECT_TRUE(tm.is_fprounding_zero(modes[1]->get_symbol()));
  EXPECT_EQ(tm.make_fprounding_zero_symbol(), tm.get_fprounding_zero());
  // The predicates look at the symbol, not at its type: a user constant of the rounding mode type
  // is not one of the built-in modes.
  const Term_* user_mode = var("rm", tm.get_fprounding_type());
  EXPECT_FALSE(tm.is_fprounding_even(user_mode->get_symbol()));
}

TEST_F(TermManagerTest, FloatingPointBitPatterns) {
  // The format has 1 sign bit, 8 exponent bits and 23 mantissa bits, 32 in total, so the largest
  // accepted pattern is 4294967295 and the first row is one above it.
  const struct {
    QNumber bits;
    const char* message;
  } refusals[] = {
      {QNumber::from_str("4294967296"), "the number 4294967296 doesn't fit in 32 bits"},
      {-1, "can't make a FP number from a negative number: -1"},
      {QNumber(1) / QNumber(2), "can't make a FP number from a fractional number: 1/2"},
  };
  for (const auto& r : refusals)
    EXPECT_EQ(error_of([&] { tm.make_fp_bits_number(r.bits, 8, 23); }), r.message);
  // The bits are 0, which fits any width, so only the exponent width of 1 can cause this refusal.
  EXPECT_EQ(error_of([&] { tm.make_fp_bits_number(0, 1, 23); }),
            "too small exponent and/or mantissa width for FP numbers: 1, 23 (min is 2, 2)");

  // 2143289344 is 0x7FC00000 and 4286578689 is 0xFF800001. Both have an all-ones exponent and a
  // nonzero mantissa, so both are NaN, and they share one term that carries the second pattern as
  // its name.
  const Term_* nan = tm.make_fp_bits_number(QNumber::from_str("2143289344"), 8, 23);
  EXPECT_EQ(tm.make_fp_bits_number(QNumber::from_str("4286578689"), 8, 23), nan);
  EXPECT_EQ(nan->to_str(), "4286578689_8_23");
  // 0x7F800000 has the all-ones exponent but a zero mantissa. That is plus infinity, so it must
  // keep its own pattern and not be folded into NaN.
  EXPECT_EQ(tm.make_fp_bits_number(QNumber::from_str("2139095040"), 8, 23)->to_str(),
            "2139095040_8_23");
  QNumber v;
  // The value read back is the shared NaN pattern, not the 2143289344 that was asked for.
  EXPECT_TRUE(tm.is_number(nan->get_symbol(), &v));
  EXPECT_EQ(v.to_str(), "4286578689");
  EXPECT_EQ(tm.type_of(nan), tm.get_fp_type(8, 23));
  // Plus zero and minus zero (only bit 31 set, 2147483648) are equal in floating-point comparison
  // but must stay different terms.
  EXPECT_NE(tm.make_fp_bits_number(0, 8, 23),
            tm.make_fp_bits_number(QNumber::from_str("2147483648"), 8, 23));
  // Takes the name the numeral would use. The maker finds the existing symbol by name and has to
  // refuse it, because its type is Int.
  var("5_8_23", Int);
  EXPECT_EQ(error_of([&] { tm.make_fp_bits_number(5, 8, 23); }),
            "a symbol for 5_8_23 already exists, but it has the wrong type: Int");
}

TEST_F(TermManagerTest, FloatingPointConstants) {
  const Term_* third_up =
      tm.make_fp_rat_number(QNumber(1) / QNumber(3), 8, 23, tm.make_fprounding_plus_inf());
  // 1/3 lies between the patterns 1051372202 and 1051372203. The cut-off tail is two thirds of the
  // last place, above one half, so rounding to even goes up like plus infinity. The value is
  // positive, so rounding to zero and to minus infinity both go down.
  const struct {
    const Term_* rm;
    const char* bits;
  } thirds[] = {{tm.make_fprounding_even(), "1051372203"},
                {tm.make_fprounding_plus_inf(), "1051372203"},
                {tm.make_fprounding_zero(), "1051372202"},
                {tm.make_fprounding_minus_inf(), "1051372202"}};
  for (const auto& t : thirds)
    EXPECT_EQ(tm.make_fp_rat_number(QNumber(1) / QNumber(3), 8, 23, t.rm)->to_str(),
              std::string(t.bits) + "_8_23");
  // The rounding mode is used up in computing the bits and is no part of the term, so two modes
  // with the same result give the same term.
  EXPECT_EQ(tm.make_fp_rat_number(QNumber(1) / QNumber(3), 8, 23, tm.make_fprounding_even()),
            third_up);
  const Term_* rm = var("rm", tm.get_fprounding_type());
  // The bits are computed when the term is made, which needs a known mode. A symbolic mode is
  // refused even for 1, which every mode represents exactly.
  EXPECT_EQ(error_of([&] { tm.make_fp_rat_number(1, 8, 23, rm); }),
            "unsupported rounding mode: rm");
  // Plus infinity is 255 * 2^23 = 2139095040; minus infinity adds the sign bit, 2^31, giving
  // 4286578688. The NaN pattern below is that plus one.
  EXPECT_EQ(tm.make_fp_plus_inf(8, 23)->to_str(), "2139095040_8_23");
  EXPECT_EQ(tm.make_fp_minus_inf(8, 23)->to_str(), "4286578688_8_23");
  EXPECT_EQ(tm.make_fp_nan(8, 23)->to_str(), "4286578689_8_23");
  EXPECT_EQ(tm.make_fp_nan(8, 23), tm.make_fp_nan(8, 23));
  // The same rule at double width: sign and all eleven exponent bits set, mantissa 1, which is
  // 0xFFF0000000000001.
  EXPECT_EQ(tm.make_fp_nan(11, 52)->to_str(), "18442240474082181121_11_52");
}

TEST_F(TermManagerTest, FiniteDomains) {
  std::vector<const Term_*> out;
  EXPECT_TRUE(tm.get_finite_domain(Bool, out));
  EXPECT_EQ(texts(out), (std::vector<std::string>{"`false`", "`true`"}));
  out.clear();
  EXPECT_TRUE(tm.get_finite_domain(tm.get_bv_type(2), out));
  EXPECT_EQ(texts(out), (std::vector<std::string>{"0_2", "1_2", "2_2", "3_2"}));
  out.clear();
  // The last argument caps the listing. Of the 256 values the first three are given, and the call
  // still reports success.
  EXPECT_TRUE(tm.get_finite_domain(tm.get_bv_type(8), out, 3));
  EXPECT_EQ(texts(out), (std::vector<std::string>{"0_8", "1_8", "2_8"}));
  out.clear();
  // A cap above the size of the domain has no effect: two bits give four values.
  EXPECT_TRUE(tm.get_finite_domain(tm.get_bv_type(2), out, 10));
  EXPECT_EQ(out.size(), 4u);
  out.clear();
  EXPECT_TRUE(tm.get_finite_domain(tm.get_fprounding_type(), out));
  EXPECT_EQ(out, (std::vector<const Term_*>{tm.make_fprounding_even(), tm.make_fprounding_zero(),
                                            tm.make_fprounding_plus_inf(),
                                            tm.make_fprounding_minus_inf()}));
  out.clear();
  EXPECT_TRUE(tm.get_finite_domain(tm.get_enum_type("Color", {"red", "green"}), out));
  EXPECT_EQ(texts(out), (std::vector<std::string>{"red", "green"}));
  out.clear();
  // An infinite type is reported by the return value and leaves the vector untouched, so no clear
  // is needed before the next listing.
  EXPECT_FALSE(tm.get_finite_domain(Int, out));
  EXPECT_TRUE(out.empty());

  // (2, 2): NaN, -inf, the negatives up to -0, +0, the positives, +inf.
  EXPECT_TRUE(tm.get_finite_domain(tm.get_fp_type(2, 2), out));
  // Five bits give 32 patterns. The all-ones exponent covers 8 of them: 2 infinities and 6 NaNs.
  // The NaNs count as one value, so 32 - 6 + 1 = 27.
  ASSERT_EQ(out.size(), 27u);
  EXPECT_EQ(out[0], tm.make_fp_nan(2, 2));
  EXPECT_EQ(out[1], tm.make_fp_minus_inf(2, 2));
  // Each sign has 12 finite values. The negatives fill positions 2 to 13 and end at -0, whose
  // pattern is the sign bit alone, 16; the positives start at 14.
  EXPECT_EQ(out[13]->to_str(), "16_2_2"); // -0
  EXPECT_EQ(out[14]->to_str(), "0_2_2");  // +0
  EXPECT_EQ(out[26], tm.make_fp_plus_inf(2, 2));
  out.clear();
  EXPECT_TRUE(tm.get_finite_domain(tm.get_fp_type(2, 2), out, 2));
  EXPECT_EQ(out.size(), 2u);
}

} // namespace
