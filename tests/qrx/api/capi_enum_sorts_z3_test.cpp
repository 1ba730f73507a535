// Enumerated sorts have exactly their values, however they are declared
// (qrx_get_enum_type, declare-enum-sort, declare-datatypes in the current
// and in the old form): constants distinct from every value, more pairwise
// distinct constants than values, and the same through functions, arrays
// and arithmetic are unsatisfiable; every answer agrees with z3 and every
// model of a satisfiable problem is checked by it.
#include "qrx/api/capi_sessions.h"
#include "qrx/api/quorix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sort color = {red, green, blue} in each way a script declares it;
// the first is the form z3 is given.
const char* const kDeclarations[] = {
    "(declare-datatypes ((color 0)) (((red) (green) (blue))))\n",
    "(declare-datatypes () ((color red green blue)))\n",
    "(declare-enum-sort color (red green blue))\n",
};

const char* const kConstants = "(declare-fun c () color) (declare-fun d () color)\n"
                               "(declare-fun e () color) (declare-fun k () color)\n"
                               "(declare-fun f (color) Int) (declare-fun x () Int)\n"
                               "(declare-fun a () (Array color Int))\n"
                               "(declare-fun b () (Array color Int))\n";

std::string take(char* text) {
  std::string s = text == nullptr ? "(null)" : text;
  qrx_free(text);
  return s;
}

// The model values of the constants c, d, e, k as assertions.
std::string model_values(qrx_env env) {
  std::string values;
  for (const char* name : {"c", "d", "e", "k"}) {
    const qrx_term v = qrx_get_model_value(env, qrx_from_string(env, name));
    EXPECT_NE(v, nullptr) << name << ": " << qrx_last_error_message(env);
    if (v == nullptr) continue;
    values += std::string("(assert (= ") + name + " " + take(qrx_to_smtlib2_term(env, v)) + "))\n";
  }
  return values;
}

TEST(CApiEnumSorts, ScriptsAgreeWithZ3InEveryDeclarationForm) {
  const struct {
    const char* body;
    int expected;
  } cases[] = {
      {"(assert (distinct c red)) (assert (distinct c green)) (assert (distinct c blue))", 0},
      {"(assert (not (or (= c red) (= c green) (= c blue))))", 0},
      {"(assert (= red green))", 0},
      {"(assert (distinct c d e k))", 0},
      {"(assert (distinct c d)) (assert (distinct c red))", 1},
      {"(assert (distinct c d e)) (assert (distinct c red)) (assert (distinct d green))"
       " (assert (distinct e blue))",
       1},
      // Through a function: values of f at four distinct colours, or c
      // forced to red with f telling it apart.
      {"(assert (> (f c) (f d))) (assert (> (f d) (f e))) (assert (> (f e) (f k)))", 0},
      {"(assert (distinct c green blue)) (assert (> (f c) (f red)))", 0},
      {"(assert (distinct (f red) (f green) (f blue))) (assert (distinct (f c) (f red)))"
       " (assert (distinct (f c) (f green))) (assert (distinct (f c) (f blue)))",
       0},
      {"(assert (distinct c d e)) (assert (= (+ (f c) (f d) (f e)) 7))"
       " (assert (= (f red) 1)) (assert (= (f green) 2))",
       1},
      // Through an array indexed by the sort, and arithmetic over a case
      // split that lists every value.
      {"(assert (= a (store (store (store b red 1) green 1) blue 1)))"
       " (assert (not (= (select a c) 1)))",
       0},
      {"(assert (= x (ite (= c red) 1 (ite (= c green) 2 (ite (= c blue) 3 4))))) (assert (> x 3))",
       0},
      {"(assert (or (= c d) (= d e))) (assert (distinct c e)) (assert (distinct c red))"
       " (assert (distinct e red))",
       1},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.body);
    const std::string script = std::string(kConstants) + t.body + "\n";
    ASSERT_EQ(qrx_sessions::z3_answer(kDeclarations[0] + script), t.expected);
    for (const char* declaration : kDeclarations) {
      SCOPED_TRACE(declaration);
      qrx_config cfg = qrx_create_config();
      qrx_set_option(cfg, "model_generation", "true");
      qrx_env env = qrx_create_env(cfg);
      qrx_destroy_config(cfg);
      const qrx_term f = qrx_from_smtlib2(env, (declaration + script).c_str());
      ASSERT_NE(f, nullptr) << qrx_last_error_message(env);
      ASSERT_EQ(qrx_assert_formula(env, f), 0);
      EXPECT_EQ(qrx_solve(env), t.expected) << qrx_last_error_message(env);
      if (t.expected == 1) {
        const std::string values = model_values(env);
        EXPECT_EQ(qrx_sessions::z3_answer(kDeclarations[0] + script + values), 1) << values;
      }
      qrx_destroy_env(env);
    }
  }
}

