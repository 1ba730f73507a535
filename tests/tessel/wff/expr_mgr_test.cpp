// The expression manager: the rules of the boolean connectives, conditionals,
// comparisons and 32-bit NUMBER arithmetic (with the overflow cases that
// must not stop the tool), the word constructors (with the resize of a
// signed constant to width 1), the recursive simplifier's short-circuits,
// memo and depth, and the syntactic classifier.
#include "expr_mgr_fixture.h"

#include "tessel/core/node/IntegerConstant.h"

#include <climits>
#include <functional>

namespace {

using Build = std::function<node_ptr()>;

// Both sides are builders, so the nodes are made when the case runs and not while the table is
// filled. Results are compared by pointer, which works because equal type and children lead to one
// shared node.
struct Case {
  const char* what;
  Build got;
  Build want;
};

// The lambdas capture the test's locals by reference. They are called before this function
// returns, while those locals still exist.
void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(c.got(), c.want()) << c.what;
}

TEST_F(ExprMgrTest, BooleanConnectivesFoldAndAbsorb) {
  node_ptr x = atom("x"), y = atom("y"), z = atom("z"), p = atom("p"), q = atom("q");
  node_ptr ny = n(NOT, y);
  // Null and TRUE are treated differently by the two families: ExprMgr_and(TRUE, null) hands back
  // the null, while the _nil variant reads null as the neutral element, TRUE for a conjunction and
  // FALSE for a disjunction. Absorption needs a shared operand and a complementary pair, in
  // whichever order they stand. xor(p, p) and iff(p, p) stay as built because without a symbol
  // table p might be a word, whose result is a word and not a truth value. On 4-bit words, 1100 &
  // 1010 = 1000, which is 8.
  check_cases({
      {"and(TRUE, null) is null", [&] { return ExprMgr_and(em, T, Nil); }, [] { return Nil; }},
      {"and_nil(TRUE, null) is TRUE", [&] { return ExprMgr_and_nil(em, T, Nil); },
       [&] { return T; }},
      {"and(null, null) is TRUE", [&] { return ExprMgr_and(em, Nil, Nil); }, [&] { return T; }},
      {"or_nil(null, null) is FALSE", [&] { return ExprMgr_or_nil(em, Nil, Nil); },
       [&] { return F; }},
      {"and(p, FALSE)", [&] { return ExprMgr_and(em, p, F); }, [&] { return F; }},
      {"and(p, p)", [&] { return ExprMgr_and(em, p, p); }, [&] { return p; }},
      {"and(p, q) keeps the order", [&] { return ExprMgr_and(em, q, p); },
       [&] { return n(AND, q, p); }},
      {"(x&y)|(x&!y)", [&] { return ExprMgr_or(em, n(AND, x, y), n(AND, x, ny)); },
       [&] { return x; }},
      {"(y&x)|(!y&x)", [&] { return ExprMgr_or(em, n(AND, y, x), n(AND, ny, x)); },
       [&] { return x; }},
      {"(x&!y)|(y&x)", [&] { return ExprMgr_or(em, n(AND, x, ny), n(AND, y, x)); },
       [&] { return x; }},
      {"(x&y)|(z&!y) stays", [&] { return ExprMgr_or(em, n(AND, x, y), n(AND, z, ny)); },
       [&] { return n(OR, n(AND, x, y), n(AND, z, ny)); }},
      {"not(not p)", [&] { return ExprMgr_not(em, n(NOT, p)); }, [&] { return p; }},
      {"implies(p, q)", [&] { return ExprMgr_implies(em, p, q); },
       [&] { return n(OR, n(NOT, p), q); }},
      {"implies(!q, q)", [&] { return ExprMgr_implies(em, n(NOT, q), q); }, [&] { return q; }},
      {"implies(p, FALSE)", [&] { return ExprMgr_implies(em, p, F); }, [&] { return n(NOT, p); }},
      {"xor(p, p) stays", [&] { return ExprMgr_xor(em, p, p); }, [&] { return n(XOR, p, p); }},
      {"xor(TRUE, p)", [&] { return ExprMgr_xor(em, T, p); }, [&] { return n(NOT, p); }},
      {"iff(p, p) stays", [&] { return ExprMgr_iff(em, p, p); }, [&] { return n(IFF, p, p); }},
      {"iff(FALSE, p)", [&] { return ExprMgr_iff(em, F, p); }, [&] { return n(NOT, p); }},
      {"word and", [&] { return ExprMgr_and(em, uword(12, 4), uword(10, 4)); },
       [&] { return uword(8, 4); }},
      {"word not", [&] { return ExprMgr_not(em, uword(5, 4)); }, [&] { return uword(10, 4); }},
  });
}

