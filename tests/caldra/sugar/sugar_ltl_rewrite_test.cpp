// LTL simplification of the SONF printers: the SB00/EH00 rules, equality
// propagation over an enumeration and the initial/invariant/transition
// split, by their documented cases and against a direct evaluator of LTL on
// lasso words u v^omega over random formulas.
#include "tessel/bmc/bmc_env_fixture.h"

#include "caldra/core/sugar/sugarLTLRewrite.h"
#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "lbt_oracle.h"
#include "ltl_lasso.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Checks the LTL rewrites in three ways: fixed input and result pairs compared as printed text,
// random formulas evaluated on lasso words, and emptiness of automata read by the lbt oracle. The
// fixture loads a small model whose enumeration s ranges over idle and busy, while done belongs
// only to t, which gives the tests an equality that s can never satisfy. Formulas are built from
// the environment's node manager, and the memo of earlier rewrites lives in the environment too,
// between SugarTessel_Init and SugarTessel_Quit.
class LtlRewriteTest : public BmcEnvTest<> {
protected:
  // The order matters: the base class provides env, and the model is loaded before the rewriting
  // package is initialised on it.
  void SetUp() override {
    BmcEnvTest<>::SetUp();
    ASSERT_TRUE(load("MODULE main\nVAR a : boolean; b : boolean; s : {idle, busy};\n"
                     "  t : {done, idle};\n"));
    SugarTessel_Init(env);
    p = at("a");
    q = at("b");
  }
  // The reverse of SetUp: SugarTessel_Quit still needs env, so it runs before the base class tears
  // down.
  void TearDown() override {
    SugarTessel_Quit(env);
    BmcEnvTest<>::TearDown();
  }
  // Looks the node up instead of always making a new one; tests below compare formulas by address,
  // as in `g == f`.
  node_ptr n(int k, node_ptr l = Nil, node_ptr r = Nil) {
    return NodeMgr_find_node(TesselEnv_nodes(env), k, l, r);
  }
  node_ptr at(const char* s) { return sym_intern(env, s); }
  node_ptr eq(const char* v, const char* c) { return n(EQUAL, at(v), at(c)); }
  // Nil is handled before the printer is reached, so a null result reads as "<null>" in a failure.
  // The printer's string is heap memory owned by the caller, hence the copy and the free.
  std::string text(node_ptr e) {
    if (e == Nil) return "<null>";
    char* s = sprint_node(TesselEnv_wff_printer(env), e);
    std::string r = s;
    std::free(s);
    return r;
  }
  SymbTable_ptr st() { return TesselEnv_symb_table(env); }
  node_ptr T() { return n(TRUEEXP); }
  node_ptr F() { return n(FALSEEXP); }

  node_ptr p = Nil, q = Nil;
};

TEST_F(LtlRewriteTest, RulesGiveTheDocumentedForms) {
  struct Case {
    node_ptr in, want;
  } cases[] = {
      {n(OP_GLOBAL, n(UNTIL, p, F())), F()},
      {n(OP_NEXT, n(OP_GLOBAL, n(OP_FUTURE, p))), n(OP_GLOBAL, n(OP_FUTURE, p))},
      {n(OP_FUTURE, n(OP_NEXT, p)), n(OP_NEXT, n(OP_FUTURE, p))},
      {n(UNTIL, n(OP_NEXT, p), n(OP_NEXT, q)), n(OP_NEXT, n(UNTIL, p, q))},
      {n(UNTIL, p, n(UNTIL, p, q)), n(UNTIL, p, q)},
      {n(OP_GLOBAL, n(AND, n(OP_GLOBAL, p), q)), n(OP_GLOBAL, n(AND, p, q))},
      {n(OP_GLOBAL, n(OP_FUTURE, n(OP_GLOBAL, p))), n(OP_FUTURE, n(OP_GLOBAL, p))},
      {n(RELEASES, p, n(NOT, p)), n(OP_GLOBAL, n(NOT, p))},
      {n(OP_FUTURE, n(AND, n(OP_GLOBAL, n(OP_FUTURE, p)), q)),
       n(AND, n(OP_FUTURE, q), n(OP_GLOBAL, n(OP_FUTURE, p)))},
      {n(AND, n(OP_GLOBAL, p), n(OP_GLOBAL, q)), n(OP_GLOBAL, n(AND, p, q))},
      {n(OR, p, n(NOT, p)), T()},
      {n(UNTIL, p, n(OP_FUTURE, q)), n(OP_FUTURE, q)},
      {n(CONTEXT, Nil, n(OP_NEXT, T())), n(CONTEXT, Nil, T())},
      {p, p},
  };
  // Results are compared as text, so a failure shows both formulas. For example, a U FALSE can
  // never be fulfilled, so G (a U FALSE) must print as FALSE; and G F a does not depend on the
  // first letter, so the X in front of it goes.
  for (const Case& c : cases)
    EXPECT_EQ(text(LTL_rewrite_SB00_EH00(st(), c.in)), text(c.want)) << text(c.in);
}

