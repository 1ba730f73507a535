// Solver-based quantifier elimination: all-SMT projections on chosen
// formulas, and random linear formulas whose eliminations z3 proves
// equivalent to the quantified input (rationals) or implied by it
// (integers, where Fourier-Motzkin gives the rational shadow).
#include "caldra/core/cinit/caldra.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/quorix/qrx_enc_fixture.h"
#include "caldra/quorix/qrx_z3.h"
#include "caldra/qe/qe_z3.h"
#include "qrx_ic3/forked_run.h"

#include "tessel/core/node/NodeType.h"

#include <cctype>
#include <random>
#include <sstream>

using namespace qe_test;

namespace {

const int kRationalCases = 1000;
const int kIntegerCases = 300;
// Integer Loos-Weispfenning runs, each in a child under its own alarm.
const int kExactIntegerCases = 40;

const char* const kModel = "MODULE main\n"
                           "VAR x : real; y : real; z : real; w : real;\n"
                           "    i : integer; j : integer; k : integer; l : integer;\n"
                           "    b : boolean; c : boolean;\n";

class QeQrxTest : public QrxEncTest {
protected:
  void SetUp() override {
    QrxEncTest::SetUp();
    Caldra_Init(env);
    load(model_text());
  }
  virtual const char* model_text() const { return kModel; }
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
    const std::string script =
        equivalence_script(QrxEnc_get_environment(enc), quantified(enc, c.bound, body),
                           QrxEnc_expr_to_term(enc, r), &error);
    EXPECT_EQ(z3_equivalences({script}), std::vector<int>{1})
        << c.body << " gave " << print(r) << error << "\n"
        << script;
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

// One elimination of a random formula and the script z3 decides on it.
struct Checked {
  std::string formula;
  QeQrxEngine engine;
  std::string result;
  std::string script;
};

// Reports the eliminations z3 refutes and counts those it proves.
int proved(const std::vector<Checked>& checks) {
  std::vector<std::string> scripts;
  for (const Checked& c : checks)
    scripts.push_back(c.script);
  const std::vector<int> verdicts = z3_equivalences(scripts);
  int n = 0;
  for (size_t i = 0; i < checks.size(); ++i) {
    EXPECT_NE(verdicts[i], 0) << "engine " << checks[i].engine << ": " << checks[i].formula
                              << " gave " << checks[i].result << "\n"
                              << checks[i].script;
    if (verdicts[i] == 1) ++n;
  }
  return n;
}

TEST_F(QeQrxTest, RationalEliminationsAreEquivalentToTheQuantifiedFormula) {
  std::mt19937 rng(111);
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  const std::vector<std::string> reals = {"x", "y", "z", "w"};
  std::vector<Checked> checks;
  for (int n = 0; n < kRationalCases; ++n) {
    const std::string text = random_formula(rng, reals, 3);
    node_ptr body = expr(text);
    // FM and LW eliminate x and y; all-SMT keeps only the Booleans.
    const std::vector<std::string> bound = {"x", "y"};
    const std::vector<std::string> all = {"x", "y", "z", "w"};
    for (QeQrxEngine e : {QE_QRX_FM, QE_QRX_LW, QE_QRX_ALLSMT}) {
      const std::vector<std::string>& b = e == QE_QRX_ALLSMT ? all : bound;
      node_ptr r = Nil;
      std::string script, error;
      ASSERT_FALSE(fails([&] {
        QrxEnc_push_backtrack_point(enc);
        r = Qe_Qrx_quantifier_elimination_extended(opts(e), env, enc, exist(b, body));
        QrxEnc_pop_backtrack_point(enc);
        script =
            equivalence_script(qenv, quantified(enc, b, body), QrxEnc_expr_to_term(enc, r), &error);
      })) << "engine "
          << e << ": " << text << "\n"
          << printed();
      ASSERT_TRUE(qe_is_quantifier_free_formula(env, r)) << text;
      ASSERT_FALSE(script.empty()) << error;
      checks.push_back({text, e, print(r), script});
    }
  }
  // z3 leaves a few of the quantified checks undecided within its time.
  expect_mostly_decided(proved(checks), 3 * kRationalCases, "rational eliminations");
}

TEST_F(QeQrxTest, IntegerEliminationsAreImpliedByTheInput) {
  std::mt19937 rng(7);
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  const std::vector<std::string> ints = {"i", "j", "k", "l"};
  std::vector<std::string> texts;
  std::vector<Checked> implied;
  for (int n = 0; n < kIntegerCases; ++n) {
    const std::string text = random_formula(rng, ints, 3);
    texts.push_back(text);
    node_ptr body = expr(text);
    // Fourier-Motzkin gives the rational shadow, implied by the input: the
    // input and the input with the result are equivalent.
    node_ptr r = Nil;
    ASSERT_FALSE(fails([&] {
      r = Qe_Qrx_quantifier_elimination_extended(opts(QE_QRX_FM), env, enc,
                                                 exist({"i", "j"}, body));
    })) << text
        << "\n"
        << printed();
    ASSERT_TRUE(qe_is_quantifier_free_formula(env, r)) << text;
    std::string error;
    qrx_term in = QrxEnc_expr_to_term(enc, body);
    const std::string script =
        equivalence_script(qenv, in, qrx_make_and(qenv, in, QrxEnc_expr_to_term(enc, r)), &error);
    ASSERT_FALSE(script.empty()) << error;
    implied.push_back({text, QE_QRX_FM, print(r), script});
  }
  expect_mostly_decided(proved(implied), kIntegerCases, "integer eliminations");
  // Loos-Weispfenning is exact over the integers, with divisibility
  // constraints in its results; the solver's integer search may take long
  // on some inputs, so each elimination and its check run in a child under
  // an alarm. 0 proved equivalent, 1 refuted, 2 failed, 3 undecided.
  const std::vector<int> verdicts =
      qrx_ic3_test::run_forked_each(3, kExactIntegerCases, [&](size_t i) {
        node_ptr body = expr(texts[i]);
        node_ptr r = Nil;
        std::string script, error;
        const size_t before = printed().size();
        if (fails([&] {
              r = Qe_Qrx_quantifier_elimination_extended(opts(QE_QRX_LW), env, enc,
                                                         exist({"i", "j"}, body));
              script = equivalence_script(qenv, quantified(enc, {"i", "j"}, body),
                                          QrxEnc_expr_to_term(enc, r), &error);
            }))
          // A search that reached the solver's work bound is undecided, as
          // one that reaches the alarm.
          return printed().find("limit reached", before) != std::string::npos ? 3 : 2;
        if (script.empty() || !qe_is_quantifier_free_formula(env, r)) return 2;
        std::string parse_error;
        const int answer = z3_answer_qe(script, &parse_error);
        return answer == 0 ? 0 : answer == 1 ? 1 : 3;
      });
  int exact = 0;
  for (size_t i = 0; i < verdicts.size(); ++i) {
    EXPECT_TRUE(verdicts[i] != 1 && verdicts[i] != 2) << texts[i] << ": " << verdicts[i];
    if (verdicts[i] == 0) ++exact;
  }
  // The rest are undecided within the alarm, never refuted.
  EXPECT_GE(exact, kExactIntegerCases * 3 / 4);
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

TEST_F(QeQrxTest, AllSmtRefusesToKeepAnInfiniteVariable) {
  // The free x is real: all-SMT enumerates assignments of kept variables.
  node_ptr q = exist({"y"}, expr("x < y & y < 3"));
  QrxEnc_ptr enc = make();
  node_ptr r = Nil;
  EXPECT_TRUE(
      fails([&] { r = Qe_Qrx_quantifier_elimination_extended(opts(QE_QRX_ALLSMT), env, enc, q); }));
  EXPECT_EQ(r, Nil);
  const std::string out = printed();
  EXPECT_NE(out.find("All-SMT elimination keeps finite variables only, not x"), std::string::npos)
      << out;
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

namespace {

const int kScalarCases = 80;

const char kScalarModel[] = "MODULE main\n"
                            "VAR r : 0..5; s : -2..2; e : {red, green, blue};\n"
                            "    i : integer; b : boolean; c : boolean;\n";

// The solver-based tests over another model.
template <const char* Model> class QeQrxOnModel : public QeQrxTest {
protected:
  const char* model_text() const override { return Model; }
};

using QeQrxScalarTest = QeQrxOnModel<kScalarModel>;

// Set-valued defines: a case branch with a set, a range, a plain set.
const char kSetModel[] = "MODULE main\n"
                         "VAR i : integer; j : integer; k : integer; b : boolean;\n"
                         "DEFINE v0 := case i < 1 : {i, 1}; TRUE : i; esac;\n"
                         "  v1 := case i < 3 : 0..1; TRUE : {i, 5}; esac;\n"
                         "  v2 := {i, i + 1};\n"
                         "  v3 := -1..1;\n"
                         "  v4 := case b : {i, 0}; TRUE : 2..3; esac;\n";
using QeQrxSetTest = QeQrxOnModel<kSetModel>;

// A set-valued expression ({a, b}, a range, a case branch with a set) is
// a choice: the determinisation variable its encoding makes is quantified
// with the bound ones, so no answer names it, and z3 proves each answer
// equivalent to the choices written out.
TEST_F(QeQrxSetTest, SetValuedExpressionsAreChoicesOfTheElimination) {
  struct Case {
    const char* constraint; // over i, conjoined with next(j) := value
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"i = 0", "v0", "next(j) = 0 | next(j) = 1"},
      {"i >= 2 & i <= 3", "v1", "next(j) = 0 | next(j) = 1 | next(j) = 3 | next(j) = 5"},
      {"i = k", "v2", "next(j) = k | next(j) = k + 1"},
      {"i = k", "v3", "next(j) = -1 | next(j) = 0 | next(j) = 1"},
      {"i = k", "v4", "(b & (next(j) = k | next(j) = 0)) | (!b & (next(j) = 2 | next(j) = 3))"},
  };
  for (QeQrxEngine engine : {QE_QRX_FM, QE_QRX_LW}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.constraint) + " / " + c.value);
      QrxEnc_ptr enc = make();
      node_ptr assign = NodeMgr_find_node(nm(), EQDEF, expr("next(j)"), expr(c.value));
      node_ptr body = NodeMgr_find_node(nm(), AND, expr(c.constraint), assign);
      node_ptr r = Nil;
      ASSERT_FALSE(fails([&] {
        r = Qe_Qrx_quantifier_elimination_extended(opts(engine), env, enc, exist({"i"}, body));
      })) << printed();
      EXPECT_EQ(print(r).find("__det_"), std::string::npos) << print(r);
      EXPECT_EQ(free_vars(r).find("__det_"), std::string::npos) << free_vars(r);
      QrxEnc_reset_assertions(enc);
      std::string error;
      const std::string script = equivalence_script(QrxEnc_get_environment(enc),
                                                    QrxEnc_expr_to_term(enc, expr(c.expected)),
                                                    QrxEnc_expr_to_term(enc, r), &error);
      ASSERT_FALSE(script.empty()) << error;
      EXPECT_EQ(z3_equivalences({script}), std::vector<int>{1}) << print(r) << "\n" << script;
    }
  }
}

// The text with every whole-word occurrence of the name replaced.
std::string replaced(const std::string& text, const std::string& name, const std::string& by) {
  std::string out;
  for (std::size_t k = 0; k < text.size();) {
    const bool word_start = k == 0 || !std::isalnum(static_cast<unsigned char>(text[k - 1]));
    const std::size_t end = k + name.size();
    if (word_start && text.compare(k, name.size(), name) == 0 &&
        (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end])))) {
      out += by;
      k = end;
    } else {
      out += text[k++];
    }
  }
  return out;
}

} // namespace