// A conjunction rebuilt from its operands' results is ExprMgr_and's answer
// in every case: the node itself when both came back unchanged, the folded
// form when a rule decides it.
TEST_F(ExprMgrTest, RebuiltConjunctionsAreExprMgrAndsAnswer) {
  node_ptr p = atom("p"), q = atom("q"), r = atom("r");
  node_ptr pq = n(AND, p, q);
  // A fresh node with the same type and children as pq but another address. It exposes a rebuild
  // that hands back its input just because the operands are unchanged.
  node_ptr unshared = NodeMgr_new_node(nodemgr, AND, p, q);
  struct Rebuilt {
    const char* what;
    node_ptr e, a, b, want;
  };
  // Each row gives the old node e and the simplified operands a and b. The last one guards the
  // shortcut for unchanged operands: e is an OR with the same children, so returning it would turn
  // a conjunction into a disjunction.
  const std::vector<Rebuilt> cases = {
      {"unchanged: the node itself", pq, p, q, pq},
      {"unchanged, not shared: the shared node", unshared, p, q, pq},
      {"a changed operand", pq, p, r, n(AND, p, r)},
      {"a TRUE operand", pq, T, q, q},
      {"TRUE and null is null", pq, T, Nil, Nil},
      {"a FALSE operand", pq, p, F, F},
      {"equal operands fold", n(AND, p, p), p, p, p},
      {"words fold", n(AND, uword(12, 4), uword(10, 4)), uword(12, 4), uword(10, 4), uword(8, 4)},
      {"not a conjunction", n(OR, p, q), p, q, pq},
  };
  for (const Rebuilt& c : cases) {
    EXPECT_EQ(ExprMgr_and_rebuilt(em, c.e, c.a, c.b), c.want) << c.what;
    // Ties the shortcut to the general constructor, so a rule added to one and not to the other
    // shows up here.
    EXPECT_EQ(ExprMgr_and_rebuilt(em, c.e, c.a, c.b), ExprMgr_and(em, c.a, c.b)) << c.what;
  }
}

TEST_F(ExprMgrTest, ConditionalsCollapse) {
  node_ptr c = atom("c"), c1 = atom("c1"), c2 = atom("c2"), v = atom("v"), r = atom("r");
  node_ptr p = atom("p"), e = atom("e");
  // The table argument is null, so only rules that need no types apply; with a table, ite(c, p,
  // FALSE) becomes a conjunction, as tested further down. In the merge, v is chosen under c1 and
  // again under c2, so one branch on c1 | c2 is enough. In the next case the inner test repeats c,
  // which is already true there, so its else value r can never be chosen and e becomes the only
  // alternative.
  check_cases({
      {"ite(c, TRUE, FALSE)", [&] { return ExprMgr_ite(em, c, T, F, nullptr); }, [&] { return c; }},
      {"ite(c, FALSE, TRUE)", [&] { return ExprMgr_ite(em, c, F, T, nullptr); },
       [&] { return n(NOT, c); }},
      {"ite(TRUE, v, r)", [&] { return ExprMgr_ite(em, T, v, r, nullptr); }, [&] { return v; }},
      {"ite(c, v, v)", [&] { return ExprMgr_ite(em, c, v, v, nullptr); }, [&] { return v; }},
      {"merge with the else branch",
       [&] { return ExprMgr_ite(em, c1, v, n(CASE, n(COLON, c2, v), r), nullptr); },
       [&] { return n(CASE, n(COLON, n(OR, c1, c2), v), r); }},
      {"then-branch on the same condition",
       [&] { return ExprMgr_ite(em, c, n(CASE, n(COLON, c, p), r), e, nullptr); },
       [&] { return n(CASE, n(COLON, c, p), e); }},
      {"IFTHENELSE rebuilt as CASE",
       [&] { return ExprMgr_resolve(em, nullptr, IFTHENELSE, n(COLON, c, v), r); },
       [&] { return n(CASE, n(COLON, c, v), r); }},
  });
}

