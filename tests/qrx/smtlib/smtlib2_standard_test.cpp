// Standard SMT-LIB 2.6 the reader once misread or refused: let binding in
// parallel and shadowing, commands that change nothing, the empty symbol, a
// script's own pi, and the floating-point names without a meaning here.
// Answers are compared with z3.
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"
#include "qrx/smtlib/capi_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Env = qrx_test::CApiEnv;

// The solver's answer on a script (1 sat, 0 unsat, -1 unknown), or the
// reader's error as -2 with its text in *error.
int answer(const std::string& script, std::string* error = nullptr) {
  Env e(true);
  qrx_term t = qrx_from_smtlib2(e.env, script.c_str());
  if (t == nullptr) {
    if (error != nullptr) *error = qrx_last_error_message(e.env);
    return -2;
  }
  if (qrx_assert_formula(e.env, t) != 0) return -2;
  return qrx_solve(e.env);
}

// The script read in a fresh environment and printed back (with
// definitions, which quantified formulas need).
std::string printed(const std::string& script) {
  Env e;
  qrx_term t = qrx_from_smtlib2(e.env, script.c_str());
  if (t == nullptr) return std::string("error: ") + qrx_last_error_message(e.env);
  return qrx_test::take(qrx_to_smtlib2_ext(e.env, t, nullptr, 1));
}

TEST(SmtLib2Standard, LetBindsInParallelAndShadowsDeclaredNames) {
  const struct {
    const char* script;
    int want;
  } cases[] = {
      // Every bound term is read outside the let.
      {"(set-logic QF_LIA) (assert (let ((x 1)) (let ((x 2) (y x)) (= y 1))))", 1},
      {"(set-logic QF_LIA) (assert (let ((x 1)) (let ((x 2) (y x)) (= y 2))))", 0},
      {"(set-logic QF_LIA) (declare-const a Int) (declare-const b Int) (assert (= a 1))"
       "(assert (= b 2)) (assert (let ((a b) (b a)) (and (= a 2) (= b 1))))",
       1},
      {"(set-logic QF_LIA) (declare-const a Int) (declare-const b Int) (assert (= a 1))"
       "(assert (= b 2)) (assert (let ((a b) (b a)) (not (and (= a 2) (= b 1)))))",
       0},
      // A let shadows a declared constant, a definition and a parameter.
      {"(set-logic QF_LIA) (declare-const x Int) (assert (not (let ((x 2) (y x)) (= y x))))", 1},
      {"(set-logic QF_LIA) (declare-const x Int) (assert (= x 3))"
       "(assert (let ((x 2) (y x)) (not (= y 3))))",
       0},
      {"(set-logic QF_LIA) (define-fun d () Int 4) (assert (let ((d 5) (e d)) (not (= e 4))))", 0},
      {"(set-logic QF_LIA) (define-fun d () Int 4) (assert (let ((d 5)) (= d 4)))", 0},
      {"(set-logic QF_LIA) (define-fun f ((x Int)) Int (let ((x (+ x 1)) (y x)) (- x y)))"
       "(assert (not (= (f 7) 1)))",
       0},
      {"(set-logic QF_UF) (declare-const p Bool) (assert (let ((p (not p)) (q p)) (and p q)))", 0},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(answer(c.script, &error), c.want) << c.script << "\n" << error;
    EXPECT_EQ(qrx_test::z3_answer(std::string(c.script) + "(check-sat)\n"), c.want) << c.script;
  }
  // One name twice in one let stays refused.
  std::string error;
  EXPECT_EQ(answer("(assert (let ((x true) (x false)) x))", &error), -2);
  EXPECT_EQ(error, "symbol `x' already defined (line: 1)");
}

// A quantified variable inside a let (or a definition) of its name is the
// variable: the script reads as the one without the let.
TEST(SmtLib2Standard, QuantifiedVariableShadowsLetAndDefinition) {
  // The same terms made in the same order print alike.
  const std::string plain =
      printed("(define-fun one () Int 1) (assert (forall ((x Int)) (> x 0)))");
  EXPECT_EQ(printed("(assert (let ((x 1)) (forall ((x Int)) (> x 0))))"), plain);
  EXPECT_EQ(printed("(define-fun x () Int 1) (assert (forall ((x Int)) (> x 0)))"), plain);
  EXPECT_NE(plain.find("forall"), std::string::npos) << plain;
}

