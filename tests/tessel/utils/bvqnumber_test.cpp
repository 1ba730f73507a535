// Tests of the bit-level operations on QNumber integers: the form of each
// result at the 64-bit boundary, the complement pair that brings a value back
// into n bits, and a differential run against GMP's integer bit operations on
// random operands of both signs in both forms.
#include "tessel/core/utils/BVQNumber.h"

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

const std::string k2p63 = "9223372036854775808";
const std::string k2p70 = "1180591620717411303424";

// Checks the form apart from the value. The text of 4 reads the same in the small and in the large
// form, so the big argument is what tells whether a result stayed in the word or went to GMP
// storage.
void expect_int(const QNumber& q, const std::string& text, bool big) {
  EXPECT_TRUE(is_normal(q));
  EXPECT_TRUE(QNumber_is_integer(q));
  EXPECT_EQ(text_of(q), text);
  EXPECT_EQ(QNumber_big(q), big) << text;
}

TEST(BVQNumberForm, ResultsAtTheWordBoundary) {
  expect_int(BVQNumber_pow2(0), "1", false);
  expect_int(BVQNumber_pow2(62), "4611686018427387904", false);
  expect_int(BVQNumber_pow2(63), k2p63, true);
  expect_int(BVQNumber_pow2(70), k2p70, true);

  expect_int(BVQNumber_bit_left_shift(small_of("1"), 62), "4611686018427387904", false);
  expect_int(BVQNumber_bit_left_shift(small_of("1"), 63), k2p63, true);
  // -2^63 would fit in std::int64_t, yet it is expected in the large form. The small results asked
  // for here keep to a symmetric range, -(2^63 - 1) to 2^63 - 1, whose values can be negated
  // without overflow.
  expect_int(BVQNumber_bit_left_shift(small_of("-1"), 63), "-" + k2p63, true);
  expect_int(BVQNumber_bit_left_shift(small_of("-1"), 62), "-4611686018427387904", false);
  expect_int(BVQNumber_bit_left_shift(small_of("3"), 62), "13835058055282163712", true);
  // Left shift brings a large operand back to the small form when the result fits, but right shift
  // keeps it large: 2^70 >> 68 is 4 and still big below. The form of a result can't be inferred
  // from its magnitude.
  expect_int(BVQNumber_bit_left_shift(big_of("3"), 4), "48", false); // fits: small again
  expect_int(BVQNumber_bit_left_shift(small_of("0"), 1000), "0", false);

  // The right shift rounds toward minus infinity: -5 / 2 is -2.5 and gives -3. C++ does not define
  // a shift of a 64-bit word by 64, so that count is tested separately; it leaves just the sign,
  // -1 or 0.
  expect_int(BVQNumber_bit_right_shift(small_of("-5"), 1), "-3", false);
  expect_int(BVQNumber_bit_right_shift(small_of("-5"), 64), "-1", false);
  expect_int(BVQNumber_bit_right_shift(small_of("5"), 64), "0", false);
  expect_int(BVQNumber_bit_right_shift(big_of(k2p70), 68), "4", true);
  expect_int(BVQNumber_bit_right_shift(big_of("-5"), 1), "-3", true);

  expect_int(BVQNumber_bit_complement(small_of("5")), "-6", false);
  expect_int(BVQNumber_bit_complement(small_of("9223372036854775807")), "-" + k2p63, true);
  expect_int(BVQNumber_bit_complement(big_of(k2p70)), "-1180591620717411303425", true);

  // and/or/xor of two small words landing on -2^63 go large
  expect_int(BVQNumber_bit_and(small_of("-9223372036854775807"), small_of("-2")), "-" + k2p63,
             true);
  expect_int(BVQNumber_bit_or(small_of("12"), small_of("3")), "15", false);
  expect_int(BVQNumber_bit_xor(big_of("12"), small_of("5")), "9", true);
  EXPECT_EQ(BVQNumber_bit_and_l(12, 10), 8);
  EXPECT_EQ(BVQNumber_bit_or_l(12, 10), 14);
  EXPECT_EQ(BVQNumber_bit_xor_l(INT64_MIN, -1), INT64_MAX);
}