TEST_F(ExprMgrTest, ComparisonsFold) {
  node_ptr x = atom("x");
  // Several comparisons fold although x is unknown, because the constant is at the edge of its
  // range: nothing is below an unsigned zero, and nothing in 4 bits is above 15. The signed case
  // needs the signed order: -1 and 1 have the patterns 15 and 1, which an unsigned comparison
  // would rank the other way round.
  check_cases({
      {"equal(x, !x)", [&] { return ExprMgr_equal(em, x, n(NOT, x), nullptr); }, [&] { return F; }},
      {"equal(3, 3)", [&] { return ExprMgr_equal(em, num(3), num(3), nullptr); },
       [&] { return T; }},
      {"notequal(3, 4)", [&] { return ExprMgr_notequal(em, num(3), num(4), nullptr); },
       [&] { return T; }},
      {"lt(x, x)", [&] { return ExprMgr_lt(em, x, x); }, [&] { return F; }},
      {"lt(2, 3)", [&] { return ExprMgr_lt(em, num(2), num(3)); }, [&] { return T; }},
      {"lt(x, 3) built", [&] { return ExprMgr_lt(em, x, num(3)); },
       [&] { return n(LT, x, num(3)); }},
      {"lt(x, 0ud4_0)", [&] { return ExprMgr_lt(em, x, uword(0, 4)); }, [&] { return F; }},
      {"lt(0ud4_15, x)", [&] { return ExprMgr_lt(em, uword(15, 4), x); }, [&] { return F; }},
      {"le(0ud4_0, x)", [&] { return ExprMgr_le(em, uword(0, 4), x, nullptr); }, [&] { return T; }},
      {"ge(x, 0ud4_0)", [&] { return ExprMgr_ge(em, x, uword(0, 4), nullptr); }, [&] { return T; }},
      {"gt(0ud4_0, x)", [&] { return ExprMgr_gt(em, uword(0, 4), x); }, [&] { return F; }},
      {"signed less", [&] { return ExprMgr_lt(em, sword(-1, 4), sword(1, 4)); }, [&] { return T; }},
      {"union(a, a)", [&] { return ExprMgr_union(em, x, x); }, [&] { return x; }},
      {"range(3, 3)", [&] { return ExprMgr_range(em, num(3), num(3)); }, [&] { return num(3); }},
      {"setin(2, 1..3)",
       [&] { return ExprMgr_setin(em, num(2), n(TWODOTS, num(1), num(3)), nullptr); },
       [&] { return T; }},
  });
}

