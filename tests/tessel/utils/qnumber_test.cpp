// Tests of QNumber: the switch points between the machine-word and the GMP
// form, normalisation, the arithmetic schemes, comparison, floor, integer
// division, gcd, text conversion, value semantics of the GMP block, and a
// differential run against GMP's own rationals on random operands.
#include "tessel/core/utils/QNumber.h"

#include "libs/dd/util/util.h"
#include "qnumber_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

using qtest::big_of;
using qtest::is_normal;
using qtest::small_of;
using qtest::text_of;
using qtest::to_mpq;

namespace {

// Minus 2^63 is a valid int64 but is kept in the GMP form, because its negation has no int64
// value. The machine-word form therefore runs from -(2^63-1) to 2^63-1.
constexpr std::int64_t kMin = INT64_MIN;
constexpr std::int64_t kMax = INT64_MAX;
// Decimal texts of 2^62, 2^63 and 2^70. They are std::string so that signs and denominators can be
// joined on, as in "-" + k2p62 + "/3".
const std::string k2p62 = "4611686018427387904";
const std::string k2p63 = "9223372036854775808";
const std::string k2p70 = "1180591620717411303424";

// The value as reduced text, with "/den" left out for integers, and whether it must be in the GMP
// form. The form is checked too, because equal values can exist in both.
struct Expect {
  std::string text;
  bool big;
};

void expect_value(const QNumber& q, const Expect& e) {
  EXPECT_TRUE(is_normal(q));
  EXPECT_EQ(text_of(q), e.text);
  EXPECT_EQ(QNumber_big(q), e.big) << e.text;
}

TEST(QNumberConstruct, FormFollowsTheWordsGiven) {
  struct Case {
    const char* name;
    QNumber q;
    Expect e;
  };
  // n is -2^63 and big40 is 2^40.
  mpz_class n(std::string("-" + k2p63)), d(6), big40("1099511627776"), one(1);
  // The switch point depends on the constructor. From longs, numbers up to 2^63-1 stay small, but
  // a kMin word leads to the GMP form even where the reduced result would fit: kMin/2 gives a
  // large -2^62. From GMP numbers the limit is narrower: 2147483647/2 is small, 2147483648/3 is
  // large. QNumber_assign gives the large form even for -1/2.
  const Case cases[] = {
      {"nothing", QNumber_from_nothing(), {"0", false}},
      {"long min", QNumber_from_long(kMin), {"-" + k2p63, true}},
      {"long min+1", QNumber_from_long(kMin + 1), {"-9223372036854775807", false}},
      {"long max", QNumber_from_long(kMax), {"9223372036854775807", false}},
      {"2/-4", QNumber_from_two_longs(2, -4), {"-1/2", false}},
      {"0/-5", QNumber_from_two_longs(0, -5), {"0", false}},
      {"min/2", QNumber_from_two_longs(kMin, 2), {"-" + k2p62, true}},
      {"6/min", QNumber_from_two_longs(6, kMin), {"-3/" + k2p62, true}},
      {"max/max", QNumber_from_two_longs(kMax, -kMax), {"-1", false}},
      {"ull 2^63-1",
       QNumber_make_number_from_unsigned_long_long(9223372036854775807ULL),
       {"9223372036854775807", false}},
      {"ull 2^63",
       QNumber_make_number_from_unsigned_long_long(9223372036854775808ULL),
       {k2p63, true}},
      {"ull max",
       QNumber_make_number_from_unsigned_long_long(ULLONG_MAX),
       {"18446744073709551615", true}},
      {"mpzs -2^63/6",
       QNumber_from_two_mpzs(n.get_mpz_t(), d.get_mpz_t()),
       {"-" + std::string("4611686018427387904") + "/3", true}},
      {"mpzs 2^40/2^40 reduces to small",
       QNumber_from_two_mpzs(big40.get_mpz_t(), big40.get_mpz_t()),
       {"1", false}},
      {"mpzs 2^40",
       QNumber_from_two_mpzs(big40.get_mpz_t(), one.get_mpz_t()),
       {"1099511627776", true}},
      {"assign 3/6 is large",
       QNumber_assign(d.get_mpz_t(), mpz_class(-12).get_mpz_t()),
       {"-1/2", true}},
      {"mpq", QNumber_from_mpq(mpq_class(2147483647, 2).get_mpq_t()), {"2147483647/2", false}},
      {"mpq 2^31",
       QNumber_from_mpq(mpq_class(2147483648UL, 3).get_mpq_t()),
       {"2147483648/3", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_value(c.q, c.e);
  }
}

TEST(QNumberArith, SmallResultsAndSwitchToGmp) {
  enum Op { Plus, Minus, Mul, Div };
  // Operands are given as text and turned into QNumbers in the loop; e holds the expected value
  // and form of the result.
  struct Case {
    std::string a, b;
    Op op;
    Expect e;
  };
  // 2^32 and 2^31, whose product 2^63 is the first one too large for a machine word.
  const std::string p32 = "4294967296", p31 = "2147483648";
  // Two small operands give a small result as long as it fits: -(2^62-1) - 2^62 is -(2^63-1) and
  // stays small, while -2^62 - 2^62 is exactly -2^63 and turns large. A large operand keeps the
  // result large even when it would fit, so 2^70 - 2^70 is a large 0. Multiplying by a small zero
  // is the exception and gives a small 0.
  const Case cases[] = {
      {"1/6", "1/3", Plus, {"1/2", false}},
      {"1/2", "-1/2", Plus, {"0", false}},
      {k2p62, k2p62, Plus, {k2p63, true}},
      {"-" + k2p62, k2p62, Minus, {"-" + k2p63, true}},
      {"-4611686018427387903", k2p62, Minus, {"-9223372036854775807", false}},
      {"9223372036854775807", "-1", Minus, {k2p63, true}},
      // sum of fractions whose combined numerator is exactly -2^63
      {"-" + k2p62 + "/3", "-" + k2p62 + "/3", Plus, {"-" + k2p63 + "/3", true}},
      {"9223372036854775807/2", "9223372036854775807/3", Plus, {"46116860184273879035/6", true}},
      {"1/9223372036854775807",
       "1/9223372036854775806",
       Plus,
       {"18446744073709551613/85070591730234615838173535747377725442", true}},
      {"1/6", "1/4", Minus, {"-1/12", false}},
      {p32, p31, Mul, {k2p63, true}},
      {p32, "-" + p31, Mul, {"-" + k2p63, true}},
      {p32, "1073741824", Mul, {k2p62, false}},
      // cross-cancellation keeps the products in 64 bits
      {"9223372036854775807/2", "4/9223372036854775807", Mul, {"2", false}},
      {"3037000500/7", "3037000500/11", Mul, {"9223372037000250000/77", true}},
      {"2/3", "3/4", Div, {"8/9", false}},
      {"-5", "-10", Div, {"1/2", false}},
      {"1", "9223372036854775807", Div, {"1/9223372036854775807", false}},
      // the GMP forms: large stays large, small operands of large ones
      {k2p70, "1/3", Plus, {"3541774862152233910273/3", true}},
      {k2p70 + "/7", "-1/14", Minus, {"2361183241434822606849/14", true}},
      {k2p70 + "/3", "6", Mul, {"2361183241434822606848", true}},
      {k2p70 + "/3", "-9/4", Mul, {"-885443715538058477568", true}},
      {k2p70, k2p70, Minus, {"0", true}},
      {"5", k2p70, Div, {"5/" + k2p70, true}},
      {k2p70 + "/3", "0", Mul, {"0", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " op " + c.b);
    // Chooses the form from the value: small if numerator and denominator both fit a long,
    // otherwise large. Reducing comes first, since mpq_class does not reduce the text it reads and
    // the test must see the final words.
    auto make = [](const std::string& t) {
      mpq_class v(t);
      v.canonicalize();
      return mpz_fits_slong_p(v.get_num_mpz_t()) && mpz_fits_slong_p(v.get_den_mpz_t())
                 ? small_of(t)
                 : big_of(t);
    };
    const QNumber a = make(c.a), b = make(c.b);
    QNumber r;
    switch (c.op) {
    case Plus:
      r = QNumber_operator_plus(a, b);
      break;
    case Minus:
      r = QNumber_operator_minus(a, b);
      break;
    case Mul:
      r = QNumber_operator_mul(a, b);
      break;
    case Div:
      r = QNumber_operator_div(a, b);
      break;
    }
    expect_value(r, c.e);
    // The operators must leave their operand alone. The table's texts are already reduced, so they
    // can be compared directly.
    EXPECT_EQ(text_of(a), mpq_class(c.a).get_str()) << "operand changed";
  }
}

TEST(QNumberArith, NegationInverseAndAbsAroundTheMinimum) {
  const QNumber min = QNumber_from_long(kMin);
  // The negation of -2^63 is 2^63, one above the largest word, so it stays large. One step up,
  // -(2^63-1) negates to 2^63-1 and stays small.
  expect_value(QNumber_neg(min), {k2p63, true});
  expect_value(QNumber_operator_unaray_minus(QNumber_from_long(kMin + 1)),
               {"9223372036854775807", false});
  expect_value(QNumber_abs(min), {k2p63, true});
  expect_value(QNumber_abs(QNumber_from_two_longs(-3, 4)), {"3/4", false});
  // The inverse swaps the two parts but keeps the sign on the numerator: -3/4 becomes -4/3, not
  // 4/-3.
  expect_value(QNumber_inv(QNumber_from_two_longs(-3, 4)), {"-4/3", false});
  expect_value(QNumber_inv(big_of("-" + k2p70)), {"-1/" + k2p70, true});
  QNumber x = QNumber_from_two_longs(5, 7);
  QNumber_self_neg(&x);
  expect_value(x, {"-5/7", false});
  QNumber acc = QNumber_from_two_longs(1, 2);
  // Adds the product to the accumulator: 1/2 + 2/3 * 3/4 = 1/2 + 1/2 = 1.
  QNumber_self_addmul(&acc, QNumber_from_two_longs(2, 3), QNumber_from_two_longs(3, 4));
  expect_value(acc, {"1", false});
  // x is -5/7, which has no minimum word to repair, so the answer is false.
  EXPECT_TRUE(QNumber_fix_int_min(&x) == false);
}

TEST(QNumberArith, SelfOperationsMayAliasTheirOperand) {
  QNumber a = QNumber_from_long(kMax / 2 + 1); // 2^62
  // Target and operand are the same object, so the operand must be fully read before the target is
  // overwritten. 2^62 + 2^62 gives 2^63 and changes the form on the way.
  QNumber_operator_self_plus(&a, a);
  expect_value(a, {k2p63, true});
  // The square of 2^63 is 2^126. This time the operand's GMP block is also the one that receives
  // the result.
  QNumber_operator_self_mul(&a, a);
  expect_value(a, {"85070591730234615865843651857942052864", true});
  // The difference is zero but stays in the GMP form, as the target was large.
  QNumber_operator_self_minus(&a, a);
  expect_value(a, {"0", true});
  QNumber s = QNumber_from_two_longs(2, 3);
  QNumber_operator_self_div(&s, s);
  expect_value(s, {"1", false});
  // The _big variant gives a large result even for two small operands: 1 + 1 is a large 2.
  QNumber_operator_self_plus_big(&s, s);
  expect_value(s, {"2", true});
}

TEST(QNumberCompare, OrderAcrossForms) {
  struct Case {
    const char* name;
    QNumber a, b;
    int cmp;
  };
  // 2^70 built by another route: a large 2^35 times a small 2^35
  const QNumber p70 = QNumber_operator_mul(big_of("34359738368"), small_of("34359738368"));
  // Equal values must compare equal whatever their form and however they were made. In the cases
  // near 1, with k = 2^63-1, (k-1)/k is compared with (k-2)/(k-1); the cross products are near
  // 2^126, and the two values are too close for a rounded comparison to be reliable.
  const Case cases[] = {
      {"3/4 5/6", small_of("3/4"), small_of("5/6"), -1},
      {"-1/2 0", small_of("-1/2"), small_of("0"), -1},
      {"0 1/1000", small_of("0"), small_of("1/1000"), -1},
      {"-1/3 -1/2", small_of("-1/3"), small_of("-1/2"), 1},
      {"2/4 1/2", QNumber_from_two_longs(2, 4), small_of("1/2"), 0},
      {"big 2^70 5", big_of(k2p70), small_of("5"), 1},
      {"5 big 2^70", small_of("5"), big_of(k2p70), -1},
      {"2^70 two routes", big_of(k2p70), p70, 0},
      {"big 1/2 small 1/2", big_of("1/2"), small_of("1/2"), 0},
      {"big -1/2 small -1/3", big_of("-1/2"), small_of("-1/3"), -1},
      {"small -1/3 big -1/2", small_of("-1/3"), big_of("-1/2"), 1},
      {"big 0 small 0", big_of("0"), small_of("0"), 0},
      // cross products overflow 64 bits: decided in GMP
      {"near 1 from both sides", small_of("9223372036854775806/9223372036854775807"),
       small_of("9223372036854775805/9223372036854775806"), 1},
      {"negative near -1", small_of("-9223372036854775806/9223372036854775807"),
       small_of("-9223372036854775805/9223372036854775806"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QNumber_cmp(c.a, c.b), c.cmp);
    // Swapping the operands must exactly reverse the sign. This also runs each mixed pair with the
    // large value on the other side.
    EXPECT_EQ(QNumber_cmp(c.b, c.a), -c.cmp);
    EXPECT_EQ(QNumber_operator_less_than(c.a, c.b), c.cmp < 0);
    EXPECT_EQ(QNumber_operator_more_than(c.a, c.b), c.cmp > 0);
    EXPECT_EQ(QNumber_operator_less_than_or_equals(c.a, c.b), c.cmp <= 0);
    EXPECT_EQ(QNumber_operator_more_than_or_equals(c.a, c.b), c.cmp >= 0);
    EXPECT_EQ(QNumber_operator_equals(c.a, c.b), c.cmp == 0);
    EXPECT_EQ(QNumber_operator_not_equal(c.a, c.b), c.cmp != 0);
  }
}

TEST(QNumberTests, SignAndIntegerPredicates) {
  struct Case {
    QNumber q;
    int sgn;
    // integer holds in either form, normal only for a small integer and big_int only for a large
    // one, so at most one of the last two is true.
    bool integer, normal, big_int;
  };
  const Case cases[] = {
      {small_of("0"), 0, true, true, false},        {small_of("-7/2"), -1, false, false, false},
      {big_of("-" + k2p70), -1, true, false, true}, {big_of(k2p70 + "/3"), 1, false, false, false},
      {big_of("0"), 0, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text_of(c.q));
    EXPECT_EQ(QNumber_sgn(c.q), c.sgn);
    EXPECT_EQ(QNumber_is_integer(c.q), c.integer);
    EXPECT_EQ(QNumber_is_int_normal(c.q), c.normal);
    EXPECT_EQ(QNumber_is_int_big(c.q), c.big_int);
  }
  int v = 0;
  EXPECT_TRUE(QNumber_self_to_int(small_of("-5"), &v));
  EXPECT_EQ(v, -5);
  // 4294967297 is 2^32 + 1. The call still answers true and keeps the low 32 bits, which are 1.
  EXPECT_TRUE(QNumber_self_to_int(small_of("4294967297"), &v)); // low 32 bits
  EXPECT_EQ(v, 1);
  // A fraction is refused, and so is a large value, even a 3 that would fit.
  EXPECT_FALSE(QNumber_self_to_int(small_of("1/2"), &v));
  EXPECT_FALSE(QNumber_self_to_int(big_of("3"), &v));
}

TEST(QNumberInteger, FloorNumDen) {
  struct Case {
    QNumber q;
    Expect floor;
  };
  // Floor goes towards minus infinity, unlike C++ division: -7/2 gives -4, not -3, and a tiny
  // negative fraction gives -1. The result keeps the operand's form, so a large -7/2 gives a large
  // -4.
  const Case cases[] = {
      {small_of("-7/2"), {"-4", false}}, {small_of("7/2"), {"3", false}},
      {small_of("-4"), {"-4", false}},   {small_of("-1/9223372036854775807"), {"-1", false}},
      {big_of("-7/2"), {"-4", true}},    {big_of(k2p70 + "/3"), {"393530540239137101141", true}},
      {big_of(k2p70), {k2p70, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text_of(c.q));
    expect_value(QNumber_floor(c.q), c.floor);
  }
  // The sign belongs to the numerator, so the denominator of -3/4 is a plain 4.
  expect_value(QNumber_get_num(small_of("-3/4")), {"-3", false});
  expect_value(QNumber_get_den(small_of("-3/4")), {"4", false});
  expect_value(QNumber_get_num(big_of(k2p70 + "/3")), {k2p70, true});
  expect_value(QNumber_get_den(big_of("5/" + k2p70)), {k2p70, true});
  // Unlike floor, taking a part can leave the GMP form: the denominator 3 of a large 5/3 comes
  // back small.
  expect_value(QNumber_get_den(big_of("5/3")), {"3", false});
}

TEST(QNumberInteger, DivmodRoundingDependsOnTheForm) {
  struct Case {
    QNumber a, b;
    Expect q, r;
  };
  // Two small operands round towards zero: -7 = -3 * 2 - 1. If either one is large, the quotient
  // is rounded down: -7 = -4 * 2 + 1, and the remainder takes the divisor's sign. Both outputs are
  // large in that case. Callers that need one fixed rounding can't rely on the values alone.
  const Case cases[] = {
      {small_of("-7"), small_of("2"), {"-3", false}, {"-1", false}},
      {big_of("-7"), small_of("2"), {"-4", true}, {"1", true}},
      {small_of("7"), small_of("-2"), {"-3", false}, {"1", false}},
      {small_of("7"), big_of("-2"), {"-4", true}, {"-1", true}},
      {small_of("7"), small_of("2"), {"3", false}, {"1", false}},
      {big_of("7"), small_of("2"), {"3", true}, {"1", true}},
      {big_of(k2p70), small_of("1000"), {"1180591620717411303", true}, {"424", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text_of(c.a) + " divmod " + text_of(c.b));
    QNumber q = big_of("99"), r = small_of("5"); // old contents and forms are replaced
    QNumber_divmod(c.a, c.b, &q, &r);
    expect_value(q, c.q);
    expect_value(r, c.r);
  }
  // outputs aliasing the operands
  QNumber a = small_of("17"), b = small_of("5");
  // Both outputs overwrite the inputs, so both operands must be read before the first result is
  // stored. 17 = 3 * 5 + 2.
  QNumber_divmod(a, b, &a, &b);
  expect_value(a, {"3", false});
  expect_value(b, {"2", false});
}

TEST(QNumberInteger, GcdAndDivides) {
  struct Case {
    QNumber a, b;
    Expect g;
  };
  // The gcd is never negative, and gcd(0, x) is the magnitude of x. With a large operand the
  // result turns small again when it is small enough: 48 is 16 * 3, so its gcd with 2^70 is a
  // small 16, while 2^63 stays large.
  const Case cases[] = {
      {small_of("0"), small_of("-6"), {"6", false}},
      {small_of("-6"), small_of("0"), {"6", false}},
      {small_of("-4"), small_of("6"), {"2", false}},
      {small_of("-9223372036854775807"),
       small_of("9223372036854775807"),
       {"9223372036854775807", false}},
      {small_of("12"), big_of("-" + k2p70), {"4", false}},
      {big_of(k2p70), small_of("-48"), {"16", false}},
      {big_of(k2p70), big_of("-" + k2p63), {k2p63, true}},
      {small_of("0"), big_of("-" + k2p70), {k2p70, true}},
      {big_of("0"), small_of("-3"), {"3", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text_of(c.a) + " gcd " + text_of(c.b));
    expect_value(QNumber_gcd(c.a, c.b), c.g);
  }
  EXPECT_EQ(QNumber_gcd_long(0, -6), 6);
  EXPECT_EQ(QNumber_gcd_long(-4, 6), 2);
  // The magnitude of kMin is 2^63, which has no int64 value. The common divisor with 6 must still
  // come out as 2.
  EXPECT_EQ(QNumber_gcd_long(kMin, 6), 2);
  // The first argument is the divisor: -3 divides 3 followed by thirty zeros, and signs don't
  // matter.
  EXPECT_TRUE(QNumber_divides(small_of("-3"), big_of("3" + std::string(30, '0'))));
  EXPECT_FALSE(QNumber_divides(small_of("7"), big_of(k2p70)));
  EXPECT_TRUE(QNumber_divides(big_of(k2p63), big_of(k2p70)));
  EXPECT_TRUE(QNumber_divides(small_of("-1"), small_of("9223372036854775807")));
  EXPECT_FALSE(QNumber_divides(small_of("4"), small_of("-6")));
}

TEST(QNumberInteger, OverflowHelpers) {
  struct Case {
    // The helpers share this shape: the result goes through the pointer, and the return value
    // tells whether it overflowed.
    bool (*f)(std::int64_t*, std::int64_t, std::int64_t);
    std::int64_t x, y;
    bool overflow;
    std::int64_t result;
  };
  // Each operation is tried at its edge. 2^32 * 2^31 is 2^63 and overflows, but with a minus sign
  // it is exactly kMin and fits. kMin / -1 is the one int64 quotient that overflows. Here kMin is
  // an ordinary result, although QNumber keeps it in the GMP form.
  const Case cases[] = {
      {QNumber_add_overflow, kMax, 1, true, 0},
      {QNumber_add_overflow, kMin + 1, -1, false, kMin},
      {QNumber_add_overflow, kMin, -1, true, 0},
      {QNumber_sub_overflow, kMin, 1, true, 0},
      {QNumber_sub_overflow, -1, kMax, false, kMin},
      {QNumber_mul_overflow, 4294967296, 2147483648, true, 0},
      {QNumber_mul_overflow, -4294967296, 2147483648, false, kMin},
      {QNumber_mul_overflow, kMin, -1, true, 0},
      {QNumber_div_overflow, kMin, -1, true, 0},
      {QNumber_div_overflow, kMin, 1, false, kMin},
      {QNumber_div_overflow, -7, 2, false, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " , " + std::to_string(c.y));
    // A recognisable start value shows that the output is left untouched when the operation
    // overflows.
    std::int64_t r = 12345;
    EXPECT_EQ(c.f(&r, c.x, c.y), c.overflow);
    EXPECT_EQ(r, c.overflow ? 12345 : c.result);
  }
}

TEST(QNumberText, ReadIntegersInBases) {
  struct Case {
    const char* text;
    int base;
    // 0 when the whole text was read, -1 when it was refused.
    int rc;
    Expect e;
  };
  // The small form is used only for integers of 32 signed bits, so 2147483647 and -2147483648 are
  // small and the next value on either side is large. In base 16, a 1 with 21 zeros is 2^84. An
  // empty text, a digit outside the base or trailing letters make the read fail.
  const Case cases[] = {
      {"2147483647", 10, 0, {"2147483647", false}},
      {"-2147483648", 10, 0, {"-2147483648", false}},
      {"2147483648", 10, 0, {"2147483648", true}},
      {"-2147483649", 10, 0, {"-2147483649", true}},
      {"ff", 16, 0, {"255", false}},
      {"FF", 16, 0, {"255", false}},
      {"101", 2, 0, {"5", false}},
      {"777", 8, 0, {"511", false}},
      {"1000000000000000000000", 16, 0, {"19342813113834066795298816", true}},
      {"12abc", 10, -1, {"42", false}},
      {"102", 2, -1, {"42", false}},
      {"", 10, -1, {"42", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The target starts as 42 and must still be 42 after a failed read.
    QNumber q = small_of("42");
    EXPECT_EQ(QNumber_integer_from_string(c.text, nullptr, c.base, &q), c.rc);
    expect_value(q, c.e);
  }
  QNumber q = big_of(k2p70);
  // A null text is refused as well, and the large value already in the target survives.
  EXPECT_EQ(QNumber_integer_from_string(nullptr, nullptr, 10, &q), -1);
  expect_value(q, {k2p70, true});
  // a large result replaces a large value, a small one replaces it too
  EXPECT_EQ(QNumber_integer_from_string("7", nullptr, 10, &q), 0);
  expect_value(q, {"7", false});
}

TEST(QNumberText, PrintIntegersInBases) {
  struct Case {
    QNumber q;
    int base;
    const char* text;
  };
  // Digits above 9 are printed as capitals, up to Z for 35 in base 36. The sign is written in
  // front of the magnitude, so -5 in base 2 is -101 and not a two's complement pattern. 2^70 is 4
  // * 16^17, a 4 with seventeen zeros.
  const Case cases[] = {
      {small_of("255"), 16, "FF"},
      {small_of("-10"), 10, "-10"},
      {small_of("0"), 2, "0"},
      {small_of("-5"), 2, "-101"},
      {small_of("35"), 36, "Z"},
      {small_of("-9223372036854775807"), 16, "-7FFFFFFFFFFFFFFF"},
      {big_of("-" + k2p63), 16, "-8000000000000000"},
      {big_of(k2p70), 16, "400000000000000000"},
      {big_of(k2p70), 10, "1180591620717411303424"},
      {small_of("-7/3"), 10, "-7"}, // the numerator only
  };
  for (const Case& c : cases) {
    char* text = QNumber_print_integer(c.q, c.base);
    EXPECT_STREQ(text, c.text);
    // The returned text belongs to the caller, who must release it with FREE.
    FREE(text);
  }
}

TEST(QNumberValue, CopiesOwnTheirBlock) {
  QNumber a = big_of(k2p70);
  QNumber b = a; // deep copy
  ASSERT_TRUE(QNumber_big(b));
  EXPECT_NE(static_cast<void*>(a.gmp), static_cast<void*>(b.gmp));
  // Changes b only. If the copy shared its block with a, a would change as well.
  QNumber_operator_self_plus(&b, small_of("1"));
  EXPECT_EQ(text_of(a), k2p70);

  QNumber c = QNumber_from_other(a);
  EXPECT_NE(static_cast<void*>(c.gmp), static_cast<void*>(a.gmp));
  c = a; // large into large reuses c's block
  c = c; // self-assignment
  EXPECT_EQ(text_of(c), k2p70);
  c = small_of("3/7"); // small over large releases the block
  expect_value(c, {"3/7", false});

  // The move hands the GMP block to m. a must become a valid small zero, so that it can still be
  // read and destroyed.
  QNumber m = std::move(a);
  EXPECT_TRUE(QNumber_big(m));
  expect_value(a, {"0", false}); // a moved-from value is 0/1
  // b held 2^70 + 1 from the addition above, and m held a block of its own before this assignment.
  m = std::move(b);
  EXPECT_EQ(text_of(m), "1180591620717411303425");

  QNumber_clean_gmp(&m);
  expect_value(m, {"0", false});
  QNumber_clean_gmp(&m); // nothing for a small value

  QNumber* h = QNumber_copy_to_heap(big_of(k2p63));
  EXPECT_EQ(text_of(*h), k2p63);
  // Releases the block first and leaves a small zero, so the delete that follows has no GMP memory
  // left to deal with.
  QNumber_clean_gmp(h);
  delete h;

  QNumber s = QNumber_from_two_longs(6, 4);
  // 6/4 was already reduced to a small 3/2. Only the form changes here, not the value.
  QNumber_make_big(&s);
  expect_value(s, {"3/2", true});

  // The pool calls take the first element and a count and work on consecutive entries. Each entry
  // must be initialised before it is set, and the same count must be given when clearing.
  mpz_t pool[3];
  init_mpz_pool(pool[0], 3);
  mpz_set_ui(pool[2], 7);
  clean_mpz_pool(pool[0], 3);
  // The block arrives initialised to zero and goes back through Gmp_free.
  mpq_ptr block = Gmp_alloc();
  EXPECT_EQ(mpq_sgn(block), 0);
  Gmp_free(block);
}

// Random operands around the switch points: zero and small words, words near
// 2^31, 2^32 and 2^63, fractions of those, and the same values forced into
// the large form.
class Operands {
public:
  // The seed fixes the random sequence, so a failure can be reproduced by running the test again.
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  QNumber next() {
    mpq_class v(pick_int(), pick_den());
    v.canonicalize();
    // Reducing comes first because the test is on the final words. kMin fits a long but is
    // excluded, since the small form does not hold it.
    const bool fits = mpz_fits_slong_p(v.get_num_mpz_t()) && mpz_fits_slong_p(v.get_den_mpz_t()) &&
                      mpz_cmp_si(v.get_num_mpz_t(), kMin) != 0;
    // Of the values that could be small, about one in four still goes on to the large form, so
    // equal and nearby values meet in both forms.
    if (fits && rng_() % 4 != 0) {
      return QNumber_from_two_longs(mpz_get_si(v.get_num_mpz_t()), mpz_get_si(v.get_den_mpz_t()));
    }
    return QNumber_assign(v.get_num_mpz_t(), v.get_den_mpz_t());
  }

private:
  // Takes a centre and moves it by -4 to 4. One time in three the value is replaced by one from
  // -1000 to 999, and half of all results change sign. For example, 2^63 moved by -1 and negated
  // gives -(2^63-1), the lowest small number.
  mpz_class pick_int() {
    static const char* const centres[] = {"0",           "1",          "2147483648",
                                          "4294967296",  "3037000499", k2p62.c_str(),
                                          k2p63.c_str(), k2p70.c_str()};
    mpz_class c(centres[rng_() % 8]);
    // The remainder is unsigned, so it is converted before 4 is subtracted; otherwise a 0 would
    // wrap to a huge number instead of giving -4.
    c += static_cast<long>(rng_() % 9) - 4;
    if (rng_() % 3 == 0) c = static_cast<long>(rng_() % 2000) - 1000;
    if (rng_() % 2 == 0) c = -c;
    return c;
  }
  // Half the time a number from 0 to 11, otherwise any pick_int value. It may be negative, as
  // reducing moves the sign to the numerator, but zero must become 1 because GMP can't reduce a
  // fraction with denominator zero.
  mpz_class pick_den() {
    mpz_class d = pick_int();
    if (rng_() % 2 == 0) d = static_cast<long>(rng_() % 12);
    if (d == 0) d = 1;
    return d;
  }
  std::mt19937_64 rng_;
};

TEST(QNumberDifferential, AgreesWithGmpRationals) {
  Operands gen(20240611);
  for (int i = 0; i < 20000; ++i) {
    const QNumber a = gen.next(), b = gen.next(), c = gen.next();
    // The same operands as GMP rationals, from which the expected values below are computed.
    const mpq_class x = to_mpq(a), y = to_mpq(b), z = to_mpq(c);
    SCOPED_TRACE(x.get_str() + " , " + y.get_str());
    // Compares values and checks that the result is normalised, but not which form it has; the
    // fixed tables cover that.
    auto check = [](const QNumber& got, const mpq_class& want, const char* what) {
      EXPECT_TRUE(is_normal(got)) << what;
      EXPECT_TRUE(to_mpq(got) == want) << what << ": " << text_of(got) << " != " << want.get_str();
    };
    check(QNumber_operator_plus(a, b), x + y, "plus");
    check(QNumber_operator_minus(a, b), x - y, "minus");
    check(QNumber_operator_mul(a, b), x * y, "mul");
    // GMP stops the program on a division by zero, so the case is skipped before either side is
    // computed. The inverse has the same guard.
    if (y != 0) check(QNumber_operator_div(a, b), x / y, "div");
    if (x != 0) check(QNumber_inv(a), 1 / x, "inv");
    check(QNumber_neg(a), -x, "neg");
    check(QNumber_abs(a), abs(x), "abs");
    mpz_class fl;
    // The reference floor: mpz_fdiv_q rounds down, and the reduced denominator is positive.
    mpz_fdiv_q(fl.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
    check(QNumber_floor(a), mpq_class(fl), "floor");
    // a is const and the call changes its target, so the accumulator is a copy.
    QNumber acc(a);
    QNumber_self_addmul(&acc, b, c);
    check(acc, x + y * z, "addmul");
    EXPECT_EQ(QNumber_cmp(a, b), (x < y) ? -1 : (x == y ? 0 : 1));
    EXPECT_EQ(QNumber_operator_equals(a, b), x == y);
    EXPECT_EQ(QNumber_sgn(a), sgn(x));
    // integer operations on the numerators
    const mpz_class n = x.get_num(), m = y.get_num();
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), n.get_mpz_t(), m.get_mpz_t());
    // The operands may be fractions, and gcd works on their numerators alone. For 4/3 and 6/5 the
    // expected result is the gcd of 4 and 6, which is 2.
    check(QNumber_gcd(a, b), mpq_class(g), "gcd");
    if (n != 0) {
      // Checks that a's numerator divides b's. The denominators play no part here either.
      EXPECT_EQ(QNumber_divides(a, b), mpz_divisible_p(m.get_mpz_t(), n.get_mpz_t()) != 0);
    }
    if (m != 0) {
      QNumber q, r;
      QNumber_divmod(a, b, &q, &r);
      mpz_class wq, wr;
      // The expected rounding follows the form of the operands and not their values: down if
      // either is large, towards zero if both are small. The reference must branch on the same
      // condition as the code it checks.
      if (QNumber_big(a) || QNumber_big(b)) {
        mpz_fdiv_qr(wq.get_mpz_t(), wr.get_mpz_t(), n.get_mpz_t(), m.get_mpz_t());
      } else {
        mpz_tdiv_qr(wq.get_mpz_t(), wr.get_mpz_t(), n.get_mpz_t(), m.get_mpz_t());
      }
      check(q, mpq_class(wq), "quotient");
      check(r, mpq_class(wr), "remainder");
    }
  }
}

} // namespace