TEST(BVQNumberForm, ComplementWithinNBits) {
  // A negative operand has 2^n added, -6 + 256 = 250, and a non-negative one comes back unchanged.
  // With n = 70 the sum -1 + 2^70 needs the large form.
  expect_int(BVQNumber_twos_complement(small_of("-6"), 8), "250", false);
  expect_int(BVQNumber_twos_complement(small_of("250"), 8), "250", false);
  expect_int(BVQNumber_twos_complement(small_of("-1"), 70), "1180591620717411303423", true);
  // a large non-negative operand moved in comes back as the same block
  QNumber x = big_of(k2p70);
  const mpq_ptr block = x.gmp;
  QNumber y = BVQNumber_twos_complement(std::move(x), 8);
  EXPECT_EQ(static_cast<void*>(y.gmp), static_cast<void*>(block));
  // not x within n bits for every x < 2^n, across the 64-bit boundary
  for (std::size_t n : {1u, 8u, 63u, 64u, 100u}) {
    for (const QNumber& v : {small_of("0"), small_of("1"), BVQNumber_pow2(n - 1)}) {
      // The complement of v is -v - 1, negative for each v here, so the second call adds 2^n and
      // yields 2^n - 1 - v. For n = 8 and v = 1 that is -2, then 254, which equals 255 - 1.
      const QNumber c = BVQNumber_twos_complement(BVQNumber_bit_complement(v), n);
      const mpz_class want = (mpz_class(1) << n) - 1 - to_mpq(v).get_num();
      EXPECT_TRUE(to_mpq(c) == want) << n << ": " << text_of(c);
      EXPECT_TRUE(BVQNumber_fits(c, n));
    }
  }
}