TEST_F(ExprMgrTest, IntegerArithmeticIsExact) {
  // Integer constants of any size: a NUMBER within 32 bits, else a
  // NUMBER_BIG; each value one node.
  auto z = [&](const char* text) {
    // Equal values give the same node, so the results below can be compared with z(want) by
    // pointer, whether they are NUMBER or NUMBER_BIG.
    return NodeMgr_find_integer_text(ExprMgr_get_node_manager(em), text);
  };
  struct Arith {
    const char* what;
    node_ptr (*op)(ExprMgr_ptr, node_ptr, node_ptr);
    const char *a, *b, *want;
  };
  // Quotients truncate toward zero and remainders follow the dividend: -7 / 2 is -3 with remainder
  // -1, and the large cases keep to the same rule. Results that leave the 32-bit range must grow
  // instead of wrapping: 65536 * 65536 is 2^32, which 32-bit arithmetic would turn into 0. The way
  // back counts too: 4294967296 - 4294967295 has to yield the ordinary NUMBER 1, or there would be
  // two nodes for one value.
  const Arith cases[] = {
      {"-7 / 2", ExprMgr_divide, "-7", "2", "-3"},
      {"-7 mod 2", ExprMgr_mod, "-7", "2", "-1"},
      {"7 mod -2", ExprMgr_mod, "7", "-2", "1"},
      {"INT_MIN / -1", ExprMgr_divide, "-2147483648", "-1", "2147483648"},
      {"INT_MIN mod -1", ExprMgr_mod, "-2147483648", "-1", "0"},
      {"INT_MAX + 1", ExprMgr_plus, "2147483647", "1", "2147483648"},
      {"INT_MIN - 1", ExprMgr_minus, "-2147483648", "1", "-2147483649"},
      {"INT_MIN * -1", ExprMgr_times, "-2147483648", "-1", "2147483648"},
      {"65536 * 65536", ExprMgr_times, "65536", "65536", "4294967296"},
      {"6 * 7", ExprMgr_times, "6", "7", "42"},
      {"back within 32 bits", ExprMgr_minus, "4294967296", "4294967295", "1"},
      {"2^63 + 1", ExprMgr_plus, "9223372036854775807", "2", "9223372036854775809"},
      {"past 64 bits", ExprMgr_times, "100000000000", "1000000000000", "100000000000000000000000"},
      {"big / small, truncated", ExprMgr_divide, "-100000000000000000000001", "10",
       "-10000000000000000000000"},
      {"big mod small, dividend's sign", ExprMgr_mod, "-100000000000000000000001", "10", "-1"},
      {"small / big", ExprMgr_divide, "7", "4294967296", "0"},
  };
  for (const Arith& c : cases)
    EXPECT_EQ(c.op(em, z(c.a), z(c.b)), z(c.want)) << c.what;
  // The range is not symmetric: -2147483648 still fits 32 bits, while 2147483648 is the first
  // value that does not.
  EXPECT_EQ(node_get_type(z("2147483648")), NUMBER_BIG);
  EXPECT_EQ(node_get_type(z("-2147483648")), NUMBER);
  // Negation crosses that border in both directions, outward from INT_MIN and back to it.
  EXPECT_EQ(ExprMgr_unary_minus(em, num(INT_MIN)), z("2147483648"));
  EXPECT_EQ(ExprMgr_unary_minus(em, z("2147483648")), num(INT_MIN));
  EXPECT_EQ(ExprMgr_plus_one(em, num(INT_MAX)), z("2147483648"));
  EXPECT_EQ(ExprMgr_minus_one(em, num(INT_MIN)), z("-2147483649"));
  // Comparisons across the two forms.
  EXPECT_EQ(ExprMgr_lt(em, num(INT_MAX), z("2147483648")), ExprMgr_true(em));
  // -2147483649 is one below INT_MIN, so the comparison is false; cut to 32 bits it would become
  // 2147483647 and the answer would flip.
  EXPECT_EQ(ExprMgr_ge(em, z("-2147483649"), num(INT_MIN), st), ExprMgr_false(em));
  EXPECT_EQ(ExprMgr_equal(em, z("4294967296"), z("4294967297"), st), ExprMgr_false(em));
  // A model holding -2147483648 / -1 is simplified, not killed.
  node_ptr model = n(DIVIDE, n(UMINUS, num(INT_MIN)), num(-1));
  // The inner negation gives 2147483648, a NUMBER_BIG, and dividing that by -1 returns to INT_MIN,
  // a plain NUMBER.
  EXPECT_EQ(ExprMgr_simplify(em, st, model), num(INT_MIN));
}

TEST_F(ExprMgrTest, ArithmeticIdentities) {
  node_ptr x = atom("x");
  // A neutral or absorbing constant decides the result without knowing x, and it may be a number
  // or a word. With two word constants the sum wraps at their width: 15 + 1 = 16, which is 0 in 4
  // bits.
  check_cases({
      {"0 / x", [&] { return ExprMgr_divide(em, num(0), x); }, [&] { return num(0); }},
      {"x / 1", [&] { return ExprMgr_divide(em, x, num(1)); }, [&] { return x; }},
      {"x * 0", [&] { return ExprMgr_times(em, x, num(0)); }, [&] { return num(0); }},
      {"1 * x", [&] { return ExprMgr_times(em, num(1), x); }, [&] { return x; }},
      {"0 - x", [&] { return ExprMgr_minus(em, num(0), x); }, [&] { return n(UMINUS, x); }},
      {"x + 0ud4_0", [&] { return ExprMgr_plus(em, x, uword(0, 4)); }, [&] { return x; }},
      {"- - x", [&] { return ExprMgr_unary_minus(em, n(UMINUS, x)); }, [&] { return x; }},
      {"word plus wraps", [&] { return ExprMgr_plus(em, uword(15, 4), uword(1, 4)); },
       [&] { return uword(0, 4); }},
  });
}