// The C interface's sorts, across checks, backtrack points and a reset of
// the environment: each check of the constants distinct from every value
// is unsat, and with the point popped the constant has one of the values.
TEST(CApiEnumSorts, CInterfaceSortsStayClosedAcrossChecks) {
  qrx_config cfg = qrx_create_config();
  qrx_set_option(cfg, "model_generation", "true");
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  const char* names[] = {"red", "green", "blue"};
  const qrx_type color = qrx_get_enum_type(env, "color", 3, names);
  ASSERT_NE(color, nullptr) << qrx_last_error_message(env);
  std::vector<qrx_term> values;
  for (const char* n : names)
    values.push_back(qrx_make_constant(env, qrx_find_decl(env, n)));
  auto constant = [&](const char* name) {
    return qrx_make_constant(env, qrx_declare_function(env, name, color));
  };
  auto distinct_from_values = [&](qrx_term t) {
    qrx_term f = qrx_make_true(env);
    for (qrx_term v : values)
      f = qrx_make_and(env, f, qrx_make_not(env, qrx_make_equal(env, t, v)));
    return f;
  };
  const qrx_term c = constant("c");
  ASSERT_EQ(qrx_assert_formula(env, qrx_make_not(env, qrx_make_equal(env, c, values[0]))), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(qrx_push_backtrack_point(env), 0);
    ASSERT_EQ(qrx_assert_formula(env, distinct_from_values(c)), 0);
    EXPECT_EQ(qrx_solve(env), 0);
    ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
    ASSERT_EQ(qrx_solve(env), 1);
    const qrx_term v = qrx_get_model_value(env, c);
    ASSERT_NE(v, nullptr) << qrx_last_error_message(env);
    EXPECT_TRUE(qrx_term_id(v) == qrx_term_id(values[1]) ||
                qrx_term_id(v) == qrx_term_id(values[2]))
        << take(qrx_to_smtlib2_term(env, v));
  }
  // Four pairwise distinct constants of the sort, after a reset.
  ASSERT_EQ(qrx_reset_env(env), 0);
  std::vector<qrx_term> k;
  for (const char* n : {"k0", "k1", "k2", "k3"})
    k.push_back(constant(n));
  qrx_term f = qrx_make_true(env);
  for (std::size_t i = 0; i < k.size(); ++i)
    for (std::size_t j = i + 1; j < k.size(); ++j)
      f = qrx_make_and(env, f, qrx_make_not(env, qrx_make_equal(env, k[i], k[j])));
  ASSERT_EQ(qrx_assert_formula(env, f), 0);
  EXPECT_EQ(qrx_solve(env), 0);
  qrx_destroy_env(env);
}

// A sort past the size whose terms get value lemmas: the checker's clause
// over pairs of classes closes it, and a constant keeps a value the
// assertions leave it.
TEST(CApiEnumSorts, LargeSortsAreClosedToo) {
  std::string declaration = "(declare-enum-sort big (";
  std::string distinct = "(assert (distinct c";
  for (int i = 0; i < 300; ++i) {
    declaration += " v" + std::to_string(i);
    if (i != 7) distinct += " v" + std::to_string(i);
  }
  declaration += "))\n(declare-fun c () big)\n";
  distinct += "))\n";
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "distinct from every value" : "one value left");
    const std::string script = declaration + distinct + (all ? "(assert (distinct c v7))\n" : "");
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    const qrx_term f = qrx_from_smtlib2(env, script.c_str());
    ASSERT_NE(f, nullptr) << qrx_last_error_message(env);
    ASSERT_EQ(qrx_assert_formula(env, f), 0);
    ASSERT_EQ(qrx_solve(env), all ? 0 : 1) << qrx_last_error_message(env);
    if (!all) {
      const qrx_term v = qrx_get_model_value(env, qrx_from_string(env, "c"));
      ASSERT_NE(v, nullptr) << qrx_last_error_message(env);
      EXPECT_EQ(qrx_term_id(v), qrx_term_id(qrx_from_string(env, "v7")));
    }
    qrx_destroy_env(env);
  }
}

} // namespace
