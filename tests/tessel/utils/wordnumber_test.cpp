// Word numbers: literal reading and its errors, printing in every base,
// uniqueness, the folding operations (tables of 8-bit operand pairs with
// their expected results: signed and unsigned division and remainder with
// every sign combination, wrapping arithmetic, the bitwise operators, and
// shifts, rotations and extensions at and beyond the width; then a
// differential check against 64-bit machine arithmetic and GMP), and the
// package start-up and shut-down.
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include "tessel/core/cinit/cinit.h"
#include "tessel/core/utils/TesselEnv.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// Each test gets a manager of its own, so the pointer comparisons below never mix words of two
// managers. The tests release no word themselves; TearDown destroys only the manager, and no word
// may be used after that.
class WordNumberTest : public ::testing::Test {
protected:
  void SetUp() override { mgr = WordNumberMgr_create(nullptr); }
  void TearDown() override { WordNumberMgr_destroy(mgr); }

  // Reads a literal that the test expects to be valid. A failure is recorded with the parser's
  // message but does not end the test, so a caller that goes on to read the word has to check for
  // null first.
  WordNumber_ptr lit(const char* text) {
    const char* err = nullptr;
    WordNumber_ptr w = WordNumberMgr_parsed_string_to_word_number(mgr, text, &err);
    EXPECT_NE(w, nullptr) << text << ": " << (err ? err : "(no message)");
    return w;
  }
  // Gives null when the value needs more bits than the width, as u(256, 8) does. An expected value
  // written with u must therefore fit its width, or the comparison is made against null instead of
  // a word.
  WordNumber_ptr u(std::uint64_t value, int width) {
    return WordNumberMgr_integer_to_word_number(mgr, value, width);
  }
  // Unsigned base 16 with the width in the prefix, such as 0uh8_C8, so a failure message shows a
  // wrong width as well as wrong bits.
  std::string hex(WordNumber_ptr w) { return WordNumber_to_based_string(w, 16, false); }

  WordNumberMgr_ptr mgr = nullptr;
};

TEST_F(WordNumberTest, LiteralsGiveWidthAndValue) {
  struct Case {
    const char* text;
    int width;
    std::uint64_t value;
  };
  // Without a width specifier the width comes from the digits: one bit each in binary, three in
  // octal, four in hexadecimal. 0uo_17 is thus 6 bits wide and 0h_0F is 8. Underscores among the
  // digits are skipped, so 0ub4_1_0_1 reads as 101, which is 5. 0sd8_128 is accepted although the
  // largest positive signed value is 127: it gives the pattern 1000_0000.
  const Case cases[] = {
      {"0b_101", 3, 5},     {"0h_0F", 8, 15},    {"0ub4_1_0_1", 4, 5},
      {"0sd8_128", 8, 128}, {"0sh8_FF", 8, 255}, {"0uo_17", 6, 15},
      {"0uB4_0101", 4, 5},  {"0uh_ff", 8, 255},  {"0ud8_255", 8, 255},
      {"0sd8_0", 8, 0},     {"0h_0000", 16, 0},  {"0ud64_18446744073709551615", 64, UINT64_MAX},
  };
  for (const Case& c : cases) {
    WordNumber_ptr w = lit(c.text);
    ASSERT_NE(w, nullptr) << c.text;
    EXPECT_EQ(WordNumber_get_width(w), c.width) << c.text;
    EXPECT_EQ(WordNumber_get_unsigned_value(w), c.value) << c.text;
    // Several spellings can lead to the same object, as the next test shows, so the word carries
    // no source text.
    EXPECT_EQ(WordNumber_get_parsed_string(w), nullptr);
  }
  // The s in a literal does not change the stored pattern, only the getter decides how to read it:
  // 255 - 256 = -1 and 128 - 256 = -128.
  EXPECT_EQ(WordNumber_get_signed_value(lit("0sh8_FF")), -1);
  EXPECT_EQ(WordNumber_get_signed_value(lit("0sd8_128")), -128);
}

// The tables and the differential checks further down compare results by pointer. That is valid
// only because a manager keeps one object for each pair of width and value, whichever constructor
// was used and whether the source was signed or not.
TEST_F(WordNumberTest, EqualWidthAndValueAreOneObject) {
  WordNumber_ptr a = lit("0ub4_0101");
  EXPECT_EQ(a, lit("0uh4_5"));
  EXPECT_EQ(a, u(5, 4));
  EXPECT_EQ(a, WordNumberMgr_signed_integer_to_word_number(mgr, 5, 4));
  // Here the width is the digit count, four binary digits giving 4 bits; the sized form on the
  // next line takes its width as an argument, which decimal digits could not supply.
  EXPECT_EQ(a, WordNumberMgr_string_to_word_number(mgr, "0101", 2));
  EXPECT_EQ(a, WordNumberMgr_sized_string_to_word_number(mgr, "5", 10, 4));
  EXPECT_NE(a, u(5, 5)); // same value, other width
  EXPECT_EQ(WordNumberMgr_normalize_word_number(mgr, a), a);
}