TEST_F(ExprMgrTest, DivisionByZero) {
  std::string err;
  // guarded returns only the status, so the node comes out through this captured variable.
  node_ptr r = Nil;
  // Status 0 means that no fatal error was raised: the zero divisor is reported on the error
  // stream and the division is kept as an unfolded node.
  EXPECT_EQ(guarded(err, [&] { r = ExprMgr_divide(em, num(7), num(0)); }), 0);
  EXPECT_EQ(r, n(DIVIDE, num(7), num(0)));
  EXPECT_NE(err.find("There is a division by 0"), std::string::npos) << err;
  // The integer remainder by zero too: a rebuilt case branch that is never
  // taken may hold one (it stopped a monitor of `n != 0 ? 7 mod n : 0`).
  err.clear();
  EXPECT_EQ(guarded(err, [&] { r = ExprMgr_mod(em, num(7), num(0)); }), 0);
  EXPECT_EQ(r, n(MOD, num(7), num(0)));
  EXPECT_NE(err.find("There is a division by 0"), std::string::npos) << err;
  // Word division by zero is fatal.
  EXPECT_EQ(guarded(err, [&] { ExprMgr_divide(em, uword(3, 4), uword(0, 4)); }), 2);
  EXPECT_EQ(guarded(err, [&] { ExprMgr_mod(em, sword(3, 4), sword(0, 4)); }), 2);
}

TEST_F(ExprMgrTest, WordShiftsAndRotations) {
  // 1000_0001 has both end bits set, so the difference between losing a bit and carrying it round
  // is visible: a left shift by 1 gives 0x02, a left rotation 0x03.
  node_ptr w = uword(0x81, 8);
  // The amount may be a NUMBER or a word constant. A negative amount is neither folded nor
  // reported; the shift node is built as it stands. The signed right shift keeps the sign, so -4
  // becomes -2.
  check_cases({
      {"shift by 0", [&] { return ExprMgr_word_left_shift(em, w, num(0)); }, [&] { return w; }},
      {"shift by 1", [&] { return ExprMgr_word_left_shift(em, w, num(1)); },
       [&] { return uword(0x02, 8); }},
      {"shift by the width", [&] { return ExprMgr_word_left_shift(em, w, num(8)); },
       [&] { return uword(0, 8); }},
      {"negative amount", [&] { return ExprMgr_word_left_shift(em, w, num(-1)); },
       [&] { return n(LSHIFT, w, num(-1)); }},
      {"signed right shift",
       [&] { return ExprMgr_word_right_shift(em, sword(-4, 8), uword(1, 4)); },
       [&] { return sword(-2, 8); }},
      {"rotate", [&] { return ExprMgr_word_left_rotate(em, w, num(1)); },
       [&] { return uword(0x03, 8); }},
  });
  std::string err;
  // The limit is the width itself, inclusive: 8 folds to zero in the table above, while 9 is a
  // fatal error, here and for the rotation.
  EXPECT_EQ(guarded(err, [&] { ExprMgr_word_left_shift(em, w, num(9)); }), 2);
  EXPECT_NE(err.find("Right operand of shift is out of range"), std::string::npos) << err;
  EXPECT_EQ(guarded(err, [&] { ExprMgr_word_right_rotate(em, w, num(9)); }), 2);
  EXPECT_NE(err.find("Right operand of rotate is out of range"), std::string::npos) << err;
  // An amount beyond any int is out of range too, never folded as small.
  EXPECT_EQ(guarded(err, [&] { ExprMgr_word_left_shift(em, w, uword(1ULL << 32, 40)); }), 2);
}

