// Arrays with Boolean elements or indices (allowed by
// allow_bool_function_args) against z3: the equivalence of two Boolean
// elements in an array lemma is defined by clauses over its operands, a
// read of a Boolean element joins the class of its value, and the array
// solver compares Boolean elements by their values in the assignment. The
// random scripts over (Array Bool Bool), (Array Bool Int) and
// (Array Int Bool) give z3's answers in modes 0 and 2, every sat model
// satisfies the script in z3, and each check stays within a bound on the
// termination test's polls (a lemma handed out again and again fails
// rather than hangs).
#include "fuzz/bv_script_grammar.h"
#include "qrx/env/random_formulas.h"
#include "qrx/smtlib/capi_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fifty times what the most demanding of these checks polls.
constexpr long kPollLimit = 100000;

struct Polls {
  long count = 0;
};

int stop_after_limit(void* data) {
  return ++static_cast<Polls*>(data)->count > kPollLimit ? 1 : 0;
}

// The answer of qrx in the given array mode with Boolean arguments
// allowed: 1, 0, -1 (error, or the poll bound reached) or -2 (refused);
// *error gets the message of any other answer. For sat, *pins gets one
// assertion per declared constant fixing it to its model value.
// preprocessor is the CDCL engine's preprocessor mode.
int solve(const std::string& script, int mode, const std::vector<std::string>& constants,
          std::string* error, std::string* pins = nullptr, int preprocessor = 0) {
  qrx_config cfg = qrx_create_config();
  qrx_set_option(cfg, "model_generation", "true");
  qrx_set_option(cfg, "allow_bool_function_args", "true");
  qrx_set_option(cfg, "theory.arr.mode", std::to_string(mode).c_str());
  qrx_set_option(cfg, "dpll.preprocessor.mode", std::to_string(preprocessor).c_str());
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  Polls polls;
  qrx_set_termination_test(env, stop_after_limit, &polls);
  const qrx_term f = qrx_from_smtlib2(env, script.c_str());
  int r = -2;
  if (f != QRX_ERROR_TERM && qrx_assert_formula(env, f) == 0) r = qrx_solve(env);
  if (r < 0) *error = qrx_last_error_message(env);
  if (polls.count > kPollLimit) *error += " (poll bound reached)";
  if (r == 1 && pins != nullptr)
    for (const std::string& name : constants) {
      const qrx_term c = qrx_make_constant(env, qrx_find_decl(env, name.c_str()));
      const qrx_term v = qrx_get_model_value(env, c);
      const std::string text =
          v == QRX_ERROR_TERM ? "" : qrx_test::take(qrx_to_smtlib2_term(env, v));
      *pins +=
          "(assert (= " + name + " " +
          (text.empty() ? "<no value: " + std::string(qrx_last_error_message(env)) + ">" : text) +
          "))";
    }
  qrx_destroy_env(env);
  return r;
}

// Random scripts over three arrays of one sort, Boolean and integer
// constants, reads, writes, constant arrays, if-then-else over arrays, and
// Boolean connectives as indices and elements.
class Gen {
public:
  Gen(std::uint64_t seed, bool bool_index, bool bool_element)
      : c_(seed), bool_index_(bool_index), bool_element_(bool_element) {}

  std::string declarations() const {
    const std::string sort = array_sort();
    std::string d = "(set-logic QF_ALIA)";
    for (const char* a : {"a", "b", "c"})
      d += std::string("(declare-const ") + a + " " + sort + ")";
    for (const char* p : {"p", "q", "r"})
      d += std::string("(declare-const ") + p + " Bool)";
    for (const char* x : {"x", "y"})
      d += std::string("(declare-const ") + x + " Int)";
    return d;
  }
  static std::vector<std::string> constants() { return {"a", "b", "c", "p", "q", "r", "x", "y"}; }

