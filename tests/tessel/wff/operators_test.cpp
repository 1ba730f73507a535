// The operators on constants and on word expressions: the leaf operators by
// table (wrap-around, both division conventions, deferred division by zero,
// sets, operand errors), and the word operators against machine arithmetic
// on every pair of 4-bit words.
#include "tessel/core/utils/TesselEnvServices.h"
#include "../dd/dd_fixture.h"

#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/wff/operators.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Operands and expected results are built through the helpers here, and EXPECT_EQ on node_ptr
// compares addresses, not structure. An expected node therefore has to come from the same node
// manager as the result and have exactly the same shape, down to the order of a set's elements.
class OperatorsTest : public DdEnvTest {
protected:
  node_ptr atom(const char* name) {
    auto* strings = TesselEnv_strings(env);
    return NodeMgr_find_node(nodes, ATOM, NODE_PTR(UStringMgr_find_string(strings, name)), Nil);
  }
  // Sorts by node serial, so callers may name the elements in whatever order they like. The vector
  // is taken by value because it is sorted in place. Duplicates are not removed: set_of({a, a})
  // would be a list of two cells, so pass each element once.
  node_ptr set_of(std::vector<node_ptr> elements) {
    std::sort(elements.begin(), elements.end(), [this](node_ptr x, node_ptr y) {
      return NodeMgr_node_serial(nodes, x) < NodeMgr_node_serial(nodes, y);
    });
    node_ptr l = Nil;
    // Cells are added at the front, so the walk goes from the last element to the first; a forward
    // walk would reverse the serial order. An empty vector leaves Nil.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
      l = NodeMgr_find_node(nodes, CONS, *it, l);
    return l;
  }
  // The failure that division by zero makes at the parser's current line.
  node_ptr failure() {
    // The tables compare this node by address with what an operator returns, so message, kind and
    // line must all agree. It has to be made while tessel_yylineno has the value it will have when
    // the operator runs.
    return ErrorMgr_failure_make(errors, "Division by zero", FAILURE_DIV_BY_ZERO, tessel_yylineno);
  }

  // A constant word of the width.
  node_ptr word(unsigned value, int width = 4) {
    // The mask drops bits above the width: word(17) keeps 17 & 15 = 1. The width must stay below
    // the number of bits in unsigned, or the shift is undefined.
    return node_word_create_from_integer(value & ((1U << width) - 1), width, env);
  }
  // The value of a word whose bits are constants (-1 when one is not).
  long long value_of(node_ptr w) {
    // Reads the list in car(w) from the most significant bit, doubling at each step: bits 1, 0, 1
    // give 1, 2, 5. A real value cannot collide with the -1 marker while the word is shorter than
    // 64 bits.
    long long v = 0;
    for (node_ptr l = car(w); l != Nil; l = cdr(l)) {
      node_ptr b = car(l);
      if (b != T() && b != F()) return -1;
      v = 2 * v + (b == T() ? 1 : 0);
    }
    return v;
  }
};

using LeafOp = node_ptr (*)(node_ptr, node_ptr, void*);