TEST_F(WordNumberTest, LiteralErrorsGiveNullAndTheirMessage) {
  // A literal of 305 characters: the prefix takes five and the digits 300.
  const std::string long_literal = "0ub4_" + std::string(300, '1');
  struct Case {
    std::string text;
    std::string message;
  };
  // The order of the checks shows in which message wins. 0b_ has no digits, so its derived width
  // is 0 and the width is refused; 0ub4_ has a width and fails on its digits. For signed decimals
  // the limit is 2^(w-1): 129 would fit 8 bits as a pattern but exceeds 128 and gets its own
  // message, while 2 does not fit one bit at all and gets the general one. 0uh4_10 is 16, one past
  // the largest 4-bit value.
  const Case cases[] = {
      {"0d_10", "decimal Word constant without width specifier"},
      {"0b_", "width of a Word constant is out of range 1..2147483647"},
      {"0b0_1", "width of a Word constant is out of range 1..2147483647"},
      {"0ub2147483648_1", "width of a Word constant is out of range 1..2147483647"},
      {"0ub-3_1", "width of a Word constant is out of range 1..2147483647"},
      {"0ub99999999999999999999999_1",
       "overflow or underflow in the width specifier of a Word constant"},
      {"0sd8_129", "value of a decimal Signed Word constant 0sd8_129 is outside of its width"},
      {"0sd1_2", "value of a Word constant 0sd1_2 is outside of its width"},
      {"0ud8_256", "value of a Word constant 0ud8_256 is outside of its width"},
      {"0uh4_10", "value of a Word constant 0uh4_10 is outside of its width"},
      {"0ub4_", "digits of a Word constant 0ub4_ are not valid in its base"},
      {"0ub4_12", "digits of a Word constant 0ub4_12 are not valid in its base"},
      // Malformed literals, which the model reader never passes but other
      // readers may: a message, not a stop, and nothing read past the end.
      {"", "empty Word constant"},
      {"1ub4_1", "Word constant 1ub4_1 does not start with 0"},
      {"0", "base of the Word constant 0 is not one of b, o, d and h"},
      {"0ux8_1", "base of the Word constant 0ux8_1 is not one of b, o, d and h"},
      {"0ub8x1", "width of the Word constant 0ub8x1 is not followed by '_'"},
      {"0ub", "width of the Word constant 0ub is not followed by '_'"},
      // Messages quote the whole literal, however long.
      {long_literal, "value of a Word constant " + long_literal + " is outside of its width"},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that a message left by the previous literal cannot pass for this
    // one's.
    const char* err = nullptr;
    EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(mgr, c.text.c_str(), &err), nullptr)
        << c.text;
    ASSERT_NE(err, nullptr) << c.text;
    EXPECT_EQ(std::string(err), c.message);
    // The place for the message may be null.
    EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(mgr, c.text.c_str(), nullptr), nullptr);
  }
}

