// Tests of the rational numbers: form rules at the 64-bit boundary, text in
// and out, hashing across forms, the bit-vector helpers, and a randomised
// differential test of every operation in both forms against GMP.
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/QNumber.h"

#include <gtest/gtest.h>

#include <gmp.h>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qrx::BVNumber;
using qrx::QNumber;

// 2^63 - 1 is the largest numerator the small form holds; kTwo63 is the first positive integer
// beyond it.
const std::string kMaxLong = "9223372036854775807";
const std::string kTwo63 = "9223372036854775808";

// The same value held in the GMP form.
QNumber gmp_form(const QNumber& v) {
  // Starting from 2^63 forces the GMP form, and in-place arithmetic does not switch back to the
  // small one. Subtracting 2^63 therefore leaves a zero in GMP form, to which v is added.
  QNumber g = QNumber::from_str(kTwo63);
  g -= QNumber::from_str(kTwo63);
  g += v;
  return g;
}

TEST(QNumber, FormsAtTheBoundary) {
  const QNumber max = QNumber::from_str(kMaxLong);
  EXPECT_TRUE(max.is_small());
  QNumber sum = max + QNumber(1);
  EXPECT_FALSE(sum.is_small());
  EXPECT_EQ(sum.to_str(), kTwo63);
  // The value fits the small form again, but the number stays in GMP form. Equality and hash must
  // therefore depend on the value alone, or equal numbers would land in different hash buckets.
  sum -= QNumber(1);
  EXPECT_FALSE(sum.is_small());
  EXPECT_EQ(sum, max);
  EXPECT_EQ(sum.hash(), max.hash());
  EXPECT_TRUE((QNumber(1) / QNumber(2) + QNumber(1) / QNumber(3)).is_small());
  EXPECT_EQ((QNumber(1) / QNumber(2) + QNumber(1) / QNumber(3)).to_str(), "5/6");
  // -2^63 would fit a long, yet it is kept in GMP form. That leaves the small range symmetric, so
  // negating a small number cannot overflow.
  const QNumber min = QNumber::from_str("-" + kTwo63);
  EXPECT_FALSE(min.is_small());
  EXPECT_EQ((-min).to_str(), kTwo63);
  EXPECT_TRUE((-QNumber::from_str("-" + kMaxLong)).is_small());
}

TEST(QNumber, FromGmpIntegersNormalises) {
  mpz_t n, d;
  mpz_init_set_si(n, 6);
  mpz_init_set_si(d, 4);
  // The constructor reduces and normalises: 6/4 becomes 3/2, 3/-6 moves its sign to the numerator
  // as -1/2, and 0/5 becomes plain 0.
  EXPECT_EQ(QNumber(n, d).to_str(), "3/2");
  EXPECT_TRUE(QNumber(n, d).is_small());
  mpz_set_si(n, 3);
  mpz_set_si(d, -6);
  EXPECT_EQ(QNumber(n, d).to_str(), "-1/2");
  mpz_set_si(n, 0);
  mpz_set_si(d, 5);
  EXPECT_EQ(QNumber(n, d).to_str(), "0");
  mpz_clear(n);
  mpz_clear(d);
}

TEST(QNumber, Int32FitAndGmpCopyInBothForms) {
  // (text, fits a signed 32-bit int)
  const std::pair<const char*, bool> cases[] = {
      {"0", true},           {"-7", true},          {"2147483647", true},
      {"-2147483648", true}, {"2147483648", false}, {"-2147483649", false},
      {"1/2", false},        {"-5/3", false},       {kTwo63.c_str(), false},
  };
  mpq_t q, want;
  mpq_init(q);
  mpq_init(want);
  for (const auto& [text, fits] : cases) {
    const QNumber v = QNumber::from_str(text);
    // Each value is tried as parsed and again in GMP form, since is_int32 and get_mpq have to
    // answer the same for both.
    for (const QNumber& form : {v, gmp_form(v)}) {
      // A marker value: when the number does not fit, is_int32 must leave the variable untouched.
      int got = 12345;
      EXPECT_EQ(form.is_int32(&got), fits) << text << (form.is_small() ? " small" : " gmp");
      EXPECT_EQ(form.is_int32(), fits) << text;
      if (fits)
        EXPECT_EQ(std::to_string(got), text);
      else
        EXPECT_EQ(got, 12345) << text;
      // Preset to 99 so that a get_mpq that wrote nothing would be noticed.
      mpq_set_ui(q, 99, 1);
      form.get_mpq(q);
      mpq_set_str(want, text, 10);
      // mpq_set_str does not reduce its result, and mpq_equal is only reliable on canonical
      // operands.
      mpq_canonicalize(want);
      EXPECT_TRUE(mpq_equal(q, want)) << text;
    }
  }
  mpq_clear(q);
  mpq_clear(want);
}