// The solver sees range and enumeration variables as the bits of their
// encoding; eliminations answer over the variables themselves, and z3
// proves each answer equivalent to the disjunction of the formula over
// every value of the eliminated variables.
TEST_F(QeQrxScalarTest, EliminationsOverRangesAndEnumerationsNameTheVariables) {
  std::mt19937 rng(2026);
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  const char* const colours[] = {"red", "green", "blue"};
  std::vector<Checked> checks;
  for (int n = 0; n < kScalarCases; ++n) {
    // r (and e every other case) eliminated; s, i, e and next(r) free.
    // NXR stands for next(r), which no value replaces.
    std::string text = random_formula(rng, {"r", "s", "i"}, 3);
    text = "(" + text + " & (e = " + colours[n % 3] + " | NXR = r + s | " +
           (n % 2 ? "r = 2" : "e = green") + "))";
    const bool both = n % 2 == 0;
    std::string expansion = "FALSE";
    for (int v = 0; v <= 5; ++v) {
      const std::string at = replaced(text, "r", std::to_string(v));
      if (!both) {
        expansion += " | (" + at + ")";
        continue;
      }
      for (const char* colour : colours)
        expansion += " | (" + replaced(at, "e", colour) + ")";
    }
    text = replaced(text, "NXR", "next(r)");
    expansion = replaced(expansion, "NXR", "next(r)");
    const std::vector<std::string> bound =
        both ? std::vector<std::string>{"r", "e"} : std::vector<std::string>{"r"};
    for (QeQrxEngine engine : {QE_QRX_FM, QE_QRX_LW}) {
      node_ptr r = Nil;
      std::string script, error;
      ASSERT_FALSE(fails([&] {
        r = Qe_Qrx_quantifier_elimination_extended(opts(engine), env, enc,
                                                   exist(bound, expr(text)));
      })) << text
          << "\n"
          << printed();
      Set_t vars = qe_get_variables(env, r);
      for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it);
           it = Set_GetNextIter(it)) {
        node_ptr v = Set_GetMember(vars, it);
        if (node_get_type(v) == NEXT) v = car(v);
        EXPECT_NE(node_get_type(v), BIT) << text << " gave " << print(r);
      }
      Set_ReleaseSet(vars);
      script = equivalence_script(qenv, QrxEnc_expr_to_term(enc, expr(expansion)),
                                  QrxEnc_expr_to_term(enc, r), &error);
      ASSERT_FALSE(script.empty()) << error;
      checks.push_back({text, engine, print(r), script});
    }
  }
  expect_mostly_decided(proved(checks), 2 * kScalarCases, "scalar eliminations");
}