TEST_F(ExprMgrTest, WordResizeSelectConcatenate) {
  // Narrowing a signed constant keeps the sign bit and fills the rest from the low bits, so -123
  // becomes 1101, which is -3; plain truncation would give 0101, which is 5. At width 1 only the
  // sign remains: -128 gives 1 although its lowest bit is 0, and 127 gives 0 although its lowest
  // bit is 1. Concatenation and bit selection give unsigned words here: 1111 joined with 0001 is
  // 0xF1.
  check_cases({
      {"signed 8 -> 4 keeps sign and low bits",
       [&] { return ExprMgr_simplify_word_resize(em, nullptr, sword(-123, 8), num(4)); },
       [&] { return sword(-3, 4); }}, // 1000_0101 -> 1_101
      {"unsigned 8 -> 4 keeps the low bits",
       [&] { return ExprMgr_simplify_word_resize(em, nullptr, uword(0xA7, 8), num(4)); },
       [&] { return uword(0x7, 4); }},
      {"same width", [&] { return ExprMgr_simplify_word_resize(em, nullptr, sword(5, 8), num(8)); },
       [&] { return sword(5, 8); }},
      {"signed 4 -> 8 extends the sign",
       [&] { return ExprMgr_simplify_word_resize(em, nullptr, sword(-2, 4), num(8)); },
       [&] { return sword(-2, 8); }},
      {"signed -> width 1 is the sign bit",
       [&] { return ExprMgr_simplify_word_resize(em, nullptr, sword(-128, 8), num(1)); },
       [&] { return sword(-1, 1); }},
      {"positive signed -> width 1",
       [&] { return ExprMgr_simplify_word_resize(em, nullptr, sword(127, 8), num(1)); },
       [&] { return sword(0, 1); }},
      {"concat signed and unsigned",
       [&] { return ExprMgr_word_concatenate(em, sword(-1, 4), uword(1, 4)); },
       [&] { return uword(0xF1, 8); }},
      {"bit select",
       [&] { return ExprMgr_word_bit_select(em, uword(0xA7, 8), n(COLON, num(7), num(4))); },
       [&] { return uword(0xA, 4); }},
      {"word1 to bool", [&] { return ExprMgr_word1_to_bool(em, uword(1, 1)); }, [&] { return T; }},
      {"bool to word1", [&] { return ExprMgr_bool_to_word1(em, F); }, [&] { return uword(0, 1); }},
      {"sizeof", [&] { return ExprMgr_wsizeof(em, sword(1, 12)); }, [&] { return num(12); }},
  });
}