  // A conjunction of clauses of one or two literals.
  std::string formula(int clauses) {
    std::string f = "(and";
    for (int k = 0; k < clauses; ++k) {
      const unsigned n = 1 + c_.next(2);
      f += " (or";
      for (unsigned l = 0; l < n; ++l)
        f += c_.next(3) == 0 ? " (not " + atom() + ")" : " " + atom();
      f += ")";
    }
    return f + ")";
  }

private:
  std::string array_sort() const {
    return std::string("(Array ") + (bool_index_ ? "Bool" : "Int") + " " +
           (bool_element_ ? "Bool" : "Int") + ")";
  }
  std::string pick(std::initializer_list<const char*> names) {
    return *(names.begin() + c_.next(static_cast<unsigned>(names.size())));
  }
  std::string boolean(int depth) {
    switch (depth <= 0 ? c_.next(3) : c_.next(9)) {
    case 0:
    case 1:
      return pick({"p", "q", "r"});
    case 2:
      return pick({"true", "false"});
    case 3:
      return "(not " + boolean(depth - 1) + ")";
    case 4:
    case 5: {
      const std::string op = pick({"and", "or", "=>"});
      return "(" + op + " " + boolean(depth - 1) + " " + boolean(depth - 1) + ")";
    }
    case 6:
      if (bool_element_) return "(select " + array(depth - 1) + " " + index(depth - 1) + ")";
      return "(<= " + integer(depth - 1) + " " + integer(depth - 1) + ")";
    case 7:
      return "(= " + integer(depth - 1) + " " + integer(depth - 1) + ")";
    default:
      return "(= " + boolean(depth - 1) + " " + boolean(depth - 1) + ")";
    }
  }
  std::string integer(int depth) {
    switch (depth <= 0 ? c_.next(2) : c_.next(5)) {
    case 0:
      return pick({"x", "y"});
    case 1:
      return pick({"0", "1", "2"});
    case 2:
      if (!bool_element_) return "(select " + array(depth - 1) + " " + index(depth - 1) + ")";
      return "(+ " + integer(depth - 1) + " 1)";
    case 3:
      return "(ite " + boolean(depth - 1) + " " + integer(depth - 1) + " " + integer(depth - 1) +
             ")";
    default:
      return "(+ " + integer(depth - 1) + " 1)";
    }
  }
  std::string index(int depth) { return bool_index_ ? boolean(depth) : integer(depth); }
  std::string element(int depth) { return bool_element_ ? boolean(depth) : integer(depth); }
  std::string array(int depth) {
    switch (depth <= 0 ? 0 : c_.next(6)) {
    case 0:
    case 1:
      return pick({"a", "b", "c"});
    case 2:
    case 3:
      return "(store " + array(depth - 1) + " " + index(depth - 1) + " " + element(depth - 1) + ")";
    case 4:
      return "((as const " + array_sort() + ") " + element(depth - 1) + ")";
    default:
      return "(ite " + boolean(depth - 1) + " " + array(depth - 1) + " " + array(depth - 1) + ")";
    }
  }
  std::string atom() {
    switch (c_.next(5)) {
    case 0:
    case 1:
      return "(= " + array(2) + " " + array(2) + ")";
    case 2:
      return "(= " + element(2) + " " + element(2) + ")";
    case 3:
      return bool_element_ ? "(select " + array(2) + " " + index(1) + ")" : boolean(1);
    default:
      return "(= (select " + array(2) + " " + index(1) + ") " + element(1) + ")";
    }
  }

  qrx_fuzz::SeededChoices c_;
  bool bool_index_;
  bool bool_element_;
};

const std::string kBoolBool = "(set-logic QF_AX)(declare-const c (Array Bool Bool))"
                              "(declare-const d (Array Bool Bool))(declare-const p Bool)"
                              "(declare-const q Bool)";
const std::string kIntBool = "(set-logic QF_ALIA)(declare-const c (Array Int Bool))"
                             "(declare-const d (Array Int Bool))(declare-const i Int)"
                             "(declare-const j Int)(declare-const p Bool)(declare-const q Bool)";
const std::string kBoolInt = "(set-logic QF_ALIA)(declare-const c (Array Bool Int))"
                             "(declare-const d (Array Bool Int))(declare-const p Bool)"
                             "(declare-const q Bool)";

