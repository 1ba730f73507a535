// Expression and symbol utilities: identifiers from text and from printed
// expressions, structural name comparison, popping distributive temporal
// operators, expanding bounded temporal operators, and ordering variables.
#include "../wff/expr_mgr_fixture.h"

#include "tessel/core/compile/compile_util.h"
#include "tessel/core/set/Set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds small formulas and names, runs one utility on each, and compares the resulting nodes by
// pointer. That works because equal nodes built through the shared builders are the same node, so
// an expected value must have exactly the shape the utility produces, operand order included.
class CompileUtilTest : public ExprMgrTest {
protected:
  // With the default Nil bound the operator is unbounded; a TWODOTS node as second child makes it
  // bounded.
  node_ptr G(node_ptr p, node_ptr bound = Nil) { return n(OP_GLOBAL, p, bound); }
  node_ptr F(node_ptr p, node_ptr bound = Nil) { return n(OP_FUTURE, p, bound); }
  node_ptr X(node_ptr p) { return n(OP_NEXT, p, Nil); }
  node_ptr And(node_ptr a, node_ptr b) { return n(AND, a, b); }
  node_ptr Or(node_ptr a, node_ptr b) { return n(OR, a, b); }
  node_ptr bound(int l, int h) { return n(TWODOTS, num(l), num(h)); }
  node_ptr a() { return atom("a"); }
  node_ptr b() { return atom("b"); }
  node_ptr p() { return atom("p"); }
};

TEST_F(CompileUtilTest, InterningEscapesInnerQuotes) {
  EXPECT_EQ(sym_intern(env, "x"), atom("x"));
  // The outer quotes stay as they are and only the one between them gains a backslash. Interning
  // the same raw text again must find the same symbol, not escape it a second time.
  node_ptr q = sym_intern(env, "\"a\"b\"");
  EXPECT_STREQ(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(q))), "\"a\\\"b\"");
  EXPECT_EQ(q, sym_intern(env, "\"a\"b\""));
}

TEST_F(CompileUtilTest, SymbolFromExpressionQuotesOnce) {
  EXPECT_EQ(Compile_Util_symbol_from_expr(env, atom("b"), "\"__", "__\""), atom("\"__b__\""));
  EXPECT_EQ(Compile_Util_symbol_from_expr(env, n(DOT, atom("m"), atom("x")), "", ""), atom("m.x"));
  // A quoted identifier loses its own quotes before being wrapped again.
  EXPECT_EQ(Compile_Util_symbol_from_expr(env, atom("\"q\""), "\"__", "__\""), atom("\"__q__\""));
}

TEST_F(CompileUtilTest, NamesCompareStructurally) {
  NodeMgr_ptr nm = nodemgr;
  // NodeMgr_new_node makes a separate node on each call, so ab1 and ab2 differ as pointers and
  // only a walk over their structure can find them equal.
  auto fresh = [nm](int t, node_ptr l, node_ptr r) { return NodeMgr_new_node(nm, t, l, r); };
  node_ptr ab1 = fresh(DOT, atom("a"), atom("b"));
  node_ptr ab2 = fresh(DOT, atom("a"), atom("b"));
  EXPECT_TRUE(sym_names_are_equal(env, ab1, ab2));
  EXPECT_FALSE(sym_names_are_equal(env, ab1, n(DOT, atom("a"), atom("c"))));
  EXPECT_FALSE(sym_names_are_equal(env, ab1, n(ARRAY, atom("a"), num(1))));
  EXPECT_TRUE(sym_names_are_equal(env, fresh(ARRAY, ab1, num(3)), n(ARRAY, ab2, num(3))));
  EXPECT_FALSE(sym_names_are_equal(env, ab1, Nil));
  // The call ends the process, so EXPECT_EXIT runs it in a child and matches the pattern against
  // its error output. Swapping the operands makes the two AND nodes distinct.
  EXPECT_EXIT(sym_names_are_equal(env, n(AND, a(), b()), n(AND, b(), a())),
              ::testing::ExitedWithCode(1), "Invalid case [0-9]+ in sym_names_are_equal");
}