TEST_F(LtlRewriteTest, ASecondRewriteIsMemoised) {
  node_ptr f = n(OP_GLOBAL, n(OP_GLOBAL, n(AND, p, n(OP_NEXT, T()))));
  node_ptr g = LTL_rewrite_SB00_EH00(st(), f);
  EXPECT_EQ(sb00_eh00_memoized(env, f), g);
  EXPECT_EQ(LTL_rewrite_SB00_EH00(st(), f), g);
  // After the reset the lookup gives Nil, which shows that the earlier hit came from the memo and
  // was not computed on demand.
  SugarTessel_Reset(env);
  EXPECT_EQ(sb00_eh00_memoized(env, f), Nil);
}

TEST_F(LtlRewriteTest, EqualitiesArePropagatedThroughConjunctions) {
  struct Case {
    node_ptr in, want;
  } cases[] = {
      {n(AND, eq("s", "idle"), eq("s", "busy")), F()},
      {n(AND, eq("s", "idle"), eq("s", "idle")), eq("s", "idle")},
      {n(AND, eq("s", "done"), p), F()},
      {eq("s", "done"), eq("s", "done")},
      {n(OR, eq("s", "idle"), eq("s", "busy")), n(OR, eq("s", "idle"), eq("s", "busy"))},
      {n(AND, eq("s", "idle"), n(OP_NEXT, eq("s", "busy"))),
       n(AND, eq("s", "idle"), n(OP_NEXT, eq("s", "busy")))},
  };
  // s = idle & s = busy is contradictory and becomes FALSE. The disjunction stays, and so does s =
  // idle & X (s = busy), whose equalities speak of different steps. s = done is kept when it
  // stands alone, but makes a conjunction FALSE.
  for (const Case& c : cases)
    EXPECT_EQ(text(LTL_simplify_and_equal(st(), c.in)), text(c.want)) << text(c.in);
}

TEST_F(LtlRewriteTest, ExtractionSplitsInitInvariantTransitionAndLtl) {
  node_ptr nx = n(EQUAL, n(NEXT, p), q);
  // f is ((a & G b) & G (next(a) = b)) & (a U b), one conjunct for each output. The invariant and
  // the transition come back without their G.
  node_ptr f = n(AND, n(AND, n(AND, p, n(OP_GLOBAL, q)), n(OP_GLOBAL, nx)), n(UNTIL, p, q));
  node_ptr ltl = Nil, init = Nil, invar = Nil, trans = Nil;
  LTL_extract_invar_trans(TesselEnv_nodes(env), f, &ltl, &init, &invar, &trans);
  EXPECT_EQ(text(init), "a");
  EXPECT_EQ(text(invar), "b");
  EXPECT_EQ(text(trans), text(nx));
  EXPECT_EQ(text(ltl), text(n(UNTIL, p, q)));
}

