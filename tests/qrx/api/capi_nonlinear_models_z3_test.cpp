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

} // namespace
} // namespace qrx_test
