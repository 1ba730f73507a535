// Solver-based quantifier elimination: all-SMT projections on chosen
// formulas, and random linear formulas whose eliminations z3 proves
// equivalent to the quantified input (rationals) or implied by it
// (integers, where Fourier-Motzkin gives the rational shadow).
#include "caldra/core/cinit/caldra.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/quorix/qrx_enc_fixture.h"
#include "caldra/quorix/qrx_z3.h"

#include "tessel/core/node/NodeType.h"

#include <random>
#include <sstream>

using qrx_enc_test::z3_answer;

namespace {

// Whether z3 proves the two formulas equivalent; quantified formulas are
// written with their shared subterms as definitions.
bool z3_equivalent(qrx_env env, qrx_term a, qrx_term b, std::string* error) {
  char* text = qrx_to_smtlib2_ext(env, qrx_make_not(env, qrx_make_iff(env, a, b)), nullptr, 1);
  if (text == nullptr) {
    *error = std::string("no SMT-LIB 2 text: ") + qrx_last_error_message(env);
    return false;
  }
  const std::string script = text;
  qrx_free(text);
  return z3_answer(script, error) == 0;
}

const char* const kModel = "MODULE main\n"
                           "VAR x : real; y : real; z : real; w : real;\n"
                           "    i : integer; j : integer; k : integer; l : integer;\n"
                           "    b : boolean; c : boolean;\n";

class QeQrxTest : public QrxEncTest {
protected:
  void SetUp() override {
    QrxEncTest::SetUp();
    Caldra_Init(env);
    load(kModel);
  }
  void TearDown() override {
    Caldra_Quit(env);
    QrxEncTest::TearDown();
  }

  QeQrxOpts opts(QeQrxEngine engine) {
    QeQrxOpts o = Qe_Qrx_get_default(TesselEnv_options(env));
    o.engine = engine;
    return o;
  }

  // EXIST over the named variables (text of each) of the formula.
  node_ptr exist(const std::vector<std::string>& bound, node_ptr body) {
    node_ptr list = Nil;
    for (auto it = bound.rbegin(); it != bound.rend(); ++it)
      list = NodeMgr_find_node(nm(), CONS, var(it->c_str()), list);
    return NodeMgr_find_node(nm(), EXIST, list, body);
  }

  // The solver term of the EXIST formula in the oracle encoder.
  qrx_term quantified(QrxEnc_ptr enc, const std::vector<std::string>& bound, node_ptr body) {
    qrx_env qenv = QrxEnc_get_environment(enc);
    std::vector<qrx_term> vars;
    for (const std::string& v : bound)
      vars.push_back(QrxEnc_term_from_timed_var(enc, var(v.c_str()), 0));
    return qrx_existentially_quantify(qenv, QrxEnc_expr_to_term(enc, body), vars.data(),
                                      vars.size());
  }

  std::string free_vars(node_ptr e) {
    Set_t s = qe_get_free_variables(env, e);
    std::string r;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      r += (r.empty() ? "" : " ") + print(Set_GetMember(s, it));
    Set_ReleaseSet(s);
    return r;
  }
};

// A random linear formula: a Boolean combination of up to `atoms` linear
// constraints over the variables, and of the Booleans b and c.
std::string random_formula(std::mt19937& rng, const std::vector<std::string>& vars, int depth) {
  std::uniform_int_distribution<int> pick(0, 9), coef(-3, 3), cst(-6, 6);
  if (depth == 0 || pick(rng) < 3) {
    if (pick(rng) == 0) return pick(rng) < 5 ? "b" : "!c";
    std::ostringstream s;
    bool any = false;
    for (const std::string& v : vars) {
      const int a = coef(rng);
      if (a == 0 || pick(rng) < 4) continue;
      s << (any ? " + " : "") << a << " * " << v;
      any = true;
    }
    if (!any) s << vars[static_cast<size_t>(pick(rng)) % vars.size()];
    static const char* const rel[] = {" <= ", " < ", " = ", " >= "};
    s << rel[pick(rng) % 4] << cst(rng);
    return "(" + s.str() + ")";
  }
  const std::string l = random_formula(rng, vars, depth - 1);
  const std::string r = random_formula(rng, vars, depth - 1);
  switch (pick(rng) % 4) {
  case 0:
    return "(" + l + " | " + r + ")";
  case 1:
    return "!(" + l + " & " + r + ")";
  default:
    return "(" + l + " & " + r + ")";
  }
}

} // namespace

TEST_F(QeQrxTest, AllSmtProjectsOntoTheFreeVariables) {
  struct Case {
    std::vector<std::string> bound;
    const char* body;
    const char* result; // printed; null when only the equivalence is checked
    const char* free;   // the free variables of the result
  };
  const Case cases[] = {
      {{"x"}, "x > 0 & x < 1", "TRUE", ""},
      {{"x"}, "x > 0 & x < 0", "FALSE", ""},
      {{"x", "b"}, "(b -> x > 2) & (!b -> x < 1) & x > 1 & x < 2", "FALSE", ""},
      {{"x"}, "(b | x > 0) & (!b | x < 0)", nullptr, "b"},
      {{"x"}, "(next(b) <-> x > 0) & (b <-> x < -1)", nullptr, "next(b) b"},
  };
  for (const Case& c : cases) {
    node_ptr body = expr(c.body);
    node_ptr q = exist(c.bound, body);
    QrxEnc_ptr enc = make();
    node_ptr r = Nil;
    ASSERT_FALSE(fails([&] {
      r = Qe_Qrx_quantifier_elimination_extended(opts(QE_QRX_ALLSMT), env, enc, q);
    })) << c.body
        << "\n"
        << printed();
    if (c.result != nullptr) {
      EXPECT_EQ(print(r), c.result) << c.body;
    }
    QrxEnc_reset_assertions(enc);
    std::string error;
    EXPECT_TRUE(z3_equivalent(QrxEnc_get_environment(enc), quantified(enc, c.bound, body),
                              QrxEnc_expr_to_term(enc, r), &error))
        << c.body << " gave " << print(r) << error;
    EXPECT_EQ(free_vars(r), c.free) << print(r);
  }
}

