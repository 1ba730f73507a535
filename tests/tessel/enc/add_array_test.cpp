// Word circuits over ADD arrays against machine arithmetic: every pair of
// 4-bit constants through each operator, shift and rotation amounts in and
// out of range, division by a word that is zero under some assignment, and
// the structural operations.
#include "tessel/core/utils/TesselEnvServices.h"
#include "../dd/dd_fixture.h"

#include "tessel/core/enc/AddArray.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The tests run through all 16 values of a word of this width, and the masks 15U and 8U, the `% 4`
// in the rotations and the 0..4 limits are written for 4 bits, so a change here means changing
// those too.
constexpr int W = 4;

// Arrays from word() and number() belong to the test that asks for them and must be destroyed
// there, while value() by default destroys the array it reads. That lets an operator's result be
// passed straight into value() without a name.
class AddArrayTest : public DdEnvTest {
protected:
  // Index 0 is the least significant bit: word(5) holds true, false, true, false from index 0 up.
  // Bits of value beyond width are dropped.
  AddArray_ptr word(unsigned value, int width = W) {
    AddArray_ptr r = AddArray_create(width);
    for (int i = 0; i < width; ++i)
      AddArray_set_n(dd, r, i, ((value >> i) & 1U) != 0 ? add_true(dd) : add_false(dd));
    return r;
  }
  // Unlike word(), this gives a single element whose leaf is the integer itself, so it can carry
  // amounts such as -1 that a word of bits cannot express.
  AddArray_ptr number(int v) { return AddArray_from_add(add_leaf(dd, num(v))); }
  // The constant a result holds, or -1 when any bit is a FAILURE leaf
  // (whose message is kept in last_failure).
  long value(AddArray_ptr a, bool destroy = true) {
    long v = 0;
    bool failed = false;
    // Reading from the top bit down builds the number by shifting: 1010 goes through 1, 2, 5 and
    // 10. The width comes from the array, so one-bit comparisons and eight-bit concatenations are
    // read the same way.
    for (int i = AddArray_get_size(a) - 1; i >= 0; --i) {
      add_ptr x = AddArray_get_n(a, i);
      EXPECT_TRUE(add_isleaf(x));
      node_ptr leaf = add_get_leaf(dd, x);
      if (node_get_type(leaf) == FAILURE) {
        failed = true;
        // Each failing bit overwrites the text, so the lowest failing one is kept. A result
        // without failures leaves the text of an earlier call in place.
        last_failure = failure_text(leaf);
      }
      // A FAILURE leaf counts as 0 here, which does no harm because the whole sum is then replaced
      // by -1.
      v = (v << 1) | (node_get_type(leaf) == TRUEEXP ? 1 : 0);
    }
    if (destroy) AddArray_destroy(dd, a);
    return failed ? -1 : v;
  }
  std::string failure_text(node_ptr f) { return ErrorMgr_failure_get_msg(errors, f); }
  // Two's complement on 4 bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
  static int as_signed(unsigned v) {
    return (v & 8U) != 0 ? static_cast<int>(v) - 16 : static_cast<int>(v);
  }

  using Op = std::function<AddArray_ptr(AddArray_ptr, AddArray_ptr)>;
  using Ref = std::function<long(unsigned, unsigned)>; // -1: FAILURE expected
  // Operators must leave their operands alive and return an array of their own: value() destroys
  // the result, and the operands are destroyed separately after it.
  void check_all_pairs(const char* name, const Op& op, const Ref& ref) {
    for (unsigned x = 0; x < 16; ++x) {
      for (unsigned y = 0; y < 16; ++y) {
        AddArray_ptr a = word(x);
        AddArray_ptr b = word(y);
        EXPECT_EQ(value(op(a, b)), ref(x, y)) << name << " " << x << " " << y;
        AddArray_destroy(dd, a);
        AddArray_destroy(dd, b);
      }
    }
  }
  std::string last_failure;
};