TEST_F(WordNumberTest, ConstructorsRefuseWhatDoesNotFit) {
  // The unsigned constructor refuses a value that is too large instead of wrapping it: 256 needs
  // nine bits. The signed integer constructor behaves differently and reduces modulo 2^width, as
  // the -300 case in ExtremeValuesAndQueries shows.
  EXPECT_EQ(u(256, 8), nullptr);
  EXPECT_NE(u(255, 8), nullptr);
  // Hexadecimal 100 is 256, again one past 8 bits. The next lines cover a character that is no
  // decimal digit, a minus sign and a null string; each gives null, not a stop.
  EXPECT_EQ(WordNumberMgr_sized_string_to_word_number(mgr, "100", 16, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_sized_string_to_word_number(mgr, "12x", 10, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_sized_string_to_word_number(mgr, "-1", 10, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_sized_string_to_word_number(mgr, nullptr, 10, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_string_to_word_number(mgr, nullptr, 16), nullptr);
  WordNumber_ptr w = WordNumberMgr_string_to_word_number(mgr, "00F", 16);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WordNumber_get_width(w), 12); // leading zeros count
}

TEST_F(WordNumberTest, PrintsInEveryBase) {
  struct Case {
    std::uint64_t value;
    int width;
    int base;
    bool is_signed;
    const char* text;
  };
  // Only signed decimal shows a sign, and it stands before the prefix: 200 in 8 bits is 200 - 256
  // = -56, printed as -0sd8_56. The other bases print the bit pattern and change just the letter,
  // so 200 stays C8 under s. Leading zeros are dropped, and zero keeps a single digit. The most
  // negative value prints its magnitude, 128 for 8 bits, which the literal reader accepts.
  const Case cases[] = {
      {200, 8, 16, false, "0uh8_C8"},
      {200, 8, 2, true, "0sb8_11001000"},
      {200, 8, 10, false, "0ud8_200"},
      {200, 8, 10, true, "-0sd8_56"},
      {200, 8, 8, false, "0uo8_310"},
      {200, 8, 16, true, "0sh8_C8"},
      {1, 1, 10, true, "-0sd1_1"},
      {0, 4, 2, false, "0ub4_0"},
      {128, 8, 10, true, "-0sd8_128"},
      {127, 8, 10, true, "0sd8_127"},
      {255, 8, 10, true, "-0sd8_1"},
      {0, 1, 10, true, "0sd1_0"},
      {UINT64_MAX, 64, 10, true, "-0sd64_1"},
      {1ULL << 63, 64, 10, true, "-0sd64_9223372036854775808"},
  };
  for (const Case& c : cases) {
    WordNumber_ptr w = u(c.value, c.width);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(WordNumber_to_based_string(w, c.base, c.is_signed), c.text);
  }
  // Printing on a file gives the same text and its length.
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The result counts the characters written, and -0sd8_56 has eight, the minus included.
  EXPECT_EQ(WordNumber_based_print(f, u(200, 8), 10, true), 8);
  // A stream opened for update needs a repositioning call between writing and reading, and the
  // reading has to begin at the start of the text.
  std::rewind(f);
  char read[32] = {};
  ASSERT_NE(std::fgets(read, sizeof(read), f), nullptr);
  EXPECT_STREQ(read, "-0sd8_56");
  std::fclose(f);
}

TEST_F(WordNumberTest, PrintsWordsOfTheLargestWidth) {
  // Text sizes are computed in size_t: width + 20 does not fit an int here.
  WordNumber_ptr zero = u(0, INT_MAX);
  ASSERT_NE(zero, nullptr);
  // The digits follow the value and not the width: a zero of 2147483647 bits still prints one
  // digit, where padding to the width would need about two billion.
  EXPECT_STREQ(WordNumber_to_based_string(zero, 2, false), "0ub2147483647_0");
  EXPECT_STREQ(WordNumber_to_based_string(zero, 10, true), "0sd2147483647_0");
  WordNumber_ptr five = lit("0uh2147483647_5");
  EXPECT_STREQ(WordNumber_to_based_string(five, 16, true), "0sh2147483647_5");
  // This limit is also the top of the range quoted by the literal errors: 0ub2147483648_1 is one
  // too wide.
  EXPECT_EQ(WordNumberMgr_max_width(), INT_MAX);
  EXPECT_EQ(WordNumber_max_width(), INT_MAX);
}

TEST_F(WordNumberTest, FoldingTable) {
  using Op = WordNumber_ptr (*)(WordNumberMgr_ptr, WordNumber_ptr, WordNumber_ptr);
  struct Case {
    const char* name;
    Op op;
    // The operands go through the signed constructor, which wraps modulo 256, so 200 and -56 give
    // the same word and one table serves the signed and the unsigned operations.
    std::int64_t a, b; // 8-bit operands, as signed values
    std::uint64_t expected;
  };
  // Signed division truncates toward zero and the remainder takes the sign of the dividend. -7 / 2
  // is -3, pattern 253, with remainder -1, pattern 255; 7 / -2 is also -3, but with remainder 1.
  // -128 / -1 would be 128, which wraps to the pattern of -128 itself. The others wrap modulo 256:
  // 300 gives 44 and 5 - 10 gives 251. Implication is ~a | b bit by bit: 0x37 | 0x0F = 0x3F.
  const Case cases[] = {
      {"sdiv -7/2", WordNumberMgr_signed_divide, -7, 2, 253},
      {"srem -7%2", WordNumberMgr_signed_mod, -7, 2, 255},
      {"sdiv 7/-2", WordNumberMgr_signed_divide, 7, -2, 253},
      {"srem 7%-2", WordNumberMgr_signed_mod, 7, -2, 1},
      {"sdiv -7/-2", WordNumberMgr_signed_divide, -7, -2, 3},
      {"srem -7%-2", WordNumberMgr_signed_mod, -7, -2, 255},
      {"sdiv -128/-1", WordNumberMgr_signed_divide, -128, -1, 128},
      {"udiv 200/7", WordNumberMgr_unsigned_divide, 200, 7, 28},
      {"urem 200%7", WordNumberMgr_unsigned_mod, 200, 7, 4},
      {"plus wraps", WordNumberMgr_plus, 200, 100, 44},
      {"minus wraps", WordNumberMgr_minus, 5, 10, 251},
      {"minus zero", WordNumberMgr_minus, 5, 0, 5},
      {"times wraps", WordNumberMgr_times, 16, 16, 0},
      {"and", WordNumberMgr_and, 0xC8, 0x0F, 0x08},
      {"or", WordNumberMgr_or, 0xC8, 0x0F, 0xCF},
      {"xor", WordNumberMgr_xor, 0xC8, 0x0F, 0xC7},
      {"xnor", WordNumberMgr_xnor, 0xC8, 0x0F, 0x38},
      {"iff", WordNumberMgr_iff, 0xC8, 0x0F, 0x38},
      {"implies", WordNumberMgr_implies, 0xC8, 0x0F, 0x3F},
  };
  for (const Case& c : cases) {
    WordNumber_ptr a = WordNumberMgr_signed_integer_to_word_number(mgr, c.a, 8);
    WordNumber_ptr b = WordNumberMgr_signed_integer_to_word_number(mgr, c.b, 8);
    WordNumber_ptr r = c.op(mgr, a, b);
    EXPECT_EQ(r, u(c.expected, 8)) << c.name << " gave " << hex(r);
  }
  // Negation is 2^8 - value, cut to 8 bits: 0 gives 256 and so 0 again, and 128 maps to itself
  // because +128 has no signed 8-bit form.
  EXPECT_EQ(WordNumberMgr_unary_minus(mgr, u(0, 8)), u(0, 8));
  EXPECT_EQ(WordNumberMgr_unary_minus(mgr, u(1, 8)), u(255, 8));
  EXPECT_EQ(WordNumberMgr_unary_minus(mgr, u(128, 8)), u(128, 8));
  EXPECT_EQ(WordNumberMgr_not(mgr, u(0xC8, 8)), u(0x37, 8));
}

TEST_F(WordNumberTest, ShiftsRotationsAndExtensions) {
  using Op = WordNumber_ptr (*)(WordNumberMgr_ptr, WordNumber_ptr, int);
  struct Case {
    const char* name;
    Op op;
    std::uint64_t value;
    // For the extensions the amount is the number of bits added, not the new width, so 4 bits
    // extended by 4 give expected_width 8.
    int width, amount;
    std::uint64_t expected;
    int expected_width;
  };
  // Shifting by the full width is allowed. It leaves zero, except for a signed right shift of a
  // negative word, which leaves all ones. 0x90 is 1001_0000, and shifted right by 2 with sign fill
  // it becomes 1110_0100, 0xE4. Rotations take the amount modulo the width: 11 acts as 3, so
  // 1000_0001 turns left into 0000_1100, 0x0C, and right into 0011_0000, 0x30.
  const Case cases[] = {
      {"shl", WordNumberMgr_left_shift, 0xC8, 8, 1, 0x90, 8},
      {"shl full", WordNumberMgr_left_shift, 0xFF, 8, 8, 0, 8},
      {"ushr full", WordNumberMgr_unsigned_right_shift, 0xFF, 8, 8, 0, 8},
      {"ushr", WordNumberMgr_unsigned_right_shift, 0x90, 8, 2, 0x24, 8},
      {"sshr negative", WordNumberMgr_signed_right_shift, 0x90, 8, 2, 0xE4, 8},
      {"sshr negative full", WordNumberMgr_signed_right_shift, 0x80, 8, 8, 0xFF, 8},
      {"sshr positive", WordNumberMgr_signed_right_shift, 0x70, 8, 2, 0x1C, 8},
      {"sshr width 1", WordNumberMgr_signed_right_shift, 1, 1, 1, 1, 1},
      {"rotl", WordNumberMgr_left_rotate, 0x81, 8, 1, 0x03, 8},
      {"rotl W", WordNumberMgr_left_rotate, 0x81, 8, 8, 0x81, 8},
      {"rotl 2W", WordNumberMgr_left_rotate, 0x81, 8, 16, 0x81, 8},
      {"rotl 11", WordNumberMgr_left_rotate, 0x81, 8, 11, 0x0C, 8},
      {"rotr", WordNumberMgr_right_rotate, 0x81, 8, 1, 0xC0, 8},
      {"rotr W", WordNumberMgr_right_rotate, 0x81, 8, 8, 0x81, 8},
      {"rotr 11", WordNumberMgr_right_rotate, 0x81, 8, 11, 0x30, 8},
      {"sext", WordNumberMgr_signed_extend, 0x8, 4, 4, 0xF8, 8},
      {"sext positive", WordNumberMgr_signed_extend, 0x7, 4, 4, 0x07, 8},
      {"uext", WordNumberMgr_unsigned_extend, 0x8, 4, 4, 0x08, 8},
  };
  for (const Case& c : cases) {
    WordNumber_ptr r = c.op(mgr, u(c.value, c.width), c.amount);
    EXPECT_EQ(r, u(c.expected, c.expected_width)) << c.name << " gave " << hex(r);
  }
  WordNumber_ptr v = u(0x8, 4);
  // Adding no bits has to return the operand itself, for both kinds of extension.
  EXPECT_EQ(WordNumberMgr_signed_extend(mgr, v, 0), v);
  EXPECT_EQ(WordNumberMgr_unsigned_extend(mgr, v, 0), v);

  // The first operand forms the high bits: 1010 followed by 01 is 101001, which is 41. Bit
  // selection takes the high index first and includes both ends, so 5 down to 2 recovers the 1010.
  WordNumber_ptr cat = WordNumberMgr_concatenate(mgr, u(10, 4), u(1, 2));
  EXPECT_EQ(cat, u(41, 6));
  EXPECT_EQ(WordNumberMgr_bit_select(mgr, cat, 5, 2), u(10, 4));
  EXPECT_EQ(WordNumberMgr_bit_select(mgr, cat, 0, 0), u(1, 1));
}

TEST_F(WordNumberTest, ExtremeValuesAndQueries) {
  // 100 bits are exactly 25 hexadecimal digits.
  EXPECT_EQ(hex(WordNumberMgr_max_unsigned_value(mgr, 100)), "0uh100_" + std::string(25, 'F'));
  WordNumber_ptr all70 = WordNumberMgr_max_unsigned_value(mgr, 70);
  // The sign of a negative integer has to be carried past bit 63, so that -1 fills all 70 bits and
  // not just the low 64.
  EXPECT_EQ(WordNumberMgr_signed_integer_to_word_number(mgr, -1, 70), all70);
  EXPECT_EQ(WordNumber_get_unsigned_value(all70), UINT64_MAX); // clamped
  EXPECT_EQ(WordNumberMgr_max_signed_value(mgr, 8), u(127, 8));
  EXPECT_EQ(WordNumberMgr_min_signed_value(mgr, 8), u(128, 8));
  // One signed bit holds only 0 and -1, so the minimum is pattern 1 and the maximum is pattern 0.
  EXPECT_EQ(WordNumberMgr_min_signed_value(mgr, 1), u(1, 1));
  EXPECT_EQ(WordNumberMgr_max_signed_value(mgr, 1), u(0, 1));
  // Signed integers wrap: -300 + 512 = 212.
  EXPECT_EQ(WordNumberMgr_signed_integer_to_word_number(mgr, -300, 8), u(212, 8));
  EXPECT_EQ(WordNumberMgr_signed_integer_to_word_number(mgr, INT64_MIN, 64), u(1ULL << 63, 64));

  // Bit 0 is the least significant. 0xC8 is 1100_1000, so bit 3 is set, bit 2 is clear, and bit 7
  // is the sign.
  WordNumber_ptr w = u(0xC8, 8);
  EXPECT_TRUE(WordNumber_get_sign(w));
  EXPECT_TRUE(WordNumber_get_bit(w, 3));
  EXPECT_FALSE(WordNumber_get_bit(w, 2));
  EXPECT_EQ(WordNumber_get_signed_value(u(255, 8)), -1);
  EXPECT_EQ(word_number_to_signed_c_value(u(127, 8)), 127);
  EXPECT_EQ(WordNumber_get_signed_value(u(UINT64_MAX, 64)), -1);
  EXPECT_TRUE(WordNumber_is_zero(u(0, 3)));
  EXPECT_FALSE(WordNumber_is_zero(w));

  // Equal values: max gives the first operand, min the second.
  WordNumber_ptr x = u(3, 8), y = u(3, 9);
  EXPECT_EQ(WordNumber_max(x, y, false), x);
  EXPECT_EQ(WordNumber_min(x, y, true), y);
  // Read as signed, 0xC8 is -56 and the maximum is 1; read as unsigned it is 200 and wins.
  EXPECT_EQ(WordNumber_max(u(1, 8), w, true), u(1, 8));
  EXPECT_EQ(WordNumber_max(u(1, 8), w, false), w);
  EXPECT_TRUE(WordNumber_signed_less(w, u(1, 8)));
  EXPECT_TRUE(WordNumber_unsigned_greater(w, u(1, 8)));
  EXPECT_TRUE(WordNumber_equal(x, y)); // widths are not compared
}

// A reference for widths up to 64: masks over unsigned 64-bit arithmetic.
struct Machine {
  int w;
  // The full width is handled apart because shifting a 64-bit value by 64 is undefined.
  std::uint64_t mask() const { return w == 64 ? UINT64_MAX : (1ULL << w) - 1; }
  // Sign extension by hand: when the top bit of the pattern is set, the bits above the width are
  // filled with ones. For width 4, 0xC becomes 0xFF...FC, which is -4. At 64 bits nothing is left
  // to fill.
  std::int64_t sval(std::uint64_t x) const {
    return w == 64 ? static_cast<std::int64_t>(x)
                   : ((x >> (w - 1)) & 1 ? static_cast<std::int64_t>(x | ~mask())
                                         : static_cast<std::int64_t>(x));
  }
  // Callers compute in 128 bits so that sums and differences of 64-bit operands cannot overflow
  // before they are cut. The conversion reduces modulo 2^64 and the mask does the rest: for width
  // 8, 5 - 10 = -5 becomes 251.
  std::uint64_t pat(__int128 x) const { return static_cast<std::uint64_t>(x) & mask(); }
};

TEST_F(WordNumberTest, AgreesWithMachineArithmeticUpTo64Bits) {
  // The seed is fixed, so a failing round comes back on the next run.
  std::mt19937_64 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    const Machine m{static_cast<int>(rng() % 64) + 1};
    // Bias the operands toward the edges: zero, one, all ones, the sign bit.
    auto pick = [&]() -> std::uint64_t {
      // Results 4 and 5 both reach the default, so about a third of the operands are random and
      // the rest are edges. At width 1 several of the edges coincide.
      switch (rng() % 6) {
      case 0:
        return 0;
      case 1:
        return 1;
      case 2:
        return m.mask();
      case 3:
        return 1ULL << (m.w - 1);
      default:
        return rng() & m.mask();
      }
    };
    const std::uint64_t a = pick(), b = pick();
    WordNumber_ptr wa = u(a, m.w), wb = u(b, m.w);
    // The range is 0 to the width inclusive, so full-width shifts and rotations occur as well.
    const unsigned n = static_cast<unsigned>(rng() % (m.w + 1));
    const std::string ctx = "w=" + std::to_string(m.w) + " a=" + std::to_string(a) +
                            " b=" + std::to_string(b) + " n=" + std::to_string(n);
    // The expected value must already be cut to the width, since u gives null for anything wider.
    auto check = [&](const char* op, WordNumber_ptr got, std::uint64_t want) {
      EXPECT_EQ(got, u(want, m.w)) << op << " " << ctx << " gave " << hex(got);
    };
    check("plus", WordNumberMgr_plus(mgr, wa, wb), m.pat(static_cast<__int128>(a) + b));
    check("minus", WordNumberMgr_minus(mgr, wa, wb), m.pat(static_cast<__int128>(a) - b));
    // The product of two 64-bit values can pass the range of signed __int128, so it is formed
    // unsigned; only its low bits matter to pat.
    check("times", WordNumberMgr_times(mgr, wa, wb), m.pat(static_cast<unsigned __int128>(a) * b));
    check("neg", WordNumberMgr_unary_minus(mgr, wa), m.pat(-static_cast<__int128>(a)));
    check("not", WordNumberMgr_not(mgr, wa), ~a & m.mask());
    check("xnor", WordNumberMgr_xnor(mgr, wa, wb), ~(a ^ b) & m.mask());
    check("implies", WordNumberMgr_implies(mgr, wa, wb), (~a | b) & m.mask());
    if (b != 0) {
      check("udiv", WordNumberMgr_unsigned_divide(mgr, wa, wb), a / b);
      check("urem", WordNumberMgr_unsigned_mod(mgr, wa, wb), a % b);
      // The 128-bit type leaves room for the one overflowing quotient: at width 64, -2^63 / -1 is
      // 2^63, which int64_t cannot hold and pat turns back into the sign-bit pattern.
      const __int128 sa = m.sval(a), sb = m.sval(b);
      check("sdiv", WordNumberMgr_signed_divide(mgr, wa, wb), m.pat(sa / sb));
      check("srem", WordNumberMgr_signed_mod(mgr, wa, wb), m.pat(sa % sb));
    }
    // The machine shift is defined only below 64, so n = 64 is answered directly. For smaller
    // widths n may equal the width, and the mask then clears whatever moved past the top.
    check("shl", WordNumberMgr_left_shift(mgr, wa, n), n >= 64 ? 0 : (a << n) & m.mask());
    check("ushr", WordNumberMgr_unsigned_right_shift(mgr, wa, n), n >= 64 ? 0 : a >> n);
    // A shift of 63 already leaves nothing but copies of the sign, so it stands in for 64.
    check("sshr", WordNumberMgr_signed_right_shift(mgr, wa, n),
          m.w == 1 ? a : m.pat(m.sval(a) >> (n >= 64 ? 63 : n)));
    // A remainder of 0 is taken apart because the opposite shift would then be by the whole width,
    // which is undefined at 64.
    const unsigned k = n % m.w;
    const std::uint64_t rotl = k == 0 ? a : ((a << k) | (a >> (m.w - k))) & m.mask();
    check("rotl", WordNumberMgr_left_rotate(mgr, wa, static_cast<int>(n)), rotl);
    const std::uint64_t rotr = k == 0 ? a : ((a >> k) | (a << (m.w - k))) & m.mask();
    check("rotr", WordNumberMgr_right_rotate(mgr, wa, static_cast<int>(n)), rotr);
    EXPECT_EQ(WordNumber_signed_less(wa, wb), m.sval(a) < m.sval(b)) << ctx;
    EXPECT_EQ(WordNumber_unsigned_less_or_equal(wa, wb), a <= b) << ctx;
    EXPECT_EQ(WordNumber_get_signed_value(wa), m.sval(a)) << ctx;
    // Reading back the printed text gives the same object.
    const char* err = nullptr;
    // Octal is used because signed decimal may begin with a minus, which the literal reader does
    // not accept as a start.
    const std::string text = WordNumber_to_based_string(wa, 8, true);
    EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(mgr, text.c_str(), &err), wa) << text;
  }
}

// Wide words against GMP.
TEST_F(WordNumberTest, AgreesWithGmpOnWideWords) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 99);
  mpz_t a, b, r, mod;
  mpz_inits(a, b, r, mod, nullptr);
  // Turns a GMP integer into a word by way of hexadecimal digits. The integer has to be in 0 to
  // 2^w - 1, since a minus sign or an oversized value would give null.
  auto word = [&](mpz_srcptr z, int w) {
    char* digits = mpz_get_str(nullptr, 16, z);
    WordNumber_ptr x = WordNumberMgr_sized_string_to_word_number(mgr, digits, 16, w);
    void (*freefunc)(void*, size_t);
    // With a null buffer mpz_get_str allocates through GMP's own allocator, so the string is
    // handed back to the matching free function with its exact size, terminator included.
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(digits, std::strlen(digits) + 1);
    return x;
  };
  for (int round = 0; round < 300; ++round) {
    // Widths from 65 to 364, all beyond what a 64-bit reference can check.
    const int w = 65 + static_cast<int>(gmp_urandomm_ui(state, 300));
    mpz_ui_pow_ui(mod, 2, static_cast<unsigned long>(w));
    // This generator favours long runs of zeros and ones, which provoke long carries and borrows;
    // b is uniform.
    mpz_rrandomb(a, state, static_cast<mp_bitcnt_t>(w));
    mpz_urandomb(b, state, static_cast<mp_bitcnt_t>(w));
    WordNumber_ptr wa = word(a, w), wb = word(b, w);
    ASSERT_NE(wa, nullptr);
    ASSERT_NE(wb, nullptr);
    // Works on r, which must hold the exact result just before the call, and reduces it in place.
    // mpz_mod never gives a negative result, so a difference of -5 becomes 2^w - 5, the wrapped
    // word.
    auto check = [&](const char* op, WordNumber_ptr got) {
      mpz_mod(r, r, mod);
      EXPECT_EQ(got, word(r, w)) << op << " w=" << w;
    };
    mpz_add(r, a, b);
    check("plus", WordNumberMgr_plus(mgr, wa, wb));
    mpz_sub(r, a, b);
    check("minus", WordNumberMgr_minus(mgr, wa, wb));
    mpz_mul(r, a, b);
    check("times", WordNumberMgr_times(mgr, wa, wb));
    if (mpz_sgn(b) != 0) {
      // Both operands are non-negative, so the floor quotient is the same as the truncated one.
      mpz_fdiv_q(r, a, b);
      check("udiv", WordNumberMgr_unsigned_divide(mgr, wa, wb));
      mpz_fdiv_r(r, a, b);
      check("urem", WordNumberMgr_unsigned_mod(mgr, wa, wb));
    }
    mpz_xor(r, a, b);
    check("xor", WordNumberMgr_xor(mgr, wa, wb));
    const int n = static_cast<int>(gmp_urandomm_ui(state, static_cast<unsigned long>(w) + 1));
    mpz_mul_2exp(r, a, static_cast<mp_bitcnt_t>(n));
    check("shl", WordNumberMgr_left_shift(mgr, wa, n));
    mpz_fdiv_q_2exp(r, a, static_cast<mp_bitcnt_t>(n));
    check("ushr", WordNumberMgr_unsigned_right_shift(mgr, wa, n));
    // Concatenation: a forms the high bits.
    mpz_mul_2exp(r, a, static_cast<mp_bitcnt_t>(w));
    mpz_add(r, r, b);
    WordNumber_ptr cat = WordNumberMgr_concatenate(mgr, wa, wb);
    // Compared directly and not through check, which would cut the 2w-bit result to w bits.
    EXPECT_EQ(cat, word(r, 2 * w));
    EXPECT_EQ(WordNumberMgr_bit_select(mgr, cat, 2 * w - 1, w), wa);
  }
  mpz_clears(a, b, r, mod, nullptr);
  gmp_randclear(state);
}