// Random formulas over a, b and s: the rewritten and the propagated forms
// hold on exactly the lassos the formula holds on, and so does the
// conjunction of the extracted parts.
TEST_F(LtlRewriteTest, RewritesKeepTheLanguageOfRandomFormulas) {
  ltl_lasso::Letters letters{at("a"), at("b"), at("s"), at("idle"), at("busy"), at("done")};
  // The fixed seed makes a run repeatable, so a failing formula can be reproduced.
  ltl_lasso::Random gen(TesselEnv_nodes(env), letters, 12345u);
  int checked = 0;
  for (int i = 0; i < 2000; ++i) {
    node_ptr f = gen.formula(4);
    node_ptr g1 = LTL_rewrite_SB00_EH00(st(), f);
    node_ptr g2 = LTL_simplify_and_equal(st(), f);
    node_ptr ltl = Nil, init = Nil, invar = Nil, trans = Nil;
    // Splits the rewritten g1, not f, so the check on the parts below covers rewriting and
    // extraction together.
    LTL_extract_invar_trans(TesselEnv_nodes(env), g1, &ltl, &init, &invar, &trans);
    for (int j = 0; j < 25; ++j) {
      ltl_lasso::Lasso w = gen.lasso();
      const bool want = ltl_lasso::holds(letters, f, w);
      ASSERT_EQ(ltl_lasso::holds(letters, g1, w), want)
          << text(f) << " rewrote to " << text(g1) << " on " << w.text();
      ASSERT_EQ(ltl_lasso::holds(letters, g2, w), want)
          << text(f) << " propagated to " << text(g2) << " on " << w.text();
      // A part left at Nil was not found and counts as true. Extraction stripped the G from invar
      // and trans, so it is put back before they are evaluated.
      const bool parts = (init == Nil || ltl_lasso::holds(letters, init, w)) &&
                         (invar == Nil || ltl_lasso::holds(letters, n(OP_GLOBAL, invar), w)) &&
                         (trans == Nil || ltl_lasso::holds(letters, n(OP_GLOBAL, trans), w)) &&
                         (ltl == Nil || ltl_lasso::holds(letters, ltl, w));
      ASSERT_EQ(parts, want) << text(f) << " split from " << text(g1) << " on " << w.text();
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2000 * 25);
}

// The same formulas through lbt: the automata of f & !g and of g & !f are
// empty, for the rewritten and for the propagated forms.
TEST_F(LtlRewriteTest, LbtFindsNoWordBetweenAFormulaAndItsRewrites) {
  ltl_lasso::Letters letters{at("a"), at("b"), at("s"), at("idle"), at("busy"), at("done")};
  ltl_lasso::Random gen(TesselEnv_nodes(env), letters, 777u);
  // lbt's prefix syntax: a p0, b p1, s = busy p2 (s = idle its negation)
  std::function<std::string(node_ptr)> lbt = [&](node_ptr f) -> std::string {
    auto un = [&](const char* op) { return std::string(op) + " " + lbt(car(f)); };
    auto bin = [&](const char* op) {
      return std::string(op) + " " + lbt(car(f)) + " " + lbt(cdr(f));
    };
    switch (node_get_type(f)) {
    case TRUEEXP:
      return "t";
    case FALSEEXP:
      return "f";
    case NOT:
      return un("!");
    case AND:
      return bin("&");
    case OR:
      return bin("|");
    case IMPLIES:
      return bin("i");
    case IFF:
      return bin("e");
    case OP_NEXT:
    case NEXT:
      return un("X");
    case OP_GLOBAL:
      return un("G");
    case OP_FUTURE:
      return un("F");
    case UNTIL:
      return bin("U");
    case RELEASES:
      return bin("V");
    // The constant may stand on either side, so the operand that is not s is taken. One
    // proposition is enough for two values: s = busy gives "p2" and s = idle gives "! p2". Any
    // other constant gives "f", so s = done is false and s != done becomes "! f", which is true.
    case EQUAL:
    case NOTEQUAL: {
      node_ptr c = car(f) == letters.s ? cdr(f) : car(f);
      std::string e = c == letters.busy ? "p2" : (c == letters.idle ? "! p2" : "f");
      return node_get_type(f) == EQUAL ? e : "! " + e;
    }
    default:
      // Variables are recognised by address. An unknown leaf records a failure but still returns
      // "f", so the surrounding prefix string stays well formed.
      if (f == letters.a) return "p0";
      if (f == letters.b) return "p1";
      ADD_FAILURE() << "no lbt form for " << text(f);
      return "f";
    }
  };
  // EXPECT is needed here because gtest's ASSERT macros can only be used in functions that return
  // void.
  auto empty = [&](const std::string& x) {
    lbt_oracle::LbtAutomaton a;
    EXPECT_TRUE(lbt_oracle::lbtRead(x, a)) << x;
    return !lbt_oracle::lbtNonEmpty(a, 3);
  };
  int differed = 0;
  for (int i = 0; i < 2000; ++i) {
    node_ptr f = gen.formula(4);
    for (node_ptr g : {LTL_rewrite_SB00_EH00(st(), f), LTL_simplify_and_equal(st(), f)}) {
      // An unchanged formula is trivially equivalent to itself, so it is skipped and not counted.
      if (g == f) continue;
      ++differed;
      const std::string lf = lbt(f), lg = lbt(g);
      // No word in f & !g means f implies g, and the next check gives the converse; only the two
      // together prove that the languages are equal.
      ASSERT_TRUE(empty("& " + lf + " ! " + lg)) << text(f) << " rewrote to " << text(g);
      ASSERT_TRUE(empty("& " + lg + " ! " + lf)) << text(f) << " rewrote to " << text(g);
    }
  }
  // Guards against an empty pass: if the rewrites hardly ever changed a formula, the checks above
  // would be skipped. At most 4000 pairs, two for each of 2000 formulas, can count.
  EXPECT_GE(differed, 500);
}

} // namespace
