// Tests of the s-expression inliner: learning and substituting equalities,
// loops between equalities, what is not learned (sets, int against real,
// blacklisted variables), negative polarity, forced equivalences, and the
// equalities of a second call on the same inliner.
#include "../wff/expr_mgr_fixture.h"

#include "tessel/core/sexp/SexpInliner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class SexpInlinerTest : public ExprMgrTest {
protected:
  SexpInlinerTest() {
    x = int_var("x");
    y = int_var("y");
    z = int_var("z");
    inliner = SexpInliner_create(st, 0);
  }
  ~SexpInlinerTest() override { SexpInliner_destroy(inliner); }

  node_ptr int_var(const char* s) {
    node_ptr v = name(s);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_INTEGER, Nil));
    return v;
  }
  node_ptr real_var(const char* s) {
    node_ptr v = name(s);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_REAL, Nil));
    return v;
  }
  node_ptr conj(std::initializer_list<node_ptr> parts) {
    node_ptr r = Nil;
    for (auto it = parts.end(); it != parts.begin();) {
      --it;
      r = r == Nil ? *it : n(AND, *it, r);
    }
    return r;
  }
  std::set<std::string> texts(Set_t s) {
    std::set<std::string> r;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      r.insert(wff(Set_GetMember(s, it)));
    return r;
  }

  node_ptr x;
  node_ptr y;
  node_ptr z;
  SexpInliner_ptr inliner;
};

