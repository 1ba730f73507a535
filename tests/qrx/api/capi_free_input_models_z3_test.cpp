// Models after free-input propagation replaced a term over a constant in
// one check and a later assertion brought the constant back inside an
// equation that top-level propagation eliminates, judged by z3. The
// constant occurs only in the eliminated term's definition, which the
// model evaluates before it replays the older proxy: the proxy's
// definition must come back, or the model gives the constant a value of
// its own and then cannot make the proxy's term take the proxy's value
// ("term is not free, cannot compute model!"). The constant may also come
// back only through an earlier elimination substituted into the later
// assertion.
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CApiFreeInputModels, AConstantBackInAnEliminatedDefinitionGetsItsValueZ3) {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.later + " cores " + c.cores);
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    qrx_set_option(cfg, "preprocessor.free_input_propagation", "true");
    qrx_set_option(cfg, "unsat_core_generation", c.cores);
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    ASSERT_NE(env, nullptr);
    std::string script;
    const char* const names[] = {"x", "y", "b0", "b1", "b2"};
    for (const char* n : names) {
      const bool real = n[0] != 'b';
      qrx_make_constant(
          env,
          qrx_declare_function(env, n, real ? qrx_get_rational_type(env) : qrx_get_bool_type(env)));
      script += std::string("(declare-fun ") + n + (real ? " () Real)\n" : " () Bool)\n");
    }
    // Each check preprocesses the assertions made since the last one.
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, c.first)), 0);
    ASSERT_EQ(qrx_solve(env), QRX_SAT);
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, c.later)), 0);
    ASSERT_EQ(qrx_solve(env), QRX_SAT);
    script += std::string("(assert ") + c.first + ")\n(assert " + c.later + ")\n";
    for (const char* n : names) {
      qrx_term v = qrx_get_model_value(env, qrx_from_string(env, n));
      ASSERT_NE(v, nullptr) << n << ": " << qrx_last_error_message(env);
      char* printed = qrx_to_smtlib2_term(env, v);
      script += std::string("(assert (= ") + n + " " + printed + "))\n";
      qrx_free(printed);
    }
    EXPECT_EQ(qrx_test::z3_answer(script + "(check-sat)\n"), 1) << script;
    qrx_destroy_env(env);
  }
}

} // namespace