TEST_F(QeQrxTest, FormulaPredicatesAndCollectors) {
  node_ptr q = exist({"x"}, expr("x + y > z & b"));
  EXPECT_TRUE(qe_is_formula(env, q));
  EXPECT_FALSE(qe_is_quantifier_free_formula(env, q));
  EXPECT_TRUE(qe_is_quantifier_free_formula(env, cdr(q)));
  EXPECT_FALSE(qe_is_formula(env, var("x")));
  EXPECT_TRUE(qe_is_formula(env, var("b")));
  EXPECT_EQ(free_vars(q), "y z b");
  Set_t all = qe_get_variables(env, cdr(q));
  EXPECT_EQ(Set_GiveCardinality(all), 4);
  EXPECT_EQ(print(car(set2node(nm(), all))), "x");
  Set_ReleaseSet(all);
  array_t* layers = qe_get_layer_names(env);
  ASSERT_NE(layers, nullptr);
  EXPECT_STREQ(array_fetch(char*, layers, 0), "qe_layer");
}

TEST_F(QeQrxTest, RationalEliminationsAreEquivalentToTheQuantifiedFormula) {
  std::mt19937 rng(111);
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  const std::vector<std::string> reals = {"x", "y", "z", "w"};
  int checked = 0;
  for (int n = 0; n < 1000; ++n) {
    const std::string text = random_formula(rng, reals, 3);
    node_ptr body = expr(text);
    // FM and LW eliminate x and y; all-SMT keeps only the Booleans.
    const std::vector<std::string> bound = {"x", "y"};
    const std::vector<std::string> all = {"x", "y", "z", "w"};
    for (QeQrxEngine e : {QE_QRX_FM, QE_QRX_LW, QE_QRX_ALLSMT}) {
      const std::vector<std::string>& b = e == QE_QRX_ALLSMT ? all : bound;
      node_ptr r = Nil;
      bool equivalent = false;
      std::string error;
      ASSERT_FALSE(fails([&] {
        QrxEnc_push_backtrack_point(enc);
        r = Qe_Qrx_quantifier_elimination_extended(opts(e), env, enc, exist(b, body));
        QrxEnc_pop_backtrack_point(enc);
        equivalent =
            z3_equivalent(qenv, quantified(enc, b, body), QrxEnc_expr_to_term(enc, r), &error);
      })) << "engine "
          << e << ": " << text << "\n"
          << printed();
      ASSERT_TRUE(qe_is_quantifier_free_formula(env, r)) << text;
      ASSERT_TRUE(equivalent) << "engine " << e << ": " << text << " gave " << print(r) << error;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 3000);
}

TEST_F(QeQrxTest, IntegerEliminationsAreImpliedByTheInput) {
  std::mt19937 rng(7);
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  const std::vector<std::string> ints = {"i", "j", "k", "l"};
  for (int n = 0; n < 300; ++n) {
    const std::string text = random_formula(rng, ints, 3);
    node_ptr body = expr(text);
    // Loos-Weispfenning over the integers answers with divisibility
    // constraints, which have no expression form.
    for (QeQrxEngine e : {QE_QRX_FM}) {
      node_ptr r = Nil;
      ASSERT_FALSE(fails([&] {
        r = Qe_Qrx_quantifier_elimination_extended(opts(e), env, enc, exist({"i", "j"}, body));
      })) << text
          << "\n"
          << printed();
      qrx_term implication = qrx_make_and(qenv, QrxEnc_expr_to_term(enc, body),
                                          qrx_make_not(qenv, QrxEnc_expr_to_term(enc, r)));
      std::string error;
      ASSERT_EQ(z3_answer(qenv, implication, &error), 0)
          << "engine " << e << ": " << text << " gave " << print(r) << error;
    }
  }
}

TEST_F(QeQrxTest, AFailedEliminationIsAnErrorOfTheCommand) {
  node_ptr q = exist({"x"}, expr("x * y > 1 & x < z"));
  QrxEnc_ptr enc = make();
  node_ptr r = Nil;
  EXPECT_TRUE(
      fails([&] { r = Qe_Qrx_quantifier_elimination_extended(opts(QE_QRX_LW), env, enc, q); }));
  EXPECT_EQ(r, Nil);
  EXPECT_NE(printed().find("Quantifier elimination failed: "), std::string::npos);
}

TEST_F(QeQrxTest, OptionsAreRegisteredWithTheirDefaults) {
  OptsHandler_ptr o = TesselEnv_options(env);
  QeQrxOpts got = Qe_Qrx_get_opts(o);
  EXPECT_EQ(got.engine, QE_QRX_ALLSMT);
  EXPECT_FALSE(got.toplevel_propagation || got.boolean_simplifications ||
               got.remove_redundant_constraints);
  ASSERT_EQ(
      Cmd_CommandExecute(env, "set qe.qrx.engine lw; set qe.qrx.toplevel_propagation_enabled 1"),
      0);
  got = Qe_Qrx_get_opts(o);
  EXPECT_EQ(got.engine, QE_QRX_LW);
  EXPECT_TRUE(got.toplevel_propagation);
}