TEST(SmtLib2Standard, ScriptsOnceRefusedAreRead) {
  const struct {
    const char* script;
    int want;
  } cases[] = {
      {"(set-logic QF_LIA) (get-option :produce-models) (echo \"text\") (declare-const x Int)"
       "(assert (> x 2)) (echo \"a \"\"quoted\"\" word\")",
       1},
      // The empty quoted symbol is a name.
      {"(set-logic QF_LIA) (declare-const || Int) (assert (> || 2)) (assert (< || 4))", 1},
      {"(set-logic QF_LIA) (declare-const || Int) (assert (> || 2)) (assert (< || 3))", 0},
      // A script's own pi shadows the predefined constant.
      {"(set-logic QF_LRA) (declare-fun pi () Real) (assert (= pi 3.0))", 1},
      {"(set-logic QF_LRA) (declare-const pi Real) (assert (= pi 3.0)) (assert (> pi 3.0))", 0},
      {"(set-logic QF_LRA) (define-fun pi () Real 3.0) (assert (not (= pi 3.0)))", 0},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(answer(c.script, &error), c.want) << c.script << "\n" << error;
    EXPECT_EQ(qrx_test::z3_answer(std::string(c.script) + "(check-sat)\n"), c.want) << c.script;
  }
  // The empty symbol prints as itself and reads back to the same formula.
  Env e;
  qrx_term t = qrx_from_smtlib2(e.env, "(declare-const || Int) (assert (> || 2))");
  ASSERT_NE(t, nullptr) << qrx_last_error_message(e.env);
  const std::string text = qrx_test::take(qrx_to_smtlib2(e.env, t));
  EXPECT_NE(text.find("(declare-fun || () Int)"), std::string::npos) << text;
  EXPECT_EQ(qrx_from_smtlib2(e.env, text.c_str()), t) << qrx_last_error_message(e.env);
  EXPECT_EQ(qrx_test::z3_answer(text + "(check-sat)\n"), 1) << text;
  // Without a declaration of its own, pi is the predefined constant; once
  // declared, later reads over the same declarations see the script's pi.
  EXPECT_EQ(printed("(assert (> pi 3.0))").find("declare-fun"), std::string::npos);
  Env later;
  ASSERT_NE(qrx_from_smtlib2(later.env, "(declare-fun pi () Real)"), nullptr);
  qrx_term pi = qrx_from_string(later.env, "pi");
  ASSERT_NE(pi, nullptr) << qrx_last_error_message(later.env);
  EXPECT_EQ(qrx_test::take(qrx_to_smtlib2_term(later.env, pi)), "pi");
  EXPECT_EQ(qrx_from_smtlib2(later.env, "(assert (= pi 3.0))"),
            qrx_from_string(later.env, "(= pi 3.0)"));
  qrx_term three = qrx_from_string(later.env, "(= pi 3.0)");
  ASSERT_EQ(qrx_assert_formula(later.env, three), 0);
  EXPECT_EQ(qrx_solve(later.env), 1);
}

TEST(SmtLib2Standard, FloatingPointNamesWithoutMeaningAreUnsupported) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"(declare-const x Float32) (assert (fp.eq x (fp.add RNA x x)))",
       "unsupported: RNA (line: 1)"},
      {"(declare-const x Float32)\n(assert (fp.eq x (fp.add roundNearestTiesToAway x x)))",
       "unsupported: roundNearestTiesToAway (line: 2)"},
      {"(declare-const x Float32) (assert (fp.eq x (fp.rem x x)))",
       "unsupported: fp.rem (line: 1)"},
      {"(declare-const x Float32) (assert (fp.eq x (fp.fma RNE x x x)))",
       "unsupported: fp.fma (line: 1)"},
      {"(declare-const x Float32) (assert (= 1.0 (fp.to_real x)))",
       "unsupported: fp.to_real (line: 1)"},
      {"(declare-const x Float32) (assert (fp.eq x (fp.frob x x)))",
       "unknown symbol: fp.frob (line: 1)"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(answer(c.script, &error), -2) << c.script;
    EXPECT_EQ(error, c.message) << c.script;
  }
  // A let or a declaration of such a name is the script's own.
  EXPECT_EQ(answer("(declare-const x Float32) (assert (let ((RNA RNE)) (fp.eq x (fp.add RNA x "
                   "x))))"),
            1);
}

} // namespace