TEST(QNumber, HashOfSmallValues) {
  // Pins exact hash values, so a change of the formula shows up here. The two differ by 2^32.
  EXPECT_EQ(QNumber(1).hash(), 4294967298u);
  EXPECT_EQ(QNumber(0).hash(), 2u);
}

TEST(QNumber, FromStrReadsEveryNotation) {
  // An empty text and a lone "-" read as 0. Fractions are reduced (3/6 gives 1/2), decimals become
  // exact rationals (1.25 gives 5/4), and exponents scale by powers of ten: 1.5e3 is 15/10 * 1000
  // = 1500.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"42", "42"},      {"-42", "-42"},   {"", "0"},         {"-", "0"},
      {"3/6", "1/2"},    {"1.25", "5/4"},  {"-.5", "-1/2"},   {"2.", "2"},
      {"1.5e3", "1500"}, {"12e2", "1200"}, {"1e-2", "1/100"}, {"-" + kTwo63, "-" + kTwo63},
      {kTwo63, kTwo63},  {"1.5E1", "15"}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(QNumber::from_str(text).to_str(), expected) << text;
  EXPECT_FALSE(QNumber::from_str(kTwo63).is_small());
  EXPECT_FALSE(QNumber::from_str("-" + kTwo63).is_small());
}

TEST(QNumber, FromStrRefusesWithTheInput) {
  // The last two are well formed, but their exponents call for a power of ten with millions of
  // digits or more; they are refused like malformed text. The message repeats the input unchanged.
  for (const std::string text : {"1/0", "abc", "1e", "1.2.3", "1e999999999999", "1e-99999999"}) {
    try {
      QNumber::from_str(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const qrx::Exception& e) {
      EXPECT_EQ(e.get_message(), "invalid argument to Number::from_str: " + text);
    }
  }
}

TEST(QNumber, Printing) {
  std::ostringstream out;
  out << QNumber(5) << " " << QNumber(-3) / QNumber(4) << " " << gmp_form(QNumber(-3) / QNumber(4));
  EXPECT_EQ(out.str(), "5 -3/4 -3/4");
  // The argument is the number of digits after the point, and an integer is padded with zeros to
  // match.
  EXPECT_EQ((QNumber(1) / QNumber(3)).to_float_str(5), "0.33333");
  EXPECT_EQ(QNumber(-7).to_float_str(2), "-7.00");
}

TEST(QNumber, FloorDivisionRoundsTowardMinusInfinityInBothForms) {
  // Columns are dividend, divisor, floor quotient and remainder. For -7 / 2 the quotient is
  // floor(-3.5) = -4 and the remainder -7 - 2 * -4 = 1, where C++ division would give -3 and -1. A
  // non-zero remainder takes the sign of the divisor.
  const long cases[][4] = {
      {7, 2, 3, 1}, {-7, 2, -4, 1}, {7, -2, -4, -1}, {-7, -2, 3, -1}, {6, 3, 2, 0}};
  for (const auto& c : cases) {
    // Bit 0 of forms puts the dividend in GMP form and bit 1 the divisor, so 0 to 3 cover all four
    // combinations.
    for (int forms = 0; forms < 4; ++forms) {
      const QNumber a = forms & 1 ? gmp_form(QNumber(c[0])) : QNumber(c[0]);
      const QNumber b = forms & 2 ? gmp_form(QNumber(c[1])) : QNumber(c[1]);
      QNumber q, r;
      QNumber::floor_divmod(a, b, q, r);
      EXPECT_EQ(q, QNumber(c[2])) << c[0] << " / " << c[1] << " forms " << forms;
      EXPECT_EQ(r, QNumber(c[3])) << c[0] << " / " << c[1] << " forms " << forms;
    }
  }
}

TEST(QNumber, HelpersOfNeighbouringComponents) {
  const QNumber q = QNumber(-7) / QNumber(2);
  EXPECT_EQ(QNumber::floor(q), QNumber(-4));
  EXPECT_EQ(QNumber::floor(QNumber(7) / QNumber(2)), QNumber(3));
  // The reciprocal keeps the sign in the numerator: -7/2 becomes -2/7, with a positive
  // denominator.
  EXPECT_EQ(QNumber::inv(q).to_str(), "-2/7");
  EXPECT_EQ(QNumber::num(q), QNumber(-7));
  EXPECT_EQ(QNumber::den(q), QNumber(2));
  QNumber n(300);
  // Keeps the low 8 bits in place: 300 - 256 = 44.
  QNumber::truncate_to_bits(n, 8);
  EXPECT_EQ(n, QNumber(44));
  EXPECT_EQ((3 / QNumber(4)).to_str(), "3/4");
  EXPECT_EQ((QNumber(1) / QNumber(3) * 6L).to_str(), "2");
  // gcd ignores signs, and with a zero operand it returns the magnitude of the other, as the plain
  // integer version below shows.
  EXPECT_EQ(QNumber::gcd(QNumber(12), QNumber(-18)), QNumber(6));
  EXPECT_EQ(QNumber::lcm(QNumber(4), QNumber(6)), QNumber(12));
  EXPECT_EQ(qrx::gcd(-12, 0), 12);
  EXPECT_EQ(qrx::gcd(5000, 3000), 1000);
}

TEST(BVNumber, ShiftsPowersAndBitwise) {
  QNumber out;
  // 2^62 is the largest power of two in the small form; shifting by 63 must change to GMP instead
  // of overflowing the long. pow2 has the same limit.
  BVNumber::shl(QNumber(1), 62, out);
  EXPECT_TRUE(out.is_small());
  EXPECT_EQ(out.to_str(), "4611686018427387904");
  BVNumber::shl(QNumber(1), 63, out);
  EXPECT_FALSE(out.is_small());
  EXPECT_EQ(out.to_str(), kTwo63);
  QNumber p;
  BVNumber::pow2(62, p);
  EXPECT_TRUE(p.is_small());
  BVNumber::pow2(63, p);
  EXPECT_FALSE(p.is_small());
  BVNumber::lshr(QNumber(5), 1, out);
  EXPECT_EQ(out, QNumber(2));
  // Shifting a long by 64 is undefined in C++, so such a count needs its own handling; all the
  // bits are gone and the result is 0.
  BVNumber::lshr(QNumber(5), 64, out);
  EXPECT_EQ(out, QNumber(0));
  BVNumber::pow2(100, p);
  BVNumber::lshr(p, 99, out);
  EXPECT_EQ(out, QNumber(2));
  // The caller supplies one operation for longs and one for GMP integers, which must agree. Here
  // 1100 & 1010 = 1000, which is 8; the calls below involve 2^100, which no long can hold.
  BVNumber::bitwise_op(QNumber(12), QNumber(10), BVNumber::bit_and_l, mpz_and, out);
  EXPECT_EQ(out, QNumber(8));
  BVNumber::bitwise_op(p, QNumber(3), BVNumber::bit_or_l, mpz_ior, out);
  EXPECT_EQ(out, p + QNumber(3));
  // The low bits of 2^100 are zero, so only 6 ^ 3 = 110 ^ 011 = 101, or 5, is added to it.
  BVNumber::bitwise_op(p + QNumber(6), QNumber(3), BVNumber::bit_xor_l, mpz_xor, out);
  EXPECT_EQ(out, p + QNumber(5));
}

// The value of a number as a GMP rational.
void to_mpq(const QNumber& q, mpq_t out) {
  // Writes straight into both parts of the rational without canonicalising. The comparisons with
  // GMP therefore also depend on get_mpz delivering a reduced fraction with a positive
  // denominator.
  q.get_mpz(mpq_numref(out), mpq_denref(out));
}

std::string mpq_text(mpq_t q) {
  // Given a null buffer, GMP allocates the string with its own allocator. It has to be released
  // through the matching free function, which takes the exact size including the terminating zero.
  char* s = mpq_get_str(nullptr, 10, q);
  std::string text(s);
  void (*free_fn)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &free_fn);
  free_fn(s, text.size() + 1);
  return text;
}