TEST(ArrBoolElements, BooleanElementArraysAnsweringSatAreUnsat) {
  const struct {
    const std::string* declarations;
    const char* assertions;
    int answer;
  } cases[] = {
      // Extensionality: arrays that agree at true and at false are equal.
      {&kBoolBool,
       "(assert (= (select c true) (select d true)))(assert (= (select c false) (select d false)))"
       "(assert (not (= c d)))",
       0},
      {&kBoolBool, "(assert (= (select c true) (select d true)))(assert (not (= c d)))", 1},
      // A read at p is the read at true or at false.
      {&kBoolBool,
       "(assert (select c true))(assert (select c false))(assert (not (select c (and p q))))", 0},
      // Congruence: equal arrays read at equal indices have one value.
      {&kIntBool,
       "(assert (or (= c d) p))(assert (or (= c d) (not p)))(assert (or (= i j) p))"
       "(assert (or (= i j) (not p)))(assert (select c i))(assert (not (select d j)))",
       0},
      // A write of a connective is read back as its value.
      {&kIntBool, "(assert (not (= (select (store c i (and p q)) i) (and p q))))", 0},
      {&kIntBool, "(assert (= (select (store c i (and p q)) j) (or p q)))", 1},
      // Constant arrays of a Boolean constant and of a connective.
      {&kIntBool,
       "(assert (or (= c ((as const (Array Int Bool)) p)) (= c ((as const (Array Int Bool)) "
       "(and p q)))))(assert (not (= (select c i) p)))(assert (not (select c j)))",
       1},
      {&kIntBool,
       "(assert (= c ((as const (Array Int Bool)) (and p q))))(assert (select c i))"
       "(assert (not p))",
       0},
      // Boolean indices that are connectives.
      {&kBoolInt,
       "(assert (not (= (select c (and p q)) (select d (and p q)))))"
       "(assert (= (select c true) (select d true)))(assert (= (select c false) (select d false)))",
       0},
      {&kBoolInt, "(assert (distinct (select c p) (select c (not p)) (select c (or p q))))", 0},
  };
  for (const auto& c : cases) {
    const std::string script = *c.declarations + c.assertions;
    ASSERT_EQ(qrx_test::z3_answer(script + "(check-sat)"), c.answer) << c.assertions;
    for (int mode : {0, 2}) {
      std::string error;
      EXPECT_EQ(solve(script, mode, {}, &error), c.answer)
          << c.assertions << " in mode " << mode << "\n"
          << error;
    }
  }
  // Lemmas on demand refuse Boolean elements rather than answer wrongly.
  std::string error;
  EXPECT_EQ(solve(kIntBool + cases[3].assertions, 1, {}, &error), -1);
  EXPECT_NE(error.find("arrays of Boolean elements are not supported by lemmas on demand"),
            std::string::npos)
      << error;
  // Without the option such arrays stay refused.
  error.clear();
  EXPECT_EQ(qrx_test::solve_script(kBoolBool + "(assert (select c p))", {}, &error), -2);
  EXPECT_NE(error.find("Arrays with Bool as argument are not supported"), std::string::npos)
      << error;
}

// 50 random scripts of the family, each in modes 0 and 2: z3's answer,
// and every model satisfies the script in z3 (with the CDCL engine's
// preprocessor in the given mode).
void agree_with_z3(bool bool_index, bool bool_element, int clauses, int preprocessor = 0) {
  int sat = 0, unsat = 0;
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    Gen gen(seed, bool_index, bool_element);
    const std::string script =
        gen.declarations() + "(assert " + gen.formula(clauses + static_cast<int>(seed % 4)) + ")";
    std::string error;
    const int want = qrx_test::z3_answer(script + "(check-sat)", 20000, &error);
    ASSERT_NE(want, -1) << error << "\n" << script;
    (want == 1 ? sat : unsat) += 1;
    for (int mode : {0, 2}) {
      std::string pins;
      const int got = solve(script, mode, Gen::constants(), &error, &pins, preprocessor);
      ASSERT_EQ(got, want) << "seed " << seed << " mode " << mode << " preprocessor "
                           << preprocessor << ": " << error << "\n"
                           << script;
      if (got != 1) continue;
      EXPECT_EQ(qrx_test::z3_answer(script + pins + "(check-sat)", 20000, &error), 1)
          << "seed " << seed << " mode " << mode << ": the model fails\n"
          << script << "\n"
          << pins;
    }
  }
  EXPECT_GT(sat, 8);
  EXPECT_GT(unsat, 8);
}

TEST(ArrBoolElements, RandomScriptsOverBoolToBoolAgreeWithZ3) {
  agree_with_z3(true, true, 7);
}
TEST(ArrBoolElements, RandomScriptsOverBoolToIntAgreeWithZ3) {
  agree_with_z3(true, false, 4);
}
TEST(ArrBoolElements, RandomScriptsOverIntToBoolAgreeWithZ3) {
  agree_with_z3(false, true, 9);
}
// The array solver reads Boolean elements by their values: the engine's
// preprocessor restores the eliminated variables that its lemmas mention.
TEST(ArrBoolElements, RandomScriptsUnderThePreprocessorAgreeWithZ3) {
  for (int preprocessor : {1, 2})
    agree_with_z3(false, true, 9, preprocessor);
}

} // namespace
