// Models of constants that top-level propagation eliminated, judged by z3:
// the model evaluates the definition of such a constant, which no later
// pass of the preprocessing saw, before it replays the older steps.
//  - Free-input propagation replaced a term over a constant in one check,
//    and a later assertion brought the constant back inside an eliminated
//    equation (directly, or through an earlier elimination substituted into
//    it): the proxy's definition must come back, or the model gives the
//    constant a value of its own and then cannot make the proxy's term take
//    the proxy's value ("term is not free, cannot compute model!").
//  - An assumed constant that top-level propagation eliminated gets its
//    definition back, which names constants free-input propagation took for
//    free inputs in the formula it was substituted into: their proxies'
//    definitions must come back with it, or the model cannot give the
//    proxies' terms their values ("term is not free, cannot compute model!").
//  - An assumption inside a shallow backtrack point defines its atom and
//    the encoding of an integer division under it: the definitions outlive
//    the point's pop, or the model after it takes the division's value from
//    the search, which nothing constrains any more.
//  - A definition divides by zero where the configuration makes that a
//    function of the dividend: the division gets a value like an
//    uninterpreted function's application, or the definition, not a value,
//    took the default false whatever its arguments' values.
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Declared {
  const char* name;
  const char* sort; // Int, Real, Bool or (_ BitVec 8)
};

qrx_env make_env(const std::vector<std::pair<const char*, const char*>>& options,
                 const std::vector<Declared>& names, std::string& script) {
  qrx_config cfg = qrx_create_config();
  qrx_set_option(cfg, "model_generation", "true");
  for (const auto& [option, value] : options)
    qrx_set_option(cfg, option, value);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  if (env == nullptr) return nullptr;
  for (const Declared& d : names) {
    const std::string sort = d.sort;
    const qrx_type t = sort == "Bool"   ? qrx_get_bool_type(env)
                       : sort == "Real" ? qrx_get_rational_type(env)
                       : sort == "Int"  ? qrx_get_integer_type(env)
                                        : qrx_get_bv_type(env, 8);
    qrx_make_constant(env, qrx_declare_function(env, d.name, t));
    script += std::string("(declare-fun ") + d.name + " () " + d.sort + ")\n";
  }
  return env;
}

// z3 accepts the model (the script with its values is satisfiable); z3
// giving up (unknown, its time limit) is no judgement, a refused script is
// a failure.
void expect_z3_accepts(const std::string& script) {
  std::string error;
  const int z = qrx_test::z3_answer(script + "(check-sat)\n", 20000, &error);
  if (z == -1 && error.find("error") == std::string::npos) return;
  EXPECT_EQ(z, 1) << script << error;
}

// The model's values of the terms, as assertions of z3's script.
std::string values(qrx_env env, const std::vector<std::string>& terms) {
  std::string out;
  for (const std::string& t : terms) {
    qrx_term v = qrx_get_model_value(env, qrx_from_string(env, t.c_str()));
    EXPECT_NE(v, nullptr) << t << ": " << qrx_last_error_message(env);
    if (v == nullptr) return out;
    char* printed = qrx_to_smtlib2_term(env, v);
    out += "(assert (= " + t + " " + printed + "))\n";
    qrx_free(printed);
  }
  return out;
}

TEST(CApiDefinitionModels, AConstantBackInAnEliminatedDefinitionGetsItsValueZ3) {
  struct Case {
    const char* first; // frees (not b2)
    const char* later; // eliminated by top-level propagation, over b2
    const char* cores; // unsat_core_generation
  };
  const char* const frees = "(or (not b2) (<= x 1.5))";
  // The last: b2 is back only through the definition of b1, which the
  // first check eliminated, substituted into the later one.
  const Case cases[] = {
      {frees, "(= b1 b2)", "0"},
      {frees, "(= b1 (and b2 (< x y)))", "0"},
      {frees, "(= b1 b2)", "1"},
      {"(and (= b1 (and b2 (< x y))) (or (not b2) (<= x 1.5)))", "(= b0 (not b1))", "0"}};
  const std::vector<Declared> names = {
      {"x", "Real"}, {"y", "Real"}, {"b0", "Bool"}, {"b1", "Bool"}, {"b2", "Bool"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.later + " cores " + c.cores);
    std::string script;
    qrx_env env = make_env(
        {{"preprocessor.free_input_propagation", "true"}, {"unsat_core_generation", c.cores}},
        names, script);
    ASSERT_NE(env, nullptr);
    // Each check preprocesses the assertions made since the last one.
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, c.first)), 0);
    ASSERT_EQ(qrx_solve(env), QRX_SAT);
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, c.later)), 0);
    ASSERT_EQ(qrx_solve(env), QRX_SAT);
    script += std::string("(assert ") + c.first + ")\n(assert " + c.later + ")\n";
    script += values(env, {"x", "y", "b0", "b1", "b2"});
    expect_z3_accepts(script);
    qrx_destroy_env(env);
  }
}