// Operands around the edges of the small form: small fractions, values
// near 2^31, 2^32 and 2^63, and large GMP values.
std::vector<QNumber> operand_table() {
  std::vector<QNumber> values;
  // 3037000499 and 3037000500 lie on either side of the square root of 2^63: the square of the
  // first still fits a long, that of the second does not.
  const std::vector<std::string> texts = {"0",
                                          "1",
                                          "-1",
                                          "2",
                                          "1/2",
                                          "-1/3",
                                          "7/4",
                                          "1023",
                                          "1024",
                                          "1/1023",
                                          "2147483647",
                                          "2147483648",
                                          "-2147483649",
                                          "4294967296",
                                          "1/4294967297",
                                          "3037000499",
                                          "3037000500",
                                          "9223372036854775807",
                                          "-9223372036854775807",
                                          "9223372036854775807/2",
                                          "1/9223372036854775807",
                                          "4611686018427387904",
                                          "-4611686018427387905/3",
                                          "9223372036854775808",
                                          "-9223372036854775808",
                                          "123456789012345678901234567890/7",
                                          "-1/18446744073709551616"};
  for (const auto& t : texts)
    values.push_back(QNumber::from_str(t));
  // The fixed seed makes each run use the same operands, so a failure can be repeated.
  std::mt19937_64 rng(31);
  for (int i = 0; i < 60; ++i) {
    // A random shift of 0 to 63 bits spreads the magnitudes, where unshifted 64-bit values would
    // nearly all be huge. The "| 1" on the denominator below keeps it from being zero.
    const long n = static_cast<long>(rng() >> (rng() % 64)) * ((rng() & 1) != 0 ? 1 : -1);
    const long d = static_cast<long>((rng() >> (rng() % 64)) | 1);
    values.push_back(QNumber(n) / QNumber(d));
  }
  return values;
}