TEST_F(OperatorsTest, LeafOperators) {
  node_ptr a = atom("a");
  node_ptr b = atom("b");
  node_ptr fail = failure();
  // Integers past 32 bits (NUMBER_BIG): results are exact.
  auto z = [&](const char* text) { return NodeMgr_find_integer_text(TesselEnv_nodes(env), text); };
  struct Case {
    const char* what;
    LeafOp op;
    // Unary operators share the two-operand signature; their rows put Nil in right.
    node_ptr left, right, want;
  };
  // The division rows expect truncation toward zero: -7 / 2 is -3 with remainder -1, as -3 * 2 - 1
  // = -7. INT_MIN / -1 does not fit in 32 bits and must come out as 2147483648. A failure operand
  // is handed through even where the other operand would settle the answer, as in TRUE or failure.
  // A zero divisor wins over a badly typed left operand: TRUE / 0 gives the deferred failure,
  // while TRUE / 1 is an error in OperandErrorsAndForcedFailures.
  const Case cases[] = {
      {"and", node_and, T(), F(), F()},
      {"or", node_or, T(), F(), T()},
      {"not", node_not, F(), Nil, T()},
      {"iff", node_iff, F(), F(), T()},
      {"xor", node_xor, T(), T(), F()},
      {"implies", node_implies, F(), F(), T()},
      {"and passes a failure", node_and, fail, F(), fail},
      {"or passes a right failure", node_or, T(), fail, fail},
      {"equal", node_equal, a, a, T()},
      {"equal numbers", node_equal, num(3), num(4), F()},
      {"not_equal", node_not_equal, a, b, T()},
      {"lt", node_lt, num(-2), num(1), T()},
      {"gt", node_gt, num(-2), num(1), F()},
      {"le", node_le, num(1), num(1), T()},
      {"ge", node_ge, num(0), num(1), F()},
      {"plus past 32 bits", node_plus, num(INT_MAX), num(1), z("2147483648")},
      {"plus back within 32 bits", node_plus, z("2147483648"), num(-1), num(INT_MAX)},
      {"lt across the forms", node_lt, num(INT_MAX), z("2147483648"), T()},
      {"ge of two big", node_ge, z("-9223372036854775809"), z("-9223372036854775808"), F()},
      {"equal big", node_equal, z("4294967296"), z("4294967296"), T()},
      {"big / small", node_divide, z("100000000000000000000001"), num(10),
       z("10000000000000000000000")},
      {"big mod small", node_mod, z("-100000000000000000000001"), num(10), num(-1)},
      {"minus", node_minus, num(3), num(5), num(-2)},
      {"times past 32 bits", node_times, num(65536), num(65536), z("4294967296")},
      {"times past 64 bits", node_times, z("4294967296"), z("100000000000000"),
       z("429496729600000000000000")},
      {"unary minus of the least", node_unary_minus, num(INT_MIN), Nil, z("2147483648")},
      {"unary minus of a big", node_unary_minus, z("2147483648"), Nil, num(INT_MIN)},
      {"7 / 2", node_divide, num(7), num(2), num(3)},
      {"-7 / 2", node_divide, num(-7), num(2), num(-3)},
      {"-7 mod 2", node_mod, num(-7), num(2), num(-1)},
      {"7 / -2", node_divide, num(7), num(-2), num(-3)},
      {"-7 mod -2", node_mod, num(-7), num(-2), num(-1)},
      {"least / -1", node_divide, num(INT_MIN), num(-1), z("2147483648")},
      {"least mod -1", node_mod, num(INT_MIN), num(-1), num(0)},
      {"failure / 0 is that failure", node_divide, fail, num(0), fail},
      {"TRUE / 0 is division by zero", node_divide, T(), num(0), fail},
      {"5 mod 0 is division by zero", node_mod, num(5), num(0), fail},
      {"bit range", node_bit_range, num(3), num(1),
       NodeMgr_find_node(nodes, RANGE, num(3), num(1))},
      {"union with null", node_union, Nil, set_of({a, b}), set_of({a, b})},
      {"union of a value with itself", node_union, a, a, set_of({a})},
      {"union of sets", node_union, set_of({a, num(1)}), set_of({b, num(1)}),
       set_of({a, b, num(1)})},
      {"union passes a failure", node_union, fail, a, fail},
      {"value in set", node_setin, a, set_of({a, b}), T()},
      {"set in smaller set", node_setin, set_of({a, b}), set_of({a}), F()},
      {"set in larger set", node_setin, set_of({a}), set_of({a, b}), T()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.op(c.left, c.right, env), c.want) << c.what;
}

TEST_F(OperatorsTest, UnionListsValuesInCreationOrderWhateverTheirAddresses) {
  // The atoms must be created in this order, since that is what makes older the earlier of the
  // two.
  node_ptr older = atom("union_older");
  node_ptr newer = atom("union_newer");
  // Written out cell by cell, so the wanted order does not depend on the sort in set_of. Both
  // argument orders must yield this one list, or equal sets would be different nodes and fail a
  // comparison by address.
  node_ptr want = NodeMgr_find_node(nodes, CONS, older, NodeMgr_find_node(nodes, CONS, newer, Nil));
  EXPECT_EQ(node_union(newer, older, env), want);
  EXPECT_EQ(node_union(older, newer, env), want);
}

TEST_F(OperatorsTest, FlooredDivisionWithoutAnsiOption) {
  // The option must be cleared before the first division; under the convention of the
  // LeafOperators table, -7 / 2 would be -3 instead of -4.
  unset_use_ansi_c_div_op(opts);
  struct Case {
    int a, b, q, r;
  };
  // Every row keeps a = b * q + r. The quotient is the truncated one, lowered by one when the
  // truncated remainder is negative: -7 / 2 truncates to -3 remainder -1, so -4 and 1 are wanted;
  // -7 / -2 truncates to 3 remainder -1, so 2 and -3. 7 / -2 leaves remainder 1 and stays at -3.
  const Case cases[] = {{7, 2, 3, 1},    {-7, 2, -4, 1}, {7, -2, -3, 1},
                        {-7, -2, 2, -3}, {-1, 2, -1, 1}, {-1, -2, -1, -3}};
  for (const Case& c : cases) {
    EXPECT_EQ(node_divide(num(c.a), num(c.b), env), num(c.q)) << c.a << " / " << c.b;
    EXPECT_EQ(node_mod(num(c.a), num(c.b), env), num(c.r)) << c.a << " mod " << c.b;
  }
}

TEST_F(OperatorsTest, OperandErrorsAndForcedFailures) {
  // This runs outside protect because dividing by zero just returns a failure node; the error is
  // raised when the last row reports that node.
  node_ptr fail = node_divide(num(1), num(0), env);
  struct Case {
    const char* what;
    // The calls are wrapped in closures so that they run inside protect, one at a time, and not
    // while the table is being built.
    std::function<void()> body;
    const char* message;
  };
  const Case cases[] = {
      {"TRUE / 1", [&] { node_divide(T(), num(1), env); },
       "not suitable constants for operator '/' : TRUE and 1"},
      {"plus of a Boolean", [&] { node_plus(num(2), F(), env); },
       "not suitable constants for operator '+' : 2 and FALSE"},
      {"and of a number", [&] { node_and(T(), num(2), env); },
       "not suitable constants for operator '&' : TRUE and 2"},
      {"unary minus of TRUE", [&] { node_unary_minus(T(), Nil, env); },
       "not suitable constant for operator '- (unary)' : TRUE"},
      {"the deferred failure forced", [&] { ErrorMgr_report_failure_node(errors, fail); },
       "Division by zero"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(protect(c.body), 2) << c.what;
    std::string text = errors_text();
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
  }
}

// Every pair of 4-bit words against machine arithmetic.
TEST_F(OperatorsTest, WordArithmeticAgainstIntegers) {
  using WordOp = node_ptr (*)(node_ptr, node_ptr, TesselEnv_ptr);
  // Reads four bits as two's complement: 7 stays 7, 8 becomes -8 and 15 becomes -1. The constants
  // 8 and 16 tie it to width 4.
  auto sgn = [](unsigned v) { return v >= 8 ? static_cast<int>(v) - 16 : static_cast<int>(v); };
  struct Op {
    const char* name;
    WordOp op;
    std::function<long long(unsigned, unsigned)> want; // -2: skip this pair
  };
  // Masking with 15 turns machine results back into 4-bit words: 2 - 5 wraps to 13, and sdiv of 9
  // by 2 is -7 / 2 = -3, again 13. Concat is not masked, as its result has eight bits: 1 and 2
  // give 18. The skip marker is written -2LL because a plain -2 beside an unsigned quotient would
  // be converted to a large positive number and no longer match.
  const Op ops[] = {
      {"plus", node_word_plus, [](unsigned a, unsigned b) { return (a + b) & 15; }},
      {"minus", node_word_minus, [](unsigned a, unsigned b) { return (a - b) & 15; }},
      {"times", node_word_times, [](unsigned a, unsigned b) { return (a * b) & 15; }},
      {"udiv", node_word_unsigned_divide,
       [](unsigned a, unsigned b) { return b == 0 ? -2LL : a / b; }},
      {"umod", node_word_unsigned_mod,
       [](unsigned a, unsigned b) { return b == 0 ? -2LL : a % b; }},
      {"sdiv", node_word_signed_divide,
       [&](unsigned a, unsigned b) { return b == 0 ? -2LL : (sgn(a) / sgn(b)) & 15; }},
      {"smod", node_word_signed_mod,
       [&](unsigned a, unsigned b) { return b == 0 ? -2LL : (sgn(a) % sgn(b)) & 15; }},
      {"and", node_word_and, [](unsigned a, unsigned b) { return a & b; }},
      {"xnor", node_word_xnor, [](unsigned a, unsigned b) { return ~(a ^ b) & 15; }},
      {"implies", node_word_implies, [](unsigned a, unsigned b) { return (~a | b) & 15; }},
      {"concat", node_word_concat, [](unsigned a, unsigned b) { return (a << 4) | b; }},
  };
  using CmpOp = node_ptr (*)(node_ptr, node_ptr, TesselEnv_ptr);
  struct Cmp {
    const char* name;
    CmpOp op;
    std::function<bool(unsigned, unsigned)> want;
  };
  // The signed and unsigned rows must disagree when the top bits differ: 8 is greater than 7
  // unsigned, but as -8 it is less.
  const Cmp cmps[] = {
      {"ult", node_word_unsigned_less, [](unsigned a, unsigned b) { return a < b; }},
      {"ule", node_word_unsigned_less_equal, [](unsigned a, unsigned b) { return a <= b; }},
      {"ugt", node_word_unsigned_greater, [](unsigned a, unsigned b) { return a > b; }},
      {"uge", node_word_unsigned_greater_equal, [](unsigned a, unsigned b) { return a >= b; }},
      {"slt", node_word_signed_less, [&](unsigned a, unsigned b) { return sgn(a) < sgn(b); }},
      {"sle", node_word_signed_less_equal,
       [&](unsigned a, unsigned b) { return sgn(a) <= sgn(b); }},
      {"sgt", node_word_signed_greater, [&](unsigned a, unsigned b) { return sgn(a) > sgn(b); }},
      {"sge", node_word_signed_greater_equal,
       [&](unsigned a, unsigned b) { return sgn(a) >= sgn(b); }},
      {"equal", node_word_equal, [](unsigned a, unsigned b) { return a == b; }},
      {"notequal", node_word_notequal, [](unsigned a, unsigned b) { return a != b; }},
  };
  for (unsigned a = 0; a < 16; ++a) {
    for (unsigned b = 0; b < 16; ++b) {
      for (const Op& o : ops) {
        long long want = o.want(a, b);
        // Pairs with a zero divisor have no number to compare; WordShapes checks that their bits
        // are failures.
        if (want == -2) continue;
        EXPECT_EQ(value_of(o.op(word(a), word(b), env)), want) << a << " " << o.name << " " << b;
      }
      for (const Cmp& c : cmps)
        EXPECT_EQ(c.op(word(a), word(b), env), c.want(a, b) ? T() : F())
            << a << " " << c.name << " " << b;
    }
  }
}

TEST_F(OperatorsTest, WordShapes) {
  node_ptr x = atom("x");
  node_ptr y = atom("y");
  // A word of variable bits, most significant first: x y x y.
  node_ptr bits = NodeMgr_find_node(
      nodes, CONS, x,
      NodeMgr_find_node(nodes, CONS, y,
                        NodeMgr_find_node(nodes, CONS, x, NodeMgr_find_node(nodes, CONS, y, Nil))));
  node_ptr w = node_word_create_from_list(bits, 4, env);
  EXPECT_EQ(node_word_get_width(w), 4);
  // Selection counts bits from the least significant, while the list starts at the most
  // significant. In x y x y, bits 3 to 0, the range 2:1 is therefore y then x.
  node_ptr middle = node_word_selection(w, NodeMgr_find_node(nodes, COLON, num(2), num(1)), env);
  EXPECT_EQ(middle,
            node_word_create_from_list(
                NodeMgr_find_node(nodes, CONS, y, NodeMgr_find_node(nodes, CONS, x, Nil)), 2, env));

  WordNumberMgr_ptr words = TesselEnv_words(env);
  node_ptr signed_const = NodeMgr_find_node(
      nodes, NUMBER_SIGNED_WORD,
      reinterpret_cast<node_ptr>(WordNumberMgr_signed_integer_to_word_number(words, -3, 4)), Nil);
  // Selecting from a signed constant must give an unsigned word, whatever the sign of the source.
  node_ptr sel =
      node_word_selection(signed_const, NodeMgr_find_node(nodes, COLON, num(2), num(1)), env);
  EXPECT_EQ(node_get_type(sel), NUMBER_UNSIGNED_WORD);

  // The number is how many bits are added, not the final width. The two-bit word 10 grows by
  // copies of its top bit when the flag is true and by zeros when it is false.
  EXPECT_EQ(value_of(node_word_extend(word(2, 2), num(2), true, env)), 0b1110);
  EXPECT_EQ(value_of(node_word_extend(word(2, 2), num(2), false, env)), 0b0010);
  EXPECT_EQ(node_word_cast_bool(node_word_create(x, 1, env), env), x);
  EXPECT_EQ(value_of(node_word_uminus(word(1), env)), 15);
  // The adder hands its carry out through this pointer: 15 + 1 = 16 leaves the four bits, so the
  // carry must become true.
  node_ptr carry = Nil;
  node_word_adder(word(15), word(1), F(), &carry, env);
  EXPECT_EQ(carry, T());
  EXPECT_EQ(node_word_make_conjuction(word(15), env), T());
  EXPECT_EQ(node_word_make_disjunction(word(0), env), F());

  // The array runs opposite to the word's bit list, and the caller frees it. Building a word from
  // it must reverse the order again to arrive at the same node.
  array_t* arr = node_word_to_array(w);
  ASSERT_EQ(array_n(arr), 4);
  EXPECT_EQ(array_fetch(node_ptr, arr, 0), y) << "index 0 is the least significant bit";
  EXPECT_EQ(node_word_create_from_array(arr, env), w);
  array_free(arr);

  // Division of any word by a word of constant zero bits: every bit is the
  // deferred failure.
  for (auto divide : {node_word_unsigned_divide, node_word_unsigned_mod, node_word_signed_divide,
                      node_word_signed_mod}) {
    // The dividend has variable bits, so the failure has to follow from the zero divisor alone.
    node_ptr r = divide(w, word(0), env);
    for (node_ptr l = car(r); l != Nil; l = cdr(l)) {
      // ASSERT leaves the test here, so the message is read just from nodes known to be failures.
      ASSERT_TRUE(node_is_failure(car(l)));
      EXPECT_STREQ(ErrorMgr_failure_get_msg(errors, car(l)), "Division by zero");
    }
  }
}

} // namespace
