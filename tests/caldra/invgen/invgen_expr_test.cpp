// The expression texts of the invariant analysis on a small model: a table
// of model expressions and their analysis texts, the analysis names of
// dotted and array variables, the next-state assignments of a label in
// both extraction forms (and a next value no assignment defines), and the
// negation normal form, equivalent to its input by BDDs and negated on
// atoms only.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/invgen/invgen.h"
#include "caldra/core/invgen/invgenExpr.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests flatten expressions over this one small model and check what the text conversion, the
// next-state extraction and the normal form make of them. Trees go in through flat() and mostly
// come back through invgen_text(), so expected values can be written as strings. Equivalence is
// judged by BDDs instead, which is why the setup encodes the variables besides flattening the
// hierarchy. The last test works on plain strings and needs no environment.
constexpr const char* MODEL = "MODULE sub\nVAR x : 0..3;\n"
                              "MODULE main\n"
                              "VAR x : 0..3; y : 0..3; r : real; a : 0..7; b : 0..7; c : 0..7;\n"
                              "  v : array 0..3 of 0..3; m : sub; p : boolean;\n";

class InvgenExprTest : public CaldraEnvTest {
public:
  InvgenExprTest() { extended_commands = true; }
  void SetUp() override {
    CaldraEnvTest::SetUp();
    ASSERT_EQ(run(MODEL, "flatten_hierarchy; encode_variables"), 0) << printed();
  }
  std::string text(const std::string& expr) {
    return invgen_text(invgen_generate_APRON_str(env, flat(expr)));
  }
  // The assignment lhs := rhs of a label, next(lhs) on the left.
  node_ptr assign(const char* lhs, const std::string& rhs) {
    return NodeMgr_find_node(nm(), EQDEF, flat(std::string("next(") + lhs + ")"), flat(rhs));
  }
  // Walks the AND/OR skeleton with an explicit stack. A NOT directly above a listed connective
  // fails, so !(p & q) is refused while !p | q passes; other node types end the walk as leaves.
  bool negations_on_atoms(node_ptr e) {
    std::vector<node_ptr> stack{e};
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == Nil) continue;
      const int t = node_get_type(n);
      if (t == NOT) {
        const int below = node_get_type(car(n));
        if (below == AND || below == OR || below == NOT || below == IMPLIES || below == IFF)
          return false;
        continue;
      }
      if (t == AND || t == OR) {
        stack.push_back(car(n));
        stack.push_back(cdr(n));
      }
    }
    return true;
  }
};