TEST(WordNumberStopsTest, BadBasesStopWithStatus4) {
  WordNumberMgr_ptr mgr = WordNumberMgr_create(nullptr);
  // The exit assertions run their statement in a child process, so the stop does not end the test
  // program and the manager stays usable here. Base 10 is refused because a decimal digit has no
  // fixed number of bits from which to derive a width; a bad base stops the program, whereas bad
  // digits only give null.
  EXPECT_EXIT(WordNumberMgr_string_to_word_number(mgr, "11", 10), ::testing::ExitedWithCode(4),
              "reached invalid code");
  WordNumber_ptr w = WordNumberMgr_integer_to_word_number(mgr, 1, 4);
  EXPECT_EXIT(WordNumber_to_based_string(w, 3, false), ::testing::ExitedWithCode(4),
              "reached invalid code");
  WordNumberMgr_destroy(mgr);
}

TEST(WordNumberPackageTest, InitStoresTheManagerAndQuitRemovesIt) {
  TesselEnv_ptr env = TesselEnv_create();
  WordNumber_init(env);
  auto* mgr = WORD_NUMBER_MGR(TesselEnv_get_value(env, WORD_NUMBER_MGR_KEY));
  ASSERT_NE(mgr, nullptr);
  EXPECT_NE(WordNumberMgr_integer_to_word_number(mgr, 7, 3), nullptr);
  // From here on only the environment is queried; the old mgr pointer is not used again.
  WordNumber_quit(env);
  EXPECT_EQ(TesselEnv_get_value(env, WORD_NUMBER_MGR_KEY), nullptr);
  // A reset quits and starts the package again with a fresh manager.
  WordNumber_init(env);
  EXPECT_NE(TesselEnv_get_value(env, WORD_NUMBER_MGR_KEY), nullptr);
  WordNumber_quit(env);
  TesselEnv_destroy(env);
}

TEST(WordNumberPackageTest, FrameworkStartUpAndShutDownRunThePackage) {
  TesselEnv_ptr env = TesselEnv_create();
  // The package is not started by name here: its manager must appear in the environment as a
  // result of the framework's start-up, and go again with CInit_end.
  CInit_init(env);
  auto* mgr = WORD_NUMBER_MGR(TesselEnv_get_value(env, WORD_NUMBER_MGR_KEY));
  ASSERT_NE(mgr, nullptr);
  EXPECT_NE(WordNumberMgr_parsed_string_to_word_number(mgr, "0sd8_5", nullptr), nullptr);
  CInit_end(env);
  EXPECT_EQ(TesselEnv_get_value(env, WORD_NUMBER_MGR_KEY), nullptr);
  TesselEnv_destroy(env);
}

} // namespace