namespace {

const int kFiniteCases = 24;

// Ranges that start off zero and whose sizes are not powers of two, an
// enumeration, and a real that is always bound (the projecting engines
// keep finite variables only).
const char kFiniteModel[] = "MODULE main\n"
                            "VAR r : 1..3; s : -2..2; k : 0..5; e : {red, green, blue};\n"
                            "    x : real; b : boolean; c : boolean;\n";

class QeFiniteRangeTest : public QeQrxOnModel<kFiniteModel> {
protected:
  QeOpts front(QeEngine engine) {
    QeOpts o;
    Qe_get_default(&o, TesselEnv_options(env));
    o.engine = engine;
    return o;
  }
};

struct FiniteVar {
  const char* name;
  std::vector<std::string> values;
};

} // namespace

// The solver-based engine called without an encoding makes its own over
// the model's layers: a formula over the model's range variables gets its
// answer (the encoding used to hold only qe_go's layer, and the first bit of
// r stopped it with an internal error). Each answer is checked by
// the solver against the expected one.
TEST_F(QeFiniteRangeTest, SolverEngineOverModelVariablesMakesItsOwnEncoding) {
  const struct {
    std::vector<std::string> bound;
    const char* body;
    const char* expected;
  } cases[] = {
      {{"x"}, "x > r & x < 2", "r = 1"},
      {{"x", "s"}, "x > r & x < s", "r = 1"},
      {{"r"}, "r = k", "k >= 1 & k <= 3"},
  };
  for (QeQrxEngine engine : {QE_QRX_FM, QE_QRX_LW, QE_QRX_ALLSMT})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.body) + " engine " + std::to_string(engine));
      QeOpts o = front(QE_ENGINE_QRX);
      o.qrx.engine = engine;
      node_ptr r = Nil;
      printed();
      ASSERT_FALSE(fails([&] {
        r = Qe_quantifier_elimination(env, exist(c.bound, expr(c.body)), o);
      })) << printed();
      ASSERT_TRUE(qe_is_quantifier_free_formula(env, r)) << print(r);
      QrxEnc_ptr enc = make();
      QrxEnc_assert_expr(enc, expr(("!((" + print(r) + ") <-> (" + c.expected + "))").c_str()));
      EXPECT_NE(1, QrxEnc_solve(enc)) << print(r);
      QrxEnc_reset_assertions(enc);
    }
}