// The operator suffix follows the operand type: _i for the integer x, _f for the real r.
// Disequality is split into < or >, and negation moves into the comparison, so x > 0 -> y < 2
// starts with x <= 0. The comparison is exact, double spaces included.
TEST_F(InvgenExprTest, ModelExpressionsBecomeAnalysisTexts) {
  const struct {
    const char* expr;
    const char* text;
  } cases[] = {
      {"x + 1", "(_x) +_i (1)"},
      {"r * 2", "(_r) *_f (2)"},
      {"x != 3", "((_x) <  (3)) or  ((_x) >  (3))"},
      {"case x > 0 : 1; TRUE : 0; esac", "if ((_x) >  (0)) then (1) else (0)"},
      {"!(x < 3)", "(_x) >=  (3)"},
      {"x = y & x <= 2", "((_x) ==  (_y)) and  ((_x) <=  (2))"},
      {"x > 0 -> y < 2", "((_x) <=  (0)) or  ((_y) <  (2))"},
      {"-x", "-_i (_x)"},
      {"m.x", "_m_DoT_x"},
      {"v[2]", "_vO2C"},
      {"next(x)", "next__x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(c.expr), c.text) << c.expr << "\n" << printed();
}

TEST_F(InvgenExprTest, NextStateAssignmentsComeOutInDependencyOrder) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr label = ExprMgr_and(em, assign("a", "next(b) + 1"), assign("b", "c"));
  InvgenAssignments unwound = invgen_bring_unwound_next_out(env, label);
  ASSERT_EQ(unwound.lhs.size(), 2u);
  // The value of next(a) needs next(b), so b comes first although its conjunct is the second one.
  EXPECT_EQ(invgen_text(unwound.lhs[0]) + " " + invgen_text(unwound.lhs[1]), "next__b next__a");
  EXPECT_EQ(invgen_text(unwound.rhs[0]), "_c");
  // The unwound form replaces next(b) by its own right side c, giving c + 1; the wound form below
  // keeps the name next__b.
  EXPECT_EQ(invgen_text(unwound.rhs[1]), "(_c) +_i (1)");
  InvgenAssignments wound = invgen_bring_wound_next_out(env, label);
  ASSERT_EQ(wound.rhs.size(), 2u);
  EXPECT_EQ(invgen_text(wound.rhs[1]), "(next__b) +_i (1)");
  // A label without assignments yields empty lists and no error.
  EXPECT_TRUE(invgen_bring_unwound_next_out(env, ExprMgr_true(em)).lhs.empty());

  // A next value that no conjunct assigns is the user's error, naming it.
  node_ptr open = ExprMgr_and(em, assign("a", "next(c) + 1"), assign("b", "c"));
  printed();
  // The protected call turns the raised error into a nonzero result, so the test can go on and
  // read the message.
  EXPECT_NE(
      ErrorMgr_protect(TesselEnv_errors(env), [&] { invgen_bring_unwound_next_out(env, open); }),
      0);
  EXPECT_NE(printed().find("the next value of \"c\" is used but not assigned"), std::string::npos);
}

TEST_F(InvgenExprTest, NegationNormalFormsAreEquivalentAndNegateAtomsOnly) {
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  const char* formulas[] = {
      "x < 2 & (y = 1 | !(x = y))", "(x > 1 -> y <= 2) <-> p",
      "!(p xor (x = 3))",           "case x = 0 : y > 1; p : x != y; TRUE : FALSE; esac",
      "!(!(x >= 1) | (p & y < 3))", "(x = 1) xnor !(y = 2 -> p)",
  };
  for (const char* f : formulas) {
    // Each formula is also taken under an outer NOT, which forces the conversion to push a
    // negation through its top connective.
    for (bool negate : {false, true}) {
      node_ptr e = flat(f);
      if (negate) e = ExprMgr_not(em, e);
      node_ptr nnf = invgen_mk_nnf(env, e);
      EXPECT_TRUE(negations_on_atoms(nnf)) << f << " gave " << wff(nnf);
      bdd_ptr before = BddEnc_expr_to_bdd(enc, e, Nil);
      bdd_ptr after = BddEnc_expr_to_bdd(enc, nnf, Nil);
      // BDDs are canonical within one manager, so equal pointers mean equivalent formulas; both
      // are released only after the comparison.
      EXPECT_EQ(before, after) << f << " gave " << wff(nnf);
      bdd_free(dd, before);
      bdd_free(dd, after);
    }
  }
}

TEST(InvgenProgramText, QuotedTextsAreOcamlStringLiterals) {
  EXPECT_EQ(invgen_ocaml_escape("plain (_x) <= (3)"), "plain (_x) <= (3)");
  EXPECT_EQ(invgen_ocaml_escape("a\"b\\c"), "a\\\"b\\\\c");
  EXPECT_EQ(invgen_ocaml_escape("l1\nl2\tt\rr"), "l1\\nl2\\tt\\rr");
  // OCaml's numeric escapes are decimal with three digits, so byte 0x7f becomes \127.
  EXPECT_EQ(invgen_ocaml_escape("\x01\x7f"), "\\001\\127");
  EXPECT_TRUE(invgen_is_program_identifier("_m_DoT_x"));
  // A prime is legal inside an OCaml identifier, while $ and - are not, and a lone underscore is a
  // wildcard rather than a name.
  EXPECT_TRUE(invgen_is_program_identifier("_x'"));
  EXPECT_FALSE(invgen_is_program_identifier("_x$1"));
  EXPECT_FALSE(invgen_is_program_identifier("_a-b"));
  EXPECT_FALSE(invgen_is_program_identifier("_vO-1C"));
  EXPECT_FALSE(invgen_is_program_identifier("_"));
}

} // namespace