TEST(QNumber, BothFormsAgreeWithGmpOnEveryOperation) {
  const std::vector<QNumber> values = operand_table();
  // Chosen so that adding a product meets different paths: zero, an integer, a fraction, a value
  // one below the small limit and a large denominator.
  const std::vector<QNumber> accumulators = {QNumber(0), QNumber(-5), QNumber(7) / QNumber(12),
                                             QNumber::from_str("9223372036854775806"),
                                             QNumber::from_str("-1/4294967297")};
  mpq_t a, b, r, t;
  mpq_inits(a, b, r, t, nullptr);
  int crossed = 0;          // results that left the small form from small operands
  int crossed_products = 0; // the same for sums of products
  for (const QNumber& x : values) {
    for (const QNumber& y : values) {
      to_mpq(x, a);
      to_mpq(y, b);
      for (int forms = 0; forms < 4; ++forms) {
        const QNumber qx = forms & 1 ? gmp_form(x) : x;
        const QNumber qy = forms & 2 ? gmp_form(y) : y;
        const std::string where =
            x.to_str() + " , " + y.to_str() + " forms " + std::to_string(forms);
        struct Case {
          const char* name;
          QNumber value;
          void (*op)(mpq_ptr, mpq_srcptr, mpq_srcptr);
        };
        std::vector<Case> cases = {
            {"+", qx + qy, mpq_add}, {"-", qx - qy, mpq_sub}, {"*", qx * qy, mpq_mul}};
        // Division by zero is left out, as GMP raises an error on it.
        if (y.sign() != 0) cases.push_back({"/", qx / qy, mpq_div});
        for (const Case& c : cases) {
          c.op(r, a, b);
          // Comparing texts checks more than the value, since an unreduced result would print
          // differently. ASSERT stops at the first mismatch, and the message names both operands
          // and their forms.
          ASSERT_EQ(c.value.to_str(), mpq_text(r)) << c.name << " " << where;
          // Counted only when both inputs are small, so this measures real overflows of the long
          // arithmetic.
          if (forms == 0 && x.is_small() && y.is_small() && !c.value.is_small()) ++crossed;
        }
        // The sum of a product in place, from accumulators of both forms
        // (the small ones with and without a denominator, one near 2^63).
        for (const QNumber& acc : accumulators) {
          // The accumulator switches to GMP form only together with both factors, so the other
          // three rounds add to it as it was built.
          QNumber sum = forms == 3 ? gmp_form(acc) : acc;
          sum.add_product(qx, qy);
          to_mpq(acc, t);
          mpq_mul(r, a, b);
          mpq_add(r, r, t);
          ASSERT_EQ(sum.to_str(), mpq_text(r)) << acc.to_str() << " + " << where;
          if (forms == 0 && acc.is_small() && x.is_small() && y.is_small() && !sum.is_small())
            ++crossed_products;
        }
        ASSERT_EQ(qx < qy, mpq_cmp(a, b) < 0) << where;
        ASSERT_EQ(qx == qy, mpq_equal(a, b) != 0) << where;
        // x keeps its original form, so this compares the hashes of equal values across the two
        // forms.
        ASSERT_EQ(qx.hash(), x.hash()) << where;
        if (x.is_integer() && y.is_integer() && y.sign() != 0) {
          QNumber q, rem;
          QNumber::floor_divmod(qx, qy, q, rem);
          mpz_t zq, zr;
          mpz_inits(zq, zr, nullptr);
          // The fdiv functions of GMP round the quotient toward minus infinity, the rule
          // floor_divmod follows.
          mpz_fdiv_qr(zq, zr, mpq_numref(a), mpq_numref(b));
          // Turns the integer into a rational with denominator 1, so that mpq_text can print it.
          mpq_set_z(r, zq);
          ASSERT_EQ(q.to_str(), mpq_text(r)) << "floor quotient " << where;
          mpq_set_z(r, zr);
          ASSERT_EQ(rem.to_str(), mpq_text(r)) << "floor remainder " << where;
          mpz_clears(zq, zr, nullptr);
        }
      }
    }
  }
  // Guards the test itself: if the operand table no longer drove enough small operands past the
  // limit, the overflow paths would go untested while the comparisons still passed.
  EXPECT_GT(crossed, 100);
  EXPECT_GT(crossed_products, 100);
  mpq_clears(a, b, r, t, nullptr);
}

} // namespace