TEST_F(SexpInlinerTest, LearnsAndSubstitutesEqualities) {
  node_ptr e = conj({n(EQUAL, x, num(3)), n(EQUAL, y, n(PLUS, x, num(1))), n(LT, z, y)});
  bool changed = false;
  InlineRes_ptr r = SexpInliner_inline(inliner, e, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(wff(InlineRes_get_inlined_expr(r)), "z < 4");
  EXPECT_EQ(texts(InlineRes_get_equivalences(r)), (std::set<std::string>{"x = 3", "y = 4"}));
  EXPECT_EQ(InlineRes_get_original_expr(r), e);
  EXPECT_EQ(wff(InlineRes_get_result(r)), "(z < 4 & (y = 4 & x = 3))");
  InlineRes_destroy(r);
}

TEST_F(SexpInlinerTest, SecondCallKeepsItsEqualities) {
  // The same sub-expression seen by a later call must give its equalities
  // again, even though the first call already rewrote it.
  node_ptr facts = conj({n(EQUAL, x, num(3)), n(EQUAL, y, n(PLUS, x, num(1)))});
  InlineRes_ptr first = SexpInliner_inline(inliner, n(AND, facts, n(LT, z, y)), nullptr);
  InlineRes_destroy(first);
  InlineRes_ptr second = SexpInliner_inline(inliner, n(AND, facts, n(GT, z, x)), nullptr);
  EXPECT_EQ(wff(InlineRes_get_inlined_expr(second)), "z > 3");
  EXPECT_EQ(texts(InlineRes_get_equivalences(second)), (std::set<std::string>{"x = 3", "y = 4"}));
  InlineRes_destroy(second);

  // A later call on an expression that does not constrain x must not
  // substitute x by what an earlier call learned.
  InlineRes_ptr third = SexpInliner_inline(inliner, n(LT, z, n(PLUS, x, num(1))), nullptr);
  EXPECT_EQ(wff(InlineRes_get_inlined_expr(third)), "z < x + 1");
  InlineRes_destroy(third);
}

TEST_F(SexpInlinerTest, LoopingEqualityIsConjoinedBack) {
  for (std::uint64_t limit : {0, 1, 3}) {
    SexpInliner_ptr in = SexpInliner_create(st, limit);
    node_ptr e = conj({n(EQUAL, x, n(PLUS, y, num(1))), n(EQUAL, y, n(MINUS, x, num(1)))});
    InlineRes_ptr r = SexpInliner_inline(in, e, nullptr);
    const std::string inlined = wff(InlineRes_get_inlined_expr(r));
    EXPECT_NE(inlined, "TRUE") << limit;
    EXPECT_EQ(Set_GiveCardinality(InlineRes_get_equivalences(r)), 1) << limit;
    InlineRes_destroy(r);
    SexpInliner_destroy(in);
  }
}

TEST_F(SexpInlinerTest, WhatIsNotLearned) {
  node_ptr w = real_var("w");
  node_ptr range = n(TWODOTS, num(1), num(2));
  struct Case {
    node_ptr expr;
    const char* inlined;
    std::set<std::string> equivs;
  } cases[] = {
      // A set is no single value.
      {n(AND, n(EQUAL, x, n(UNION, num(1), num(2))), n(LT, z, x)), "(x = 1 union 2 & z < x)", {}},
      {n(EQDEF, x, n(UNION, num(1), num(2))), "x in 1 union 2", {}},
      // An int variable is not replaced by a real value; with two variables
      // the real one is replaced.
      {n(AND, n(EQUAL, x, n(PLUS, w, num(1))), n(LT, z, x)), "(x = w + 1 & z < x)", {}},
      {n(AND, n(EQUAL, x, w), n(LT, z, w)), "z < x", {"w = x"}},
  };
  (void)range;
  for (const Case& c : cases) {
    InlineRes_ptr r = SexpInliner_inline(inliner, c.expr, nullptr);
    EXPECT_EQ(wff(InlineRes_get_inlined_expr(r)), c.inlined) << wff(c.expr);
    EXPECT_EQ(texts(InlineRes_get_equivalences(r)), c.equivs) << wff(c.expr);
    InlineRes_destroy(r);
  }
}

TEST_F(SexpInlinerTest, NegativePolarityLearnsBooleans) {
  node_ptr a = bool_var("a");
  node_ptr b = bool_var("b");
  InlineRes_ptr r = SexpInliner_inline(inliner, n(NOT, n(OR, a, b)), nullptr);
  EXPECT_EQ(wff(InlineRes_get_inlined_expr(r)), "TRUE");
  EXPECT_EQ(texts(InlineRes_get_equivalences(r)),
            (std::set<std::string>{"(a <-> FALSE)", "(b <-> FALSE)"}));
  InlineRes_destroy(r);
}

TEST_F(SexpInlinerTest, BlacklistAndForcedEquivalences) {
  SexpInliner_blacklist_name(inliner, x);
  node_ptr e = n(AND, n(EQUAL, x, num(3)), n(LT, z, x));
  InlineRes_ptr r = SexpInliner_inline(inliner, e, nullptr);
  EXPECT_EQ(wff(InlineRes_get_inlined_expr(r)), "(x = 3 & z < x)");
  InlineRes_destroy(r);

  // A forced equivalence of a blacklisted variable is still substituted; one
  // whose value depends on its variable is refused.
  EXPECT_FALSE(SexpInliner_force_equivalence(inliner, x, n(PLUS, x, num(1))));
  EXPECT_TRUE(SexpInliner_force_equivalence(inliner, x, n(PLUS, y, num(2))));
  bool changed = true;
  EXPECT_EQ(wff(SexpInliner_inline_no_learning(inliner, n(LT, z, x), &changed)), "z < y + 2");
  EXPECT_TRUE(changed);
  EXPECT_EQ(SexpInliner_inline_no_learning(inliner, n(LT, z, y), &changed), n(LT, z, y));
  EXPECT_FALSE(changed);

  SexpInliner_ptr copy = SexpInliner_copy(inliner);
  SexpInliner_clear_equivalences(inliner);
  EXPECT_EQ(wff(SexpInliner_inline_no_learning(inliner, n(LT, z, x), nullptr)), "z < x");
  EXPECT_EQ(wff(SexpInliner_inline_no_learning(copy, n(LT, z, x), nullptr)), "z < y + 2");
  SexpInliner_destroy(copy);
}

TEST_F(SexpInlinerTest, ForcedInvariantsReachTheResult) {
  EXPECT_TRUE(SexpInliner_force_invariant(inliner, x, n(PLUS, y, num(1))));
  EXPECT_FALSE(SexpInliner_force_invariant(inliner, x, n(PLUS, y, num(1))));
  InlineRes_ptr r = SexpInliner_inline(inliner, n(LT, z, n(NEXT, x)), nullptr);
  EXPECT_EQ(wff(InlineRes_get_inlined_expr(r)), "z < next(y) + 1");
  EXPECT_EQ(texts(InlineRes_get_invariants(r)), (std::set<std::string>{"x = y + 1"}));
  InlineRes_destroy(r);
}

} // namespace