TEST(BVQNumberBits, TestSetFitsScanPow2) {
  EXPECT_TRUE(BVQNumber_fits(small_of("255"), 8));
  EXPECT_FALSE(BVQNumber_fits(small_of("256"), 8));
  EXPECT_TRUE(BVQNumber_fits(small_of("9223372036854775807"), 64));
  EXPECT_TRUE(BVQNumber_fits(small_of("9223372036854775807"), 63));
  EXPECT_FALSE(BVQNumber_fits(small_of("9223372036854775807"), 62));
  EXPECT_TRUE(BVQNumber_fits(small_of("0"), 0));
  EXPECT_TRUE(BVQNumber_fits(big_of("0"), 0));
  EXPECT_FALSE(BVQNumber_fits(big_of(k2p70), 70));
  EXPECT_TRUE(BVQNumber_fits(big_of(k2p70), 71));
  EXPECT_FALSE(BVQNumber_fits(small_of("-1"), 100));

  EXPECT_EQ(BVQNumber_test_bit(small_of("5"), 2), 1);
  EXPECT_EQ(BVQNumber_test_bit(small_of("5"), 1), 0);
  EXPECT_EQ(BVQNumber_test_bit(small_of("5"), 64), 0);
  EXPECT_EQ(BVQNumber_test_bit(big_of(k2p70), 70), 1);
  EXPECT_EQ(BVQNumber_test_bit(big_of(k2p70), 69), 0);

  QNumber x = small_of("0");
  BVQNumber_set_bit(&x, 70, true);
  expect_int(x, k2p70, true);
  BVQNumber_set_bit(&x, 70, false);
  expect_int(x, "0", true);
  QNumber y = small_of("5");
  BVQNumber_set_bit(&y, 70, false);
  expect_int(y, "5", false);
  BVQNumber_set_bit(&y, 62, true);
  expect_int(y, "4611686018427387909", false);
  BVQNumber_set_bit(&y, 0, false);
  expect_int(y, "4611686018427387908", false);
  BVQNumber_set_bit(&y, 63, true);
  expect_int(y, "13835058055282163716", true);
  QNumber z = small_of("-4611686018427387904"); // clearing bit 62 reaches -2^63
  // In two's complement -2^62 has bits 62 and up set. With bit 62 cleared, bits 63 and up remain,
  // which is -2^63.
  BVQNumber_set_bit(&z, 62, false);
  expect_int(z, "-" + k2p63, true);

  const std::size_t none = get_max_size_t_value();
  EXPECT_EQ(none, SIZE_MAX);
  EXPECT_EQ(BVQNumber_scan_bit_1(small_of("12"), 0), 2u);
  EXPECT_EQ(BVQNumber_scan_bit_1(small_of("12"), 3), 3u);
  EXPECT_EQ(BVQNumber_scan_bit_1(small_of("12"), 4), none);
  EXPECT_EQ(BVQNumber_scan_bit_1(small_of("12"), 64), none);
  EXPECT_EQ(BVQNumber_scan_bit_1(small_of("0"), 0), none);
  EXPECT_EQ(BVQNumber_scan_bit_1(big_of(k2p70), 3), 70u);
  EXPECT_EQ(BVQNumber_scan_bit_1(big_of(k2p70), 71), none);

  struct Pow2 {
    QNumber x;
    bool is;
    std::size_t exp;
  };
  const Pow2 cases[] = {
      {small_of("1"), true, 0},        {small_of("64"), true, 6},
      {small_of("0"), false, 0},       {small_of("6"), false, 0},
      {small_of("-4"), false, 0},      {BVQNumber_pow2(62), true, 62},
      {big_of(k2p70), true, 70},       {big_of("1"), true, 0},
      {big_of("0"), false, 0},         {big_of("-" + k2p70), false, 0},
      {big_of(k2p70 + "1"), false, 0},
  };
  for (const Pow2& c : cases) {
    SCOPED_TRACE(text_of(c.x));
    // 999 is a marker that no row has as its exponent. It must survive a false answer, so e is
    // written on success alone; a null pointer is accepted when just the answer is wanted.
    std::size_t e = 999;
    EXPECT_EQ(BVQNumber_is_pow2(c.x, &e), c.is);
    EXPECT_EQ(e, c.is ? c.exp : 999u);
    EXPECT_EQ(BVQNumber_is_pow2(c.x, nullptr), c.is);
  }

  std::int64_t v = 0;
  EXPECT_TRUE(BVQNumber_to_long(small_of("-7"), &v));
  EXPECT_EQ(v, -7);
  EXPECT_TRUE(BVQNumber_to_long(QNumber_from_long(INT64_MIN), &v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_FALSE(BVQNumber_to_long(big_of(k2p63), &v));
  BVQNumber_check_bv();
}

// Integers of both signs near bit positions 0, 31, 62, 63, 64 and 100, in
// either form.
QNumber random_int(std::mt19937_64& rng, mpz_class* value) {
  static const unsigned tops[] = {0, 5, 31, 62, 63, 64, 100};
  mpz_class v = mpz_class(1) << tops[rng() % 7];
  // The cast comes before the subtraction because rng() returns an unsigned value: 0 - 3 would
  // otherwise wrap to a huge number.
  v += static_cast<long>(rng() % 7) - 3;
  if (rng() % 3 == 0) v = static_cast<long>(rng() % 100000);
  if (rng() % 2 == 0) v = -v;
  *value = v;
  // INT64_MIN passes the slong test but belongs to the large form, so it is sent through
  // QNumber_assign.
  const bool fits = mpz_fits_slong_p(v.get_mpz_t()) && v != mpz_class(std::to_string(INT64_MIN));
  mpz_class one(1);
  if (fits && rng() % 4 != 0) return QNumber_from_long(mpz_get_si(v.get_mpz_t()));
  return QNumber_assign(v.get_mpz_t(), one.get_mpz_t());
}

TEST(BVQNumberDifferential, AgreesWithGmpIntegers) {
  // The fixed seed makes each run draw the same operands, so a failure can be repeated. Adding or
  // reordering rng() calls in the loop changes the cases that follow.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    mpz_class x, y;
    const QNumber a = random_int(rng, &x), b = random_int(rng, &y);
    const std::size_t n = rng() % 130;
    SCOPED_TRACE(x.get_str() + " , " + y.get_str() + " , " + std::to_string(n));
    auto check = [](const QNumber& got, const mpz_class& want, const char* what) {
      EXPECT_TRUE(is_normal(got)) << what;
      EXPECT_TRUE(to_mpq(got) == mpq_class(want)) << what << ": " << text_of(got);
    };
    check(BVQNumber_bit_and(a, b), x & y, "and");
    check(BVQNumber_bit_or(a, b), x | y, "or");
    check(BVQNumber_bit_xor(a, b), x ^ y, "xor");
    check(BVQNumber_bit_complement(a), -x - 1, "complement");
    check(BVQNumber_bit_left_shift(a, n), x << n, "left shift");
    check(BVQNumber_bit_right_shift(a, n), x >> n, "right shift");
    // The model is one addition, with no reduction modulo 2^n: for x = -100 and n = 3 it expects
    // -92, still negative.
    check(BVQNumber_twos_complement(a, n), x < 0 ? x + (mpz_class(1) << n) : x, "twos");
    EXPECT_EQ(BVQNumber_test_bit(a, n), mpz_tstbit(x.get_mpz_t(), n)) << "test bit";
    // set_bit writes to its operand, so it gets a copy; a is needed unchanged for the fits and
    // scan checks.
    QNumber s(a);
    const bool flag = rng() % 2 == 0;
    BVQNumber_set_bit(&s, n, flag);
    mpz_class w = x;
    flag ? mpz_setbit(w.get_mpz_t(), n) : mpz_clrbit(w.get_mpz_t(), n);
    check(s, w, "set bit");
    EXPECT_EQ(BVQNumber_fits(a, n), x >= 0 && x < (mpz_class(1) << n)) << "fits";
    // mpz_scan1 returns the largest mp_bitcnt_t when no 1 bit is left. That happens for
    // non-negative x only, since a negative number has endless ones above its top bit. The value
    // is mapped because the two types may differ in width.
    const mp_bitcnt_t pos = mpz_scan1(x.get_mpz_t(), n);
    EXPECT_EQ(BVQNumber_scan_bit_1(a, n),
              pos == ~mp_bitcnt_t{0} ? get_max_size_t_value() : static_cast<std::size_t>(pos))
        << "scan";
  }
}

} // namespace