TEST(CApiDefinitionModels, ADivisionByZeroInAnEliminatedDefinitionGetsAValueZ3) {
  struct Case {
    const char* option; // the division-by-zero mode that makes it a function
    const char* sort;
    const char* formula; // b0 := an atom over a division by zero
    const char* z3;      // the formula with the division as z3's function
    std::vector<std::string> terms;
  };
  // The quotient of a value below 256 by x0 + 7 is below 37, and the
  // quotient by 2 of a real below x1 + 1 is below it by more than 1/2 once
  // that real is above -1.
  const Case cases[] = {{"theory.bv.div_by_zero_mode",
                         "(_ BitVec 8)",
                         "(= b0 (bvult (bvudiv (bvurem x1 #x00) (bvadd x0 #x07)) #x25))",
                         "(= b0 (bvult (bvudiv (urem0 x1) (bvadd x0 #x07)) #x25))",
                         {"x0", "x1", "b0", "(bvurem x1 #x00)"}},
                        {"theory.na.div_by_zero_mode",
                         "Real",
                         "(= b0 (< (/ (/ x1 0.0) 2.0) (+ (/ x1 0.0) 0.5)))",
                         "(= b0 (< (/ (qdiv0 x1) 2.0) (+ (qdiv0 x1) 0.5)))",
                         {"x0", "x1", "b0", "(/ x1 0.0)"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    std::string script;
    qrx_env env =
        make_env({{c.option, "1"}}, {{"x0", c.sort}, {"x1", c.sort}, {"b0", "Bool"}}, script);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, c.formula)), 0);
    ASSERT_EQ(qrx_solve(env), QRX_SAT);
    std::string model = values(env, c.terms);
    // z3 reads the division by zero as the function of the dividend.
    for (const std::string& f : {std::string("(bvurem x1 #x00)"), std::string("(/ x1 0.0)")})
      for (std::size_t at = model.find(f); at != std::string::npos; at = model.find(f))
        model.replace(at, f.size(), f[1] == '/' ? "(qdiv0 x1)" : "(urem0 x1)");
    script += "(declare-fun urem0 ((_ BitVec 8)) (_ BitVec 8))\n"
              "(declare-fun qdiv0 (Real) Real)\n(assert " +
              std::string(c.z3) + ")\n" + model;
    expect_z3_accepts(script);
    qrx_destroy_env(env);
  }
}

TEST(CApiDefinitionModels, AnAssumedEliminatedConstantBringsBackItsFreeInputsZ3) {
  // b1 := its atom; the atom, substituted into the second formula, is over
  // x3, which occurs nowhere else: the term over it is a free input there.
  const std::pair<const char*, const char*> cases[] = {
      {"(= (bvult #x00 (bvadd x1 x3)) b1)", "(or b0 b1)"},
      {"(= (bvslt (bvnot #x01) (bvor (bvurem #x07 #x80) (bvsub x1 x3))) b1)",
       "(or (and b0 (bvsle (bvneg #x80) (bvurem x2 x2))) (= b1 (bvule (bvnot x2) x1)))"}};
  for (const auto& [defining, using_it] : cases) {
    SCOPED_TRACE(defining);
    std::string script;
    qrx_env env = make_env({{"preprocessor.free_input_propagation", "true"}},
                           {{"x1", "(_ BitVec 8)"},
                            {"x2", "(_ BitVec 8)"},
                            {"x3", "(_ BitVec 8)"},
                            {"b0", "Bool"},
                            {"b1", "Bool"}},
                           script);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, defining)), 0);
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, using_it)), 0);
    qrx_term b1 = qrx_from_string(env, "b1");
    ASSERT_EQ(qrx_solve_with_assumptions(env, &b1, 1), QRX_SAT);
    script += std::string("(assert ") + defining + ")\n(assert " + using_it + ")\n(assert b1)\n";
    script += values(env, {"x1", "x2", "x3", "b0", "b1"});
    expect_z3_accepts(script);
    qrx_destroy_env(env);
  }
}

TEST(CApiDefinitionModels, AnAssumedDivisionKeepsItsDefinitionAfterAPopZ3) {
  struct Case {
    const char* assumptions; // given inside the point; the first check's answer
    qrx_result answer;
  };
  // Each pushes the division away from its value at x0 = 0; the second is
  // refuted by its false assumption before any search.
  const Case cases[] = {{"(< (div x0 3) (- 1))", QRX_SAT},
                        {"(= 0 2) (not (<= x0 (div x0 3)))", QRX_UNSAT},
                        {"(= (mod x0 3) 2)", QRX_SAT}};
  for (const char* shallow : {"false", "true"})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.assumptions) + " shallow " + shallow);
      std::string script;
      qrx_env env =
          make_env({{"debug.term_simplifications", "false"}, {"shallow_incrementality", shallow}},
                   {{"x0", "Int"}}, script);
      ASSERT_NE(env, nullptr);
      std::vector<qrx_term> assumed;
      std::string text = c.assumptions;
      for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        for (int depth = 0; end < text.size(); ++end) {
          depth += text[end] == '(' ? 1 : text[end] == ')' ? -1 : 0;
          if (depth == 0) break;
        }
        assumed.push_back(qrx_from_string(env, text.substr(at, end + 1 - at).c_str()));
        at = end + 2;
      }
      ASSERT_EQ(qrx_push_backtrack_point(env), 0);
      EXPECT_EQ(qrx_solve_with_assumptions(env, assumed.data(), assumed.size()), c.answer);
      ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
      ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, "(= x0 0)")), 0);
      ASSERT_EQ(qrx_solve(env), QRX_SAT);
      script += "(assert (= x0 0))\n" + values(env, {"x0", "(div x0 3)", "(mod x0 3)"});
      expect_z3_accepts(script);
      qrx_destroy_env(env);
    }
}

} // namespace