// A range bound by a constraint with a kept real has no elimination over
// integer terms (the answer would say that a real term is a multiple of 3):
// the LW engine refuses it naming both, instead of stopping on the type
// error of a real term in a congruence.
TEST_F(QeFiniteRangeTest, LwRefusesARangeBoundWithAKeptRealNamingBoth) {
  QeOpts o = front(QE_ENGINE_QRX);
  o.qrx.engine = QE_QRX_LW;
  printed();
  node_ptr r = Nil;
  QrxEnc_ptr enc = make();
  EXPECT_TRUE(fails([&] {
    r = Qe_Qrx_quantifier_elimination_extended(o.qrx, env, enc,
                                               exist({"r"}, expr("3 * r + 2 * x = -6")));
  }));
  const std::string out = printed();
  EXPECT_EQ(out.find("type error"), std::string::npos) << out;
  EXPECT_EQ(out.find("internal error"), std::string::npos) << out;
  EXPECT_NE(out.find("is in a constraint with the real x"), std::string::npos) << out;
  QrxEnc_reset_assertions(enc);
}

// Every engine eliminates range and enumeration variables, bound or kept,
// from formulas that mix them with a real, and answers over the variables
// rather than their encoding bits: z3 proves each answer
// equivalent to the real's quantification of the disjunction of the
// formula over every value of the bound finite variables. The solver
// encodes a finite variable by bits that only take its values, so the
// domains of the kept variables hold on both sides.
TEST_F(QeFiniteRangeTest, EveryEngineAnswersOverTheValuesOfItsFiniteVariables) {
  std::mt19937 rng(4243);
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  const FiniteVar finite[] = {{"r", {"1", "2", "3"}},
                              {"s", {"-2", "-1", "0", "1", "2"}},
                              {"k", {"0", "1", "2", "3", "4", "5"}},
                              {"e", {"red", "green", "blue"}}};
  struct Variant {
    const char* name;
    QeOpts opts;
  };
  std::vector<Variant> variants;
  variants.push_back({"hybrid", front(QE_ENGINE_HYBRID)});
  variants.push_back({"hybrid partitioned", front(QE_ENGINE_HYBRID)});
  variants.back().opts.hybrid.partitioning = true;
  variants.back().opts.hybrid.dagostino = true;
  variants.push_back({"hybrid backjumping", front(QE_ENGINE_HYBRID)});
  variants.back().opts.hybrid.partitioning = true;
  variants.back().opts.hybrid.backjumping = true;
  for (QeQrxEngine engine : {QE_QRX_FM, QE_QRX_LW, QE_QRX_ALLSMT}) {
    variants.push_back({engine == QE_QRX_FM   ? "qrx fm"
                        : engine == QE_QRX_LW ? "qrx lw"
                                              : "qrx allsmt",
                        front(QE_ENGINE_QRX)});
    variants.back().opts.qrx.engine = engine;
  }
  variants.push_back({"structural hybrid", front(QE_ENGINE_STRUCTURAL)});
  variants.back().opts.structural.core_engine = QE_STRUCTURAL_CORE_HYBRID;
  variants.push_back({"structural allsmt", front(QE_ENGINE_STRUCTURAL)});
  variants.back().opts.structural.core_engine = QE_STRUCTURAL_CORE_QRX;
  variants.back().opts.structural.qrx.engine = QE_QRX_ALLSMT;

  const char* const colours[] = {"red", "green", "blue"};
  std::vector<std::string> scripts, what;
  for (int n = 0; n < kFiniteCases; ++n) {
    const std::string text = "(" + random_formula(rng, {"r", "s", "k", "x"}, 3) +
                             " & (e = " + colours[n % 3] + " | x < r | k = s + " +
                             std::to_string(n % 4) + "))";
    // The real and one to three of the finite variables are bound.
    std::vector<std::string> bound = {"x"};
    std::string expansion = "(" + text + ")";
    for (int f = 0; f < 4; ++f) {
      if (f != n % 4 && (rng() % 3 != 0 || bound.size() > 2)) continue;
      bound.push_back(finite[f].name);
      std::string next = "FALSE";
      for (const std::string& v : finite[f].values)
        next += " | (" + replaced(expansion, finite[f].name, v) + ")";
      expansion = "(" + next + ")";
    }
    node_ptr q = exist(bound, expr(text));
    const qrx_term expected = quantified(enc, {"x"}, expr(expansion));
    for (const Variant& v : variants) {
      node_ptr r = Nil;
      printed(); // what earlier cases printed
      // The solver-based engine runs in the encoding of the model's layers
      // (its own encoding would hold only the problem layer of qe_go).
      const bool failed = fails([&] {
        r = v.opts.engine == QE_ENGINE_QRX
                ? Qe_Qrx_quantifier_elimination_extended(v.opts.qrx, env, enc, q)
                : Qe_quantifier_elimination(env, q, v.opts);
      });
      ASSERT_FALSE(failed) << v.name << ": " << print(q) << "\n" << printed();
      QrxEnc_reset_assertions(enc);
      ASSERT_TRUE(qe_is_quantifier_free_formula(env, r)) << v.name << ": " << print(r);
      Set_t vars = qe_get_variables(env, r);
      for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
        EXPECT_NE(node_get_type(Set_GetMember(vars, it)), BIT) << v.name << ": " << print(r);
      Set_ReleaseSet(vars);
      std::string error;
      const std::string script =
          equivalence_script(qenv, expected, QrxEnc_expr_to_term(enc, r), &error);
      ASSERT_FALSE(script.empty()) << error;
      scripts.push_back(script);
      what.push_back(std::string(v.name) + ": " + print(q) + " gave " + print(r));
    }
  }
  expect_mostly_decided(proved_equivalences(scripts, what), static_cast<int>(scripts.size()),
                        "finite-domain eliminations");
}
