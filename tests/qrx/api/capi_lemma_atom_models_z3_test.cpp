// Models after a check whose lemmas made atoms that a later assertion or
// assumption uses, judged by z3. The split of the disequality x2 != x0
// makes the atoms x0 <= x2 and x2 <= x0 with no scan for interface terms;
// a later input atom x2 < x0 is one of them, and its constants once had
// no solver's value in the model (the model then broke x2 < x0).
#include "qrx/api/quorix.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <string>

namespace {

// z3's answer on the script: 1 sat, 0 unsat, -1 otherwise.
int z3_check(const std::string& script) {
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  const std::string out = Z3_eval_smtlib2_string(ctx, (script + "(check-sat)\n").c_str());
  Z3_del_context(ctx);
  return out == "unsat\n" ? 0 : out == "sat\n" ? 1 : -1;
}

struct Case {
  const char* cores; // unsat_core_generation
  bool assume;       // the later atom assumed rather than asserted
};

TEST(CApiLemmaAtomModels, AnInputAtomALemmaMadeGetsItsValuesZ3) {
  const Case cases[] = {{"1", false}, {"0", false}, {"1", true}, {"0", true}};
  const char* const names[] = {"x0", "x2"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("cores ") + c.cores + (c.assume ? " assumed" : " asserted"));
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "model_generation", "true");
    qrx_set_option(cfg, "unsat_core_generation", c.cores);
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    ASSERT_NE(env, nullptr);
    std::string script;
    for (const char* n : {"x0", "x2"}) {
      qrx_make_constant(env, qrx_declare_function(env, n, qrx_get_rational_type(env)));
      script += std::string("(declare-fun ") + n + " () Real)\n";
    }
    qrx_make_constant(env, qrx_declare_function(env, "b2", qrx_get_bool_type(env)));
    script += "(declare-fun b2 () Bool)\n(assert (= b2 (= x2 x0)))\n(assert (< x2 x0))\n";
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, "(= b2 (= x2 x0))")), 0);
    ASSERT_EQ(qrx_solve(env), QRX_SAT);
    qrx_term later = qrx_from_string(env, "(< x2 x0)");
    if (c.assume) {
      ASSERT_EQ(qrx_solve_with_assumptions(env, &later, 1), QRX_SAT);
    } else {
      ASSERT_EQ(qrx_assert_formula(env, later), 0);
      ASSERT_EQ(qrx_solve(env), QRX_SAT);
    }
    for (const char* n : names) {
      qrx_term v = qrx_get_model_value(env, qrx_from_string(env, n));
      ASSERT_NE(v, nullptr);
      char* printed = qrx_to_smtlib2_term(env, v);
      script += std::string("(assert (= ") + n + " " + printed + "))\n";
      qrx_free(printed);
    }
    EXPECT_EQ(z3_check(script), 1) << script;
    qrx_destroy_env(env);
  }
}

} // namespace
