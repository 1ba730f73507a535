// Tests of the Boolean, arithmetic and conversion simplifications as the
// term manager's makers meet them with the standard simplifier installed:
// each case is the term a maker answers and the term expected.
#include "qrx/simplification/BoolArithSimplifications.h"

#include "qrx/simplification/simplifier_env.h"

#include <gtest/gtest.h>

namespace {

using qrx::QNumber;
using qrx::Term_;

// Calls the term manager's makers with the standard simplifier installed and compares each answer
// with one exact term. Expected terms that must not depend on the simplifier are built with plain,
// which fixes symbol and argument order. Commutative operators sort their arguments by identifier,
// so many expectations rest on the order in which the variables are created. The last test asks
// is_value directly which terms count as values.
struct BoolArithTest : qrx_test::SimplifiedTermTest {
  // The order of these fields matters: a variable created earlier has the smaller identifier, so
  // the makers answer p before q, x before y and x before r.
  const Term_* p = var("p", Bool);
  const Term_* q = var("q", Bool);
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* r = var("r", Real);

  // The same with the two arguments by increasing identifier.
  const Term_* ordered(const char* name, const Term_* a, const Term_* b) {
    // Meant for arguments such as a numeral, whose identifier depends on what was created before
    // it.
    return a->get_id() < b->get_id() ? plain(name, {a, b}) : plain(name, {b, a});
  }
};

TEST_F(BoolArithTest, Connectives) {
  const Term_* np = tm.make_not(p);
  // Besides the constant and repeated arguments, the cases try both argument orders, since a rule
  // that looks at one side alone would miss the other.
  qrx_test::expect_cases({
      {"p and not p", tm.make_and(p, np), F},
      {"not p and p", tm.make_and(np, p), F},
      {"p or not p", tm.make_or(p, np), T},
      {"p iff not p", tm.make_iff(p, np), F},
      {"p and p", tm.make_and(p, p), p},
      {"true and q", tm.make_and(T, q), q},
      {"q and false", tm.make_and(q, F), F},
      {"false or q", tm.make_or(F, q), q},
      {"q or true", tm.make_or(q, T), T},
      {"q and p, ordered", tm.make_and(q, p), plain("and", {p, q})},
      {"q or p, ordered", tm.make_or(q, p), plain("or", {p, q})},
      {"not not p", tm.make_not(np), p},
      {"not true", tm.make_not(T), F},
      {"not false", tm.make_not(F), T},
      {"p iff p", tm.make_iff(p, p), T},
      {"true iff q", tm.make_iff(T, q), q},
      {"false iff q", tm.make_iff(F, q), tm.make_not(q)},
      {"q iff false", tm.make_iff(q, F), tm.make_not(q)},
      {"q iff p, ordered", tm.make_iff(q, p), plain("iff", {p, q})},
      {"ite(true, x, y)", tm.make_term_ite(T, x, y), x},
      {"ite(false, x, y)", tm.make_term_ite(F, x, y), y},
      {"ite(p, x, x)", tm.make_term_ite(p, x, x), x},
  });
}

TEST_F(BoolArithTest, SumsProductsQuotientsAndFloors) {
  // One real argument is enough to turn a sum or product into its _rat form. Division by 0 stays
  // as it is, while division by another numeral becomes a product, r / 4 being 1/4 * r. Floor
  // rounds down and not towards zero, so -7/2 gives -4. An integer summand moves out of a floor:
  // floor(x + 5/2) is x + 2, but r + r has no such summand and stays.
  qrx_test::expect_cases({
      {"2 + 3", tm.make_plus(num(2), num(3)), num(5)},
      {"x + 0", tm.make_plus(x, num(0)), x},
      {"0 + x", tm.make_plus(num(0), x), x},
      {"y + x, integers", tm.make_plus(y, x), plain("+_int", {x, y})},
      {"x + r, one real", tm.make_plus(x, r), plain("+_rat", {x, r})},
      {"2 * 3", tm.make_times(num(2), num(3)), num(6)},
      {"3 * x", tm.make_times(num(3), x), plain("*_int", {num(3), x})},
      {"x * 3", tm.make_times(x, num(3)), plain("*_int", {num(3), x})},
      {"1 * x", tm.make_times(num(1), x), x},
      {"x * 1", tm.make_times(x, num(1)), x},
      {"0 * r", tm.make_times(num(0), r), num(0)},
      {"r * 0", tm.make_times(r, num(0)), num(0)},
      {"y * x", tm.make_times(y, x), plain("*_int", {x, y})},
      {"r * x", tm.make_times(r, x), plain("*_rat", {x, r})},
      {"x / 0 stays", tm.make_divide(x, num(0)), plain("/_rat", {x, num(0)})},
      {"6 / 4", tm.make_divide(num(6), num(4)), num(3, 2)},
      {"r / 1", tm.make_divide(r, num(1)), r},
      {"r / 4", tm.make_divide(r, num(4)), plain("*_rat", {num(1, 4), r})},
      {"floor(7/2)", tm.make_floor(num(7, 2)), num(3)},
      {"floor(-7/2)", tm.make_floor(num(-7, 2)), num(-4)},
      {"floor(x)", tm.make_floor(x), x},
      {"floor(r)", tm.make_floor(r), plain("floor", {r})},
      {"floor(x + r)", tm.make_floor(tm.make_plus(x, r)), plain("+_int", {x, plain("floor", {r})})},
      {"floor(x + 5/2)", tm.make_floor(tm.make_plus(x, num(5, 2))), ordered("+_int", num(2), x)},
      {"floor(r + r)", tm.make_floor(tm.make_plus(r, r)), plain("floor", {plain("+_rat", {r, r})})},
  });
}

TEST_F(BoolArithTest, CongruencesAndPowers) {
  const QNumber three(3);
  // Numerals are gathered on the right and reduced by the modulus: x + 5 = 2 mod 3 becomes x = 2 -
  // 5 = -3, which is 0. In 3 = x + 1 the variable is on the right, so the sides change places and
  // x = 3 - 1 = 2. Whole exponents are expanded, -1 into a quotient, but 1/2 is not.
  qrx_test::expect_cases({
      {"x = y mod 1", tm.make_int_modular_congruence(QNumber(1), x, y), T},
      {"7 = 4 mod 3", tm.make_int_modular_congruence(three, num(7), num(4)), T},
      {"7 = 5 mod 3", tm.make_int_modular_congruence(three, num(7), num(5)), F},
      {"x + 5 = 2 mod 3", tm.make_int_modular_congruence(three, tm.make_plus(x, num(5)), num(2)),
       tm.do_make_term(tm.make_int_modular_congruence_symbol(three), {x, num(0)})},
      {"3 = x + 1 mod 3, negated",
       tm.make_int_modular_congruence(three, num(3), tm.make_plus(x, num(1))),
       tm.do_make_term(tm.make_int_modular_congruence_symbol(three), {x, num(2)})},
      {"pow(x, 2)", tm.make_pow(x, num(2)), plain("*_int", {x, x})},
      {"pow(x, 0)", tm.make_pow(x, num(0)), num(1)},
      {"pow(r, -1)", tm.make_pow(r, num(-1)), plain("/_rat", {num(1), r})},
      {"pow(2, 10)", tm.make_pow(num(2), num(10)), num(1024)},
      {"pow(x, 1/2) stays", tm.make_pow(x, num(1, 2)), plain("pow", {x, num(1, 2)})},
  });
}

TEST_F(BoolArithTest, PowersWithHugeExponentsStayPlain) {
  const qrx::Term_* big = num(2147483647);
  // Taken after big exists, so that the numeral itself is not counted as growth.
  const std::uint64_t before = tm.get_bank()->size();
  EXPECT_EQ(tm.make_pow(x, big), plain("pow", {x, big}));
  // Expanding the power would fill the bank with products; leaving it plain adds next to nothing.
  EXPECT_LT(tm.get_bank()->size(), before + 4);
  // The limit is inclusive: an exponent equal to it is still expanded, and one more keeps the
  // power.
  const qrx::Term_* bound = num(qrx::termsimpl::kMaxPowExpansion);
  EXPECT_NE(tm.get_tag(tm.make_pow(x, bound)->get_symbol()), qrx::SymbolTag::POW);
  EXPECT_EQ(tm.get_tag(tm.make_pow(x, num(qrx::termsimpl::kMaxPowExpansion + 1))->get_symbol()),
            qrx::SymbolTag::POW);
}

TEST_F(BoolArithTest, ConversionsBetweenIntegersAndBitVectors) {
  const Term_* y4 = var("y4", tm.get_bv_type(4));
  const Term_* y8 = var("y8", tm.get_bv_type(8));
  // Conversion to 8 bits works modulo 256: -1 becomes 255, 300 becomes 300 - 256 = 44, and -256
  // becomes 0. Read as signed, 255 is 255 - 256 = -1, while 127 keeps its value. Going from 4 bits
  // to 8 through the integers is an extension by 4 bits, with zeros for the unsigned reading and
  // with the sign for the signed one. At equal widths both conversions vanish.
  qrx_test::expect_cases({
      {"int_to_bv8(-1)", tm.make_int_to_bv(8, num(-1)), tm.make_bv_number(255, 8)},
      {"int_to_bv8(300)", tm.make_int_to_bv(8, num(300)), tm.make_bv_number(44, 8)},
      {"int_to_bv8(-256)", tm.make_int_to_bv(8, num(-256)), tm.make_bv_number(0, 8)},
      {"int_from_sbv(255_8)", tm.make_int_from_sbv(tm.make_bv_number(255, 8)), num(-1)},
      {"int_from_sbv(127_8)", tm.make_int_from_sbv(tm.make_bv_number(127, 8)), num(127)},
      {"int_from_ubv(255_8)", tm.make_int_from_ubv(tm.make_bv_number(255, 8)), num(255)},
      {"int_to_bv8(ubv2int(y4))", tm.make_int_to_bv(8, tm.make_int_from_ubv(y4)),
       tm.make_bv_zero_extend(4, y4)},
      {"int_to_bv8(sbv2int(y4))", tm.make_int_to_bv(8, tm.make_int_from_sbv(y4)),
       tm.make_bv_sign_extend(4, y4)},
      {"int_to_bv8(ubv2int(y8))", tm.make_int_to_bv(8, tm.make_int_from_ubv(y8)), y8},
  });
  // From 8 bits down to 4 there is nothing to extend, and the conversion must remain on top.
  const Term_* wide = tm.make_int_to_bv(4, tm.make_int_from_ubv(y8));
  EXPECT_EQ(wide->get_symbol(), tm.make_int_to_bv_symbol(4));
}

TEST_F(BoolArithTest, ValuesOfEverySort) {
  const qrx::Type* arr = tm.get_array_type(Int, Int);
  const Term_* c0 = tm.make_array_const(arr, num(0));
  // Must come before the next line, which looks up the symbol red that this declaration creates.
  const qrx::Type* color = tm.get_enum_type("color", {"red", "green"});
  const qrx::Term_* red = tm.make_constant(tm.get_signature()->get_symbol("red"));
  const Term_* marked = var("@m", tm.get_simple_type("U"));
  // Keeps the simplifier out of the quotient, so that the table below gets the bare term 1/0.
  tm.set_simplification(false);
  const Term_* div0 = tm.make_divide(num(1), num(0));
  tm.set_simplification(true);
  (void)color;
  // The two flags are the answers expected from is_value with its last argument false and true.
  // Only the constant @m has different ones. A write into a constant array is a value with a
  // numeral index, but not with the variable x.
  const struct {
    const char* what;
    const Term_* t;
    bool value;
    bool value_if_marked;
  } cases[] = {
      {"true", T, true, true},
      {"p", p, false, false},
      {"3/2", num(3, 2), true, true},
      {"x", x, false, false},
      {"1/0", div0, true, true},
      {"bit-vector numeral", tm.make_bv_number(3, 4), true, true},
      {"rounding mode", tm.make_fprounding_zero(), true, true},
      {"constant array of 0", c0, true, true},
      {"write 1 at 2 into it", tm.make_array_write(c0, num(2), num(1)), true, true},
      {"write 1 at x into it", tm.make_array_write(c0, x, num(1)), false, false},
      {"enumeration value", red, true, true},
      {"marked constant", marked, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qrx::termsimpl::is_value(tm, c.t, false), c.value) << c.what;
    EXPECT_EQ(qrx::termsimpl::is_value(tm, c.t, true), c.value_if_marked) << c.what;
  }
}

} // namespace