TEST_F(CompileUtilTest, PoppingDistributiveOperators) {
  // G distributes over AND and F over OR, so the first two rows, which mix them, must come back
  // unchanged. In G(G a & b) the inner G adds nothing under the outer one and is dropped. A
  // bounded G is left alone.
  struct Case {
    node_ptr in, out;
  } cases[] = {
      {Or(G(a()), G(b())), Or(G(a()), G(b()))},
      {And(F(a()), F(b())), And(F(a()), F(b()))},
      {And(G(a()), G(b())), G(And(a(), b()))},
      {Or(F(a()), F(b())), F(Or(a(), b()))},
      {G(G(G(a()))), G(a())},
      {n(EF, n(EF, a())), n(EF, a())},
      {G(And(G(a()), b())), G(And(a(), b()))},
      {G(And(G(a()), G(b()))), G(And(a(), b()))},
      {F(Or(F(a()), b())), F(Or(a(), b()))},
      {And(G(G(a())), G(b())), G(And(a(), b()))},
      {G(a(), bound(1, 2)), G(a(), bound(1, 2))},
      {n(NOT, G(G(a()))), n(NOT, G(a()))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Compile_pop_distrib_ops(env, c.in), c.out)
        << wff(c.in) << " gave " << wff(Compile_pop_distrib_ops(env, c.in));
}

TEST_F(CompileUtilTest, ExpandingBoundedOperators) {
  node_ptr pp = p();
  // The lower bound becomes leading next steps and the rest a nested chain: G[2, 4] p is two X,
  // then p & X(p & X p) for the remaining 4 - 2 = 2 steps. Until over [0, 1] is b now, or a now
  // and b next; over [1, 1] the choice of b now disappears. Among the past operators, once and
  // since step back with OP_PREC, historical with OP_NOTPRECNOT.
  struct Case {
    node_ptr in, out;
  } cases[] = {
      {F(pp, bound(0, 0)), pp},
      {G(pp, bound(1, 1)), X(pp)},
      {G(pp, bound(2, 4)), X(X(And(pp, X(And(pp, X(pp))))))},
      {F(pp, bound(0, 1)), Or(pp, X(pp))},
      {n(OP_HISTORICAL, pp, bound(0, 1)), And(pp, n(OP_NOTPRECNOT, pp))},
      {n(OP_ONCE, pp, bound(1, 1)), n(OP_PREC, pp)},
      {n(BOUNDED_UNTIL, n(UNTIL, a(), b()), bound(0, 1)), Or(b(), And(a(), X(b())))},
      {n(BOUNDED_UNTIL, n(UNTIL, a(), b()), bound(1, 1)), And(a(), X(b()))},
      {n(BOUNDED_SINCE, n(SINCE, a(), b()), bound(0, 1)), Or(b(), And(a(), n(OP_PREC, b())))},
      {n(NOT, G(pp, bound(1, 1))), n(NOT, X(pp))},
      {G(pp), G(pp)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Compile_remove_ltl_bop(env, c.in), c.out)
        << wff(c.in) << " gave " << wff(Compile_remove_ltl_bop(env, c.in));
}

TEST_F(CompileUtilTest, PropertiesOfVeryManyConjunctsCostNoCallDepth) {
  // 10^5 conjuncts grown as AND(old, new): G p0 & G p1 & ... pops into one
  // G over the conjunction of the operands, and G[1, 1] p expands to X p in
  // every conjunct.
  const int count = 100000;
  // Input and expected trees grow side by side so that both nest to the left in the same way,
  // which the pointer comparison needs. The nesting is about 100000 levels deep, where one call
  // frame per level could exhaust the stack. Only 64 atoms are used, but each AND is new because
  // its left side keeps growing.
  node_ptr globally = Nil, popped = Nil, bounded = Nil, expanded = Nil;
  for (int k = 0; k < count; ++k) {
    node_ptr pk = atom(("p" + std::to_string(k % 64)).c_str());
    globally = globally == Nil ? G(pk) : And(globally, G(pk));
    popped = popped == Nil ? pk : And(popped, pk);
    bounded = bounded == Nil ? G(pk, bound(1, 1)) : And(bounded, G(pk, bound(1, 1)));
    expanded = expanded == Nil ? X(pk) : And(expanded, X(pk));
  }
  EXPECT_EQ(Compile_pop_distrib_ops(env, globally), G(popped));
  EXPECT_EQ(Compile_remove_ltl_bop(env, bounded), expanded);
}

TEST_F(CompileUtilTest, OrderingVariablesByAnOrderingList) {
  node_ptr va = bool_var("a");
  node_ptr vb = bool_var("b");
  node_ptr vc = bool_var("c");
  NodeList_ptr vars = NodeList_create();
  for (node_ptr v : {va, vb, vc})
    NodeList_append(vars, v);
  NodeList_ptr order = NodeList_create();
  for (node_ptr v : {atom("c"), atom("z"), atom("a")})
    NodeList_append(order, v);

  // The order list decides: c comes before a. The name z matches no variable and is skipped, and
  // b, which the order leaves out, goes last.
  Set_t sorted = Compile_make_sorted_vars_list_from_order(st, vars, order);
  std::vector<node_ptr> got;
  for (Set_Iterator_t i = Set_GetFirstIter(sorted); !Set_IsEndIter(i); i = Set_GetNextIter(i))
    got.push_back(Set_GetMember(sorted, i));
  EXPECT_EQ(got, (std::vector<node_ptr>{vc, va, vb}));
  // The set and both lists are released separately.
  Set_ReleaseSet(sorted);
  NodeList_destroy(order);
  NodeList_destroy(vars);
}

} // namespace
