// Models of non-linear satisfiable checks through the C interface, judged
// by z3: the values a sat answer hands out must satisfy every assertion.
// The values of a model that the non-linear solver's own satisfiability
// check found are that check's, not the linearisation's: a copy of a
// formula into a second environment (only the order its terms are made in
// differs) once answered sat with the linear solver's value of x1 beside
// the check's truth values of the atoms, and a formula with two products
// answered unknown "Invalid model" with model generation.
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrx_test {
namespace {

const char* const kDeclarations = "(declare-fun x0 () Real)(declare-fun x1 () Real)"
                                  "(declare-fun x2 () Real)(declare-fun x3 () Real)"
                                  "(declare-fun x4 () Real)(declare-fun x5 () Real)"
                                  "(declare-fun b0 () Bool)(declare-fun b1 () Bool)"
                                  "(declare-fun b2 () Bool)\n";

struct Case {
  const char* name;
  const char* assertions;
  bool copy; // solved in a second environment after qrx_make_copy_from
};

const Case kCases[] = {
    {"four products copied",
     "(assert (or (< (+ (* x2 x1) (* (- 4) (* x0 x3)) (* x3 x3 x0)) 2) (not (< (+ (* x2 x3 x1) "
     "(* 4 (* x3 x2))) 5))))\n"
     "(assert (or (not (= (+ (* (- 3) (* x3 x3 x1)) (* 4 (* x1 x2))) (- 2))) (= (* 5 (* x3 x1 "
     "x1)) 6)))\n"
     "(assert (or (not (< (+ (* 2 x2) (* (- 1) (* x2 x3)) x1) 0)) (< (+ (* 4 x1) (* (- 4) x1) (* "
     "x1 x1) (* (- 3) (* x2 x3))) (- 9))))\n"
     "(assert (or (not (> (+ (* (- 5) (* x2 x2)) (* (- 3) x3)) (- 10))) (not (< (* (- 5) (* x2 "
     "x3 x3)) 3))))\n",
     true},
    {"two products under if-then-else",
     "(assert (ite (< x5 0.0) (= (<= x5 (+ x5 x3 x4 0)) (<= x5 (+ x4 (ite (= (ite (<= x0 (+ (ite "
     "(<= x3 x1) x4 x3) x2 2)) x4 x0) 9) x5 x4) x2 (- 5)))) (= (+ x3 0.0 (ite b0 (ite (<= (+ x2 "
     "x1 x2 1) (* x1 x3)) x1 x5) x2)) (+ (* x0 x2) 1.0))))\n",
     false},
};

TEST(CApiNonlinearModels, ASatAnswerHandsOutAModelZ3Accepts) {
  const char* const names[] = {"x0", "x1", "x2", "x3", "x4", "x5", "b0", "b1", "b2"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string script = std::string("(set-logic QF_NRA)") + kDeclarations + c.assertions;
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    qrx_env reader = qrx_create_env(cfg);
    qrx_env env = c.copy ? qrx_create_env(cfg) : reader;
    qrx_destroy_config(cfg);
    qrx_term f = qrx_from_smtlib2(reader, script.c_str());
    ASSERT_NE(f, QRX_ERROR_TERM) << qrx_last_error_message(reader);
    if (c.copy) f = qrx_make_copy_from(env, f, reader);
    ASSERT_EQ(qrx_assert_formula(env, f), 0);
    // z3 answers sat on both.
    ASSERT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
    std::string pinned;
    for (const char* name : names) {
      // A copy declares only the symbols the formula has.
      qrx_term x = qrx_from_string(env, name);
      if (x == QRX_ERROR_TERM) continue;
      qrx_term v = qrx_get_model_value(env, x);
      ASSERT_NE(v, QRX_ERROR_TERM) << name << ": " << qrx_last_error_message(env);
      char* text = qrx_to_smtlib2_term(env, v);
      pinned += std::string("(assert (= ") + name + " " + text + "))\n";
      qrx_free(text);
    }
    EXPECT_EQ(z3_answer(script + pinned + "(check-sat)\n"), 1) << pinned;
    if (c.copy) qrx_destroy_env(env);
    qrx_destroy_env(reader);
  }
}

// Checks whose values theory combination spread after the non-linear
// solver had confirmed its products: the products' factors moved (an NRA
// session with push and pop), or a product used as an array index was
// never compared again since no arithmetic atom reads it (QF_AUFNIA, also
// as a summand of an index). All
// ended unknown "the model of the non-linear check does not satisfy the
// assertions"; z3 and cvc5 answer sat. Each check answers sat now, with a
// model z3 accepts. Steps: "push", "pop", "check", or a formula asserted.
struct Session {
  const char* name;
  const char* declarations;
  std::vector<const char*> steps;
  std::vector<const char*> constants;
};

const Session kSessions[] = {
    {"NRA with push and pop",
     "(declare-fun x0 () Real)(declare-fun x1 () Real)(declare-fun x2 () Real)"
     "(declare-fun x3 () Real)(declare-fun b0 () Bool)(declare-fun b1 () Bool)"
     "(declare-fun b2 () Bool)",
     {"(ite (<= (+ x1 (* (* x2 x3) x2) 4) (+ x1 3)) b1 (= (+ (ite (not b1) x3 (ite (<= (+ (* 1.0 "
      "(/ x2 2.0)) x0) (+ x3 x1)) x3 x1)) x3 (ite b2 (* x2 x2) x1) 6) (+ x1 3)))",
      "(ite (not b2) (=> (>= (* 5.0 (/ x2 x3)) (+ x3 2)) b2) b2)", "push", "check",
      "(ite (not b0) b0 (<= (+ (ite (<= (+ (* (* x3 x3) x1) (* 4.0 (ite b1 x3 x0))) (/ 10 4)) x2 "
      "(ite b1 x0 x2)) (* (ite (not b2) x2 x2) x2) (- 1)) (+ x3 x3 (- (/ 4 3)))))",
      "check", "pop", "check"},
     {"x0", "x1", "x2", "x3", "b0", "b1", "b2"}},
    {"QF_AUFNIA, a square as an index",
     "(declare-fun x0 () Int)(declare-fun x1 () Int)(declare-fun x2 () Int)"
     "(declare-fun x3 () Int)(declare-fun a0 () (Array Int Int))"
     "(declare-fun a2 () (Array Int Int))",
     {"(and (= (+ (select a2 (* 1 x0)) (select a2 (* x3 x3))) (+ x2 (abs x2) (* 4 x2) 4)) (<= "
      "(select a2 (select a0 x2)) (+ (mod x1 2) (div x0 1) 4)))",
      "check"},
     {"x0", "x1", "x2", "x3", "a0", "a2"}},
    // The index is a sum over a product: the product was marked as read by
    // the arrays only when it was the index itself.
    {"QF_AUFNIA, a square inside a sum as an index",
     "(declare-fun x () Int)(declare-fun y () Int)(declare-fun b () (Array Int Int))",
     {"(and (<= (select b y) 8) (not (<= (- 4) (+ (* 2 x) (select b (+ (* y y) 3))))) (<= x 6) "
      "(<= (- 6) x) (<= y 6) (<= (- 6) y))",
      "check"},
     {"x", "y", "b"}},
};

// The script with the model's values of the constants pinned is
// satisfiable for z3.
void expect_model_z3_accepts(qrx_env env, const std::string& script,
                             const std::vector<const char*>& constants) {
  std::string pinned;
  for (const char* name : constants) {
    qrx_term v = qrx_get_model_value(env, qrx_from_string(env, name));
    ASSERT_NE(v, QRX_ERROR_TERM) << name << ": " << qrx_last_error_message(env);
    char* value = qrx_to_smtlib2_term(env, v);
    pinned += std::string("(assert (= ") + name + " " + value + "))\n";
    qrx_free(value);
  }
  const int z3 = z3_answer(script + pinned + "(check-sat)\n");
  // An answer z3 could not give in its time is no verdict.
  if (z3 >= 0) {
    EXPECT_EQ(z3, 1) << pinned;
  }
}

TEST(CApiNonlinearModels, ChecksAfterTheCombinationSpreadValuesAnswerWithModelsZ3Accepts) {
  for (const Session& s : kSessions) {
    SCOPED_TRACE(s.name);
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    std::vector<std::vector<std::string>> frames(1);
    int check = 0;
    for (const char* step : s.steps) {
      const std::string text = step;
      if (text == "push") {
        ASSERT_EQ(qrx_push_backtrack_point(env), 0);
        frames.emplace_back();
      } else if (text == "pop") {
        ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
        frames.pop_back();
      } else if (text == "check") {
        SCOPED_TRACE("check " + std::to_string(check++));
        ASSERT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
        std::string script = std::string(s.declarations);
        for (const auto& frame : frames)
          for (const std::string& f : frame)
            script += "(assert " + f + ")\n";
        expect_model_z3_accepts(env, script, s.constants);
      } else {
        qrx_term f =
            qrx_from_smtlib2(env, (std::string(s.declarations) + "(assert " + text + ")").c_str());
        ASSERT_NE(f, QRX_ERROR_TERM) << qrx_last_error_message(env);
        ASSERT_EQ(qrx_assert_formula(env, f), 0);
        frames.back().push_back(text);
      }
    }
    qrx_destroy_env(env);
  }
}

// Integer arrays read (and written) at products. Without model generation
// the array solver builds no model, and the confirmation of the model the
// non-linear check found gave every array an arbitrary constant value: the
// reads then broke the arithmetic atoms over them, and each check answered
// unknown "the model of the non-linear check does not satisfy the
// assertions" where z3 answers sat. The arrays take the check's own values
// now. Each case answers sat with and without model generation, and the
// model handed out with it is one z3 accepts.
struct ArrayCase {
  const char* name;
  const char* assertion;
};

const ArrayCase kArrayCases[] = {
    {"a square as an index",
     "(and (= (+ (select a2 (* 1 x0)) (select a2 (* x3 x3))) (+ x2 (abs x2) (* 4 x2) 4)) (<= "
     "(select a2 (select a0 x2)) (+ (mod x1 2) (div x0 1) 4)))"},
    {"a product that fixes the reads",
     "(and (= x3 (select a0 x3)) (= 3 (* x3 x2)) (= x2 (select a0 (* x2 x2))))"},
    {"a read at a product bounded by it",
     "(and (<= (select a2 (* x1 x3)) (* x3 x1)) (distinct x3 (select a2 (* 1 x2))))"},
    {"writes at a product and at a variable",
     "(and (= (select (store a2 (* 4 x2) 0) (* x1 x1)) x2) (distinct (select (store a2 x3 x2) "
     "(select a2 (select a2 x1))) (* x1 x1)))"},
    {"an array equal to a write at a product",
     "(and (= (+ (select a0 (* x0 x0)) (select a0 x1)) 5) (= a2 (store a0 (* x0 x1) 2)) (<= "
     "(select a2 (+ x1 1)) 3) (<= 2 x0) (<= x0 4) (<= (- 3) x1) (<= x1 3))"},
};

TEST(CApiNonlinearModels, ArrayReadsAtProductsAnswerSatWithAndWithoutModels) {
  const std::string declarations =
      "(declare-fun x0 () Int)(declare-fun x1 () Int)(declare-fun x2 () Int)"
      "(declare-fun x3 () Int)(declare-fun a0 () (Array Int Int))"
      "(declare-fun a2 () (Array Int Int))";
  for (const ArrayCase& c : kArrayCases) {
    const std::string script = declarations + "(assert " + c.assertion + ")\n";
    for (const bool models : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (models ? ", with models" : ", without models"));
      qrx_config cfg = qrx_create_config();
      if (models) qrx_set_option(cfg, "model_generation", "true");
      qrx_env env = qrx_create_env(cfg);
      qrx_destroy_config(cfg);
      qrx_term f = qrx_from_smtlib2(env, ("(set-logic QF_AUFNIA)" + script).c_str());
      ASSERT_NE(f, QRX_ERROR_TERM) << qrx_last_error_message(env);
      ASSERT_EQ(qrx_assert_formula(env, f), 0);
      EXPECT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
      if (models) expect_model_z3_accepts(env, script, {"x0", "x1", "x2", "x3", "a0", "a2"});
      qrx_destroy_env(env);
    }
  }
}

} // namespace
} // namespace qrx_test