TEST_F(ExprMgrTest, WordConstantsChecked) {
  struct WC {
    int type, value, size;
    const char* error; // null: folds
  };
  // Three bits hold 0 to 7 unsigned and -4 to 3 signed; the rows test each upper limit and the
  // signed lower one together with its first misfit.
  const WC cases[] = {
      {UWCONST, 7, 3, nullptr},
      {UWCONST, 8, 3, "value specifier of swconst/uwconst operator is not representable"},
      {SWCONST, 3, 3, nullptr},
      {SWCONST, 4, 3, "value specifier of swconst/uwconst operator is not representable"},
      {SWCONST, -4, 3, nullptr},
      {SWCONST, -5, 3, "value specifier of swconst/uwconst operator is not representable"},
      {UWCONST, 1, 0, "size specifier is out of range [0, 2147483647]"},
  };
  for (const WC& c : cases) {
    std::string err;
    // Declared anew for each row, so that a constant folded earlier cannot stand in for a missing
    // result.
    node_ptr r = Nil;
    const int status =
        guarded(err, [&] { r = ExprMgr_word_constant(em, st, c.type, num(c.value), num(c.size)); });
    if (c.error == nullptr) {
      // A fatal status ends the test at this point, since r would then not have been assigned.
      ASSERT_EQ(status, 0) << err;
      EXPECT_EQ(r, c.type == UWCONST ? uword(c.value, c.size) : sword(c.value, c.size));
    } else {
      EXPECT_EQ(status, 2) << c.value << "/" << c.size;
      EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
  }
  // Without a table the node is built unchanged.
  EXPECT_EQ(ExprMgr_word_constant(em, nullptr, UWCONST, num(8), num(3)),
            n(UWCONST, num(8), num(3)));
}

TEST_F(ExprMgrTest, RulesThatNeedTheSymbolTable) {
  node_ptr p = bool_var("p");
  node_ptr w = word_var("w", 8);
  node_ptr a = constant("a"), b = constant("b");
  // For a boolean, p <-> p is simply TRUE. The word w on the next line must stay, because there
  // the operator works bit by bit and TRUE would have the wrong type.
  EXPECT_EQ(ExprMgr_simplify_iff(em, st, p, p), T);
  EXPECT_EQ(ExprMgr_simplify_iff(em, st, w, w), n(IFF, w, w));
  // Two different declared constants are never equal. Without the table a and b could just as well
  // be variables, so the comparison has to be kept.
  EXPECT_EQ(ExprMgr_equal(em, a, b, st), F);
  EXPECT_EQ(ExprMgr_equal(em, a, b, nullptr), n(EQUAL, a, b));
  // Replacing TRUE = p by p is right only when p is boolean, which the table confirms; the negated
  // comparison gives !p in the same way.
  EXPECT_EQ(ExprMgr_equal(em, T, p, st), p);
  EXPECT_EQ(ExprMgr_notequal(em, p, T, st), n(NOT, p));
  // With p boolean, a choice between p and FALSE is the conjunction of the condition and p.
  EXPECT_EQ(ExprMgr_ite(em, atom("c"), p, F, st), n(AND, atom("c"), p));
  // A constant has the same value in the next state, so next disappears; for the state variable p
  // it is kept.
  EXPECT_EQ(ExprMgr_next(em, a, st), a);
  EXPECT_EQ(ExprMgr_next(em, p, st), n(NEXT, p));
  // Selecting every bit of a word is the word; the bits above an extension
  // are zeros.
  EXPECT_EQ(ExprMgr_simplify_word_bit_select(em, st, w, n(COLON, num(7), num(0))), w);
  node_ptr ext = n(EXTEND, w, num(4));
  // The extended word has 8 + 4 = 12 bits, of which 11 to 8 are added zeros. Selecting 11 down to
  // 9 touches only those and gives a 3-bit zero without looking at w.
  EXPECT_EQ(ExprMgr_simplify_word_bit_select(em, st, ext, n(COLON, num(11), num(9))), uword(0, 3));
  // This selection straddles the border at bit 8: bits 7 and 6 come from w, bits 9 and 8 are
  // zeros, so the result is a 2-bit selection extended by 2.
  EXPECT_EQ(ExprMgr_simplify_word_bit_select(em, st, ext, n(COLON, num(9), num(6))),
            n(EXTEND, n(BIT_SELECTION, w, n(COLON, num(7), num(6))), num(2)));
}

TEST_F(ExprMgrTest, SimplifyShortCircuitsAndMemoises) {
  node_ptr x = bool_var("x");
  // A branch that would stop with a fatal error if it were visited.
  node_ptr poison = n(EQUAL, n(MOD, uword(1, 4), uword(0, 4)), uword(0, 4));
  // In these four cases the first part decides the result: 1 = 2 is false, 1 < 2 is true, the
  // premise is FALSE, and the first case condition is TRUE. The simplifier must then leave the
  // other part unvisited.
  EXPECT_EQ(ExprMgr_simplify(em, st, n(AND, n(EQUAL, num(1), num(2)), poison)), F);
  EXPECT_EQ(ExprMgr_simplify(em, st, n(OR, n(LT, num(1), num(2)), poison)), T);
  EXPECT_EQ(ExprMgr_simplify(em, st, n(IMPLIES, F, poison)), T);
  EXPECT_EQ(ExprMgr_simplify(em, st, n(CASE, n(COLON, T, x), poison)), x);

  node_ptr e = n(AND, n(EQUAL, n(PLUS, num(1), num(2)), num(3)), n(EQUAL, x, T));
  EXPECT_EQ(ExprMgr_simplify(em, st, n(EQUAL, n(PLUS, num(1), num(2)), num(3))), T);
  node_ptr r = ExprMgr_simplify(em, st, e);
  // Fetches the simplifier's memo from the symbol table by its key, after the call that filled it.
  // The string has to match the one the simplifier uses, or the lookup below would search another
  // table.
  hash_ptr memo = SymbTable_get_handled_hash_ptr(st, "___expr_simplifier_hash___", nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
  // The memo holds the result under the original expression, and the repeated call must give that
  // same node.
  EXPECT_EQ(find_assoc(memo, e), r);
  EXPECT_EQ(ExprMgr_simplify(em, st, e), r);

  // An error inside is reported as the simplifier's own.
  std::string err;
  // Visited directly, the same expression does stop: the word remainder 1 mod 0 is fatal.
  EXPECT_EQ(guarded(err, [&] { ExprMgr_simplify(em, st, poison); }), 2);
  EXPECT_NE(err.find("An error occurred during Expr_simplify"), std::string::npos) << err;
}

TEST_F(ExprMgrTest, DeepChainsTakeNoStack) {
  // Deep enough that a walk using one call frame per level would be likely to exhaust the stack.
  const int depth = 100000;
  node_ptr chain = bool_var("v0");
  node_ptr x = bool_var("x");
  // Each round adds a conjunct of the form i + 1 = i+1, which folds to TRUE and vanishes, with the
  // earlier chain as right child. The nesting therefore grows by one level per round, while the
  // simplified result stays as small as v0.
  for (int i = 0; i < depth; ++i)
    chain = n(AND, n(EQUAL, n(PLUS, num(i), num(1)), num(i + 1)), chain);
  // The extra conjunct keeps the final result a conjunction, which shows that the operands survive
  // in their order.
  chain = n(AND, chain, x);
  EXPECT_EQ(ExprMgr_simplify(em, st, chain), n(AND, name("v0"), x));
  // The classifier and the timing query walk the same unsimplified chain, so they have to manage
  // the depth too.
  EXPECT_TRUE(ExprMgr_is_syntax_correct(chain, 0));
  EXPECT_FALSE(ExprMgr_is_timed(em, chain, nullptr));
}

TEST_F(ExprMgrTest, SyntaxClassification) {
  node_ptr p = atom("p");
  struct SC {
    const char* what;
    node_ptr e;
    // The position is the kind number passed to ExprMgr_is_syntax_correct, from 0 to 3.
    bool kinds[4]; // simple, next, LTL, CTL
  };
  // A purely propositional formula is accepted by all four kinds. One next is allowed in next and
  // LTL expressions but not in CTL, and a nested next is refused everywhere. A temporal operator
  // leaves only its own logic: G is LTL and AG is CTL. In the last row each part alone would suit
  // LTL, but G rules out the next kind, so LTL is the only one left.
  const SC cases[] = {
      {"p & q", n(AND, p, atom("q")), {true, true, true, true}},
      {"next(p)", n(NEXT, p), {false, true, true, false}},
      {"next(next(p))", n(NEXT, n(NEXT, p)), {false, false, false, false}},
      {"G p", n(OP_GLOBAL, p), {false, false, true, false}},
      {"AG p", n(AG, p), {false, false, false, true}},
      {"x + next(y) under LTL", n(PLUS, p, n(NEXT, p)), {false, true, true, false}},
      {"G (a = next(b))", n(OP_GLOBAL, n(EQUAL, p, n(NEXT, p))), {false, false, true, false}},
  };
  for (const SC& c : cases)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(ExprMgr_is_syntax_correct(c.e, k), c.kinds[k]) << c.what << " kind " << k;
}

} // namespace

namespace {

TEST_F(ExprMgrTest, InternalArraysAreNotWalkedAsNodes) {
  // The right child of an internal array structure is a block of element
  // pointers: the walks return the structure as it is.
  node_ptr elems[2] = {num(1), num(2)};
  // The cast stores the address of the array where a node pointer is expected. Following it as a
  // node would read the element pointers as if they were a node's fields.
  node_ptr ias = n(INTERNAL_ARRAY_STRUCT, n(CONS, num(0), Nil), reinterpret_cast<node_ptr>(elems));
  EXPECT_EQ(ExprMgr_simplify(em, st, ias), ias);
  EXPECT_FALSE(ExprMgr_is_timed(em, ias, nullptr));
  EXPECT_EQ(ExprMgr_get_time(em, st, ias), -2);
}

} // namespace