TEST_F(AddArrayTest, ArithmeticAndComparisonsAgreeWithMachineArithmetic) {
  // The conversion to unsigned makes negative results wrap as well: 3 - 5 = -2 becomes 14.
  auto wrap = [](long v) { return static_cast<long>(static_cast<unsigned long>(v) & 15UL); };
  // The zero test comes first because the C++ division would be undefined. Division truncates
  // toward zero: 9 stands for -7, and -7 / 2 = -3 is the word 13. The one quotient out of range,
  // -8 / -1 = 8, wraps to the word 8, that is -8 again.
  auto sdiv = [&](unsigned x, unsigned y) -> long {
    return y == 0 ? -1 : wrap(as_signed(x) / as_signed(y));
  };
  // The remainder takes the sign of the dividend: for the words 9 and 2, -7 % 2 = -1, which is the
  // word 15.
  auto smod = [&](unsigned x, unsigned y) -> long {
    return y == 0 ? -1 : wrap(as_signed(x) % as_signed(y));
  };
  struct Case {
    const char* name;
    Op op;
    Ref ref;
  };
  // References return the word as an unsigned number, so signed results pass through wrap and
  // comparisons give 1 or 0. Concatenation puts the first operand in the high bits: 10 and 6 give
  // 10 * 16 + 6 = 166.
  const std::vector<Case> cases = {
      {"+", [&](auto a, auto b) { return AddArray_word_plus(dd, a, b); },
       [&](unsigned x, unsigned y) { return wrap(x + y); }},
      {"-", [&](auto a, auto b) { return AddArray_word_minus(dd, a, b); },
       [&](unsigned x, unsigned y) { return wrap(static_cast<long>(x) - y); }},
      {"*", [&](auto a, auto b) { return AddArray_word_times(dd, a, b); },
       [&](unsigned x, unsigned y) { return wrap(x * y); }},
      {"u/", [&](auto a, auto b) { return AddArray_word_unsigned_divide(dd, a, b); },
       [&](unsigned x, unsigned y) -> long { return y == 0 ? -1L : static_cast<long>(x / y); }},
      {"umod", [&](auto a, auto b) { return AddArray_word_unsigned_mod(dd, a, b); },
       [&](unsigned x, unsigned y) -> long { return y == 0 ? -1L : static_cast<long>(x % y); }},
      {"s/", [&](auto a, auto b) { return AddArray_word_signed_divide(dd, a, b); }, sdiv},
      {"smod", [&](auto a, auto b) { return AddArray_word_signed_mod(dd, a, b); }, smod},
      {"=", [&](auto a, auto b) { return AddArray_word_equal(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return x == y; }},
      {"!=", [&](auto a, auto b) { return AddArray_word_not_equal(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return x != y; }},
      {"u<", [&](auto a, auto b) { return AddArray_word_unsigned_less(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return x < y; }},
      {"u<=", [&](auto a, auto b) { return AddArray_word_unsigned_less_equal(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return x <= y; }},
      {"u>", [&](auto a, auto b) { return AddArray_word_unsigned_greater(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return x > y; }},
      {"u>=", [&](auto a, auto b) { return AddArray_word_unsigned_greater_equal(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return x >= y; }},
      {"s<", [&](auto a, auto b) { return AddArray_word_signed_less(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return as_signed(x) < as_signed(y); }},
      {"s<=", [&](auto a, auto b) { return AddArray_word_signed_less_equal(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return as_signed(x) <= as_signed(y); }},
      {"s>", [&](auto a, auto b) { return AddArray_word_signed_greater(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return as_signed(x) > as_signed(y); }},
      {"s>=", [&](auto a, auto b) { return AddArray_word_signed_greater_equal(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return as_signed(x) >= as_signed(y); }},
      {"concat", [&](auto a, auto b) { return AddArray_word_concatenation(dd, a, b); },
       [](unsigned x, unsigned y) -> long { return (x << 4) | y; }},
  };
  for (const auto& c : cases)
    check_all_pairs(c.name, c.op, c.ref);
  AddArray_ptr zero = word(0);
  EXPECT_EQ(value(AddArray_word_unsigned_divide(dd, zero, zero)), -1);
  // The table compares only the -1, so the message is checked here, after value() has stored it.
  EXPECT_EQ(last_failure, "Division by zero");
  AddArray_ptr five = word(5);
  // 16 - 5 = 11.
  EXPECT_EQ(value(AddArray_word_unary_minus(dd, five)), 11);
  AddArray_destroy(dd, five);
  AddArray_destroy(dd, zero);
}

TEST_F(AddArrayTest, ShiftsAndRotationsByWordAndIntegerAmounts) {
  auto shl = [](unsigned x, int k) -> long { return (x << k) & 15U; };
  auto lshr = [](unsigned x, int k) -> long { return x >> k; };
  // Shifting a negative int right copies its sign: 10 stands for -6, and by 1 gives -3, the word
  // 13. By the full width of 4 it gives -1, the word 15.
  auto ashr = [](unsigned x, int k) -> long {
    return static_cast<long>(static_cast<unsigned>(as_signed(x) >> k) & 15U);
  };
  // Bits pushed out at the top come back at the bottom: 1001 by 1 gives 0010 | 0001 = 0011. An
  // amount of 4 reduces to 0 and returns x.
  auto rol = [](unsigned x, int k) -> long {
    return ((x << (k % 4)) | (x >> ((4 - k % 4) % 4))) & 15U;
  };
  // The mirror image: 1001 by 1 gives 0100 | 1000 = 1100, once the mask has cut the bits above the
  // word.
  auto ror = [](unsigned x, int k) -> long {
    return ((x >> (k % 4)) | (x << ((4 - k % 4) % 4))) & 15U;
  };
  using ShiftOp = AddArray_ptr (*)(DDMgr_ptr, const AddArray*, const AddArray*);
  struct Case {
    const char* name;
    // A plain function pointer, since the expected values below are chosen by comparing op with
    // the rotate functions, which a std::function would not allow.
    ShiftOp op;
    std::function<long(unsigned, int)> ref;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"<<", AddArray_word_left_shift, shl, "Right operand of left-shift is out of range"},
      {">>u", AddArray_word_unsigned_right_shift, lshr,
       "Right operand of right-shift is out of range"},
      {">>s", AddArray_word_signed_right_shift, ashr,
       "Right operand of right-shift is out of range"},
      {"rol", AddArray_word_left_rotate, rol, "Right operand of rotate operation is out of range"},
      {"ror", AddArray_word_right_rotate, ror, "Right operand of rotate operation is out of range"},
  };
  for (const auto& c : cases) {
    for (unsigned x = 0; x < 16; ++x) {
      AddArray_ptr a = word(x);
      // 2-bit word amounts are always in range; 3-bit ones past 4 are not,
      // and integer amounts outside 0..4 are not.
      for (int k = 0; k < 4; ++k) {
        AddArray_ptr amt = word(static_cast<unsigned>(k), 2);
        EXPECT_EQ(value(c.op(dd, a, amt)), c.ref(x, k)) << c.name << x << " by2 " << k;
        AddArray_destroy(dd, amt);
      }
      for (int k = 0; k < 8; ++k) {
        AddArray_ptr amt = word(static_cast<unsigned>(k), 3);
        // An amount equal to the width is still in range: shifts then push out every bit of x, and
        // rotations make a full turn back to x. Amounts 5 to 7 must fail.
        long want = k <= 4 ? (k == 4 && (c.op == AddArray_word_left_rotate ||
                                         c.op == AddArray_word_right_rotate)
                                  ? static_cast<long>(x)
                                  : c.ref(x, k))
                           : -1;
        EXPECT_EQ(value(c.op(dd, a, amt)), want) << c.name << x << " by3 " << k;
        if (want == -1) {
          // Checked only when a failure is expected, because otherwise last_failure may hold the
          // text of an earlier one.
          EXPECT_EQ(last_failure, c.message);
        }
        AddArray_destroy(dd, amt);
      }
      // The range goes one step past each limit, -1 and 5, with the same expectations as for word
      // amounts in between.
      for (int k = -1; k <= 5; ++k) {
        AddArray_ptr amt = number(k);
        long want = k >= 0 && k <= 4 ? (k == 4 && (c.op == AddArray_word_left_rotate ||
                                                   c.op == AddArray_word_right_rotate)
                                            ? static_cast<long>(x)
                                            : c.ref(x, k))
                                     : -1;
        EXPECT_EQ(value(c.op(dd, a, amt)), want) << c.name << x << " int " << k;
        AddArray_destroy(dd, amt);
      }
      AddArray_destroy(dd, a);
    }
  }
}

TEST_F(AddArrayTest, DivisionByAWordZeroSomewhereFailsOnlyThere) {
  add_ptr v = add_new_var_with_index(dd, 1);
  AddArray_ptr b = word(0);
  AddArray_set_n(dd, b, 1, v); // b = 2 when v, else 0
  AddArray_ptr a = word(9);
  for (auto op : {AddArray_word_unsigned_divide, AddArray_word_unsigned_mod}) {
    AddArray_ptr r = op(dd, a, b);
    for (int i = 0; i < W; ++i) {
      add_ptr x = AddArray_get_n(r, i);
      // With FAILURE on the else side, a bit that still depends on v must hold something else on
      // the then side, where 9 is divided by 2. The check also has to stop the test, as a leaf has
      // no else branch to follow.
      ASSERT_FALSE(add_isleaf(x));
      node_ptr when_zero = add_get_leaf(dd, add_else(dd, x));
      EXPECT_EQ(node_get_type(when_zero), FAILURE);
      EXPECT_EQ(failure_text(when_zero), "Division by zero");
    }
    AddArray_destroy(dd, r);
  }
  AddArray_destroy(dd, a);
  AddArray_destroy(dd, b);
}

TEST_F(AddArrayTest, ResizeExtendSelectAndIte) {
  // make is run in the loop below, so each result is created and destroyed in turn, while the
  // operands are captured by reference and must live until the end of the test.
  struct Case {
    const char* name;
    std::function<AddArray_ptr()> make;
    long want;
  };
  AddArray_ptr a = word(0b1010);
  AddArray_ptr b = word(0b0110);
  AddArray_ptr two = number(2);
  AddArray_ptr six = number(6);
  // The bounds are given high first: bits 2 down to 1 of 0110 are 11.
  AddArray_ptr range =
      AddArray_from_add(add_leaf(dd, NodeMgr_find_node(nodes, RANGE, num(2), num(1))));
  // A resize takes the final width and an extension the number of bits to add, so resizing to 6
  // and extending by 2 both turn 1010 into six bits: 111010 when the sign is copied, 001010 when
  // zeros are added.
  const std::vector<Case> cases = {
      {"sresize 2", [&] { return AddArray_word_signed_resize(dd, a, two); }, 0b10},
      {"uresize 2", [&] { return AddArray_word_unsigned_resize(dd, a, two); }, 0b10},
      {"uresize 0110", [&] { return AddArray_word_unsigned_resize(dd, b, two); }, 0b10},
      {"sresize 6", [&] { return AddArray_word_signed_resize(dd, a, six); }, 0b111010},
      {"uresize 6", [&] { return AddArray_word_unsigned_resize(dd, a, six); }, 0b001010},
      {"sextend 2", [&] { return AddArray_word_signed_extend(dd, a, two); }, 0b111010},
      {"uextend 2", [&] { return AddArray_word_unsigned_extend(dd, b, two); }, 0b000110},
      {"select 2:1", [&] { return AddArray_word_bit_selection(dd, b, range); }, 0b11},
  };
  for (const auto& c : cases)
    EXPECT_EQ(value(c.make()), c.want) << c.name;
  AddArray_ptr v = AddArray_from_add(add_new_var_with_index(dd, 1));
  // A single element against the four of a: the expectations below take it as the else value at
  // each position.
  AddArray_ptr f = AddArray_from_add(add_false(dd));
  AddArray_ptr r = AddArray_word_ite(dd, v, a, f);
  for (int i = 0; i < W; ++i) {
    add_ptr x = AddArray_get_n(r, i);
    bool bit = ((0b1010 >> i) & 1) != 0;
    // Where a has a 1, the bit is true or false depending on v and keeps the variable. Where it
    // has a 0, both branches are false and collapse into a leaf, so bits 0 and 2 are leaves and
    // bits 1 and 3 are not.
    EXPECT_EQ(add_isleaf(x), !bit) << i;
  }
  for (AddArray_ptr x : {r, v, f, a, b, two, six, range})
    AddArray_destroy(dd, x);
}

} // namespace
