// Interpolants over atoms that no interpolation group holds, judged by z3.
// Without term simplification the product (* (* (- 1) 2) t) of a division
// stays a product; the arithmetic names the value of (* (- 1) 2) in a lemma
// of its own, an atom no group holds, and a non-linear lemma uses it. The
// refutation resolves on that atom: the resolution must colour it as the
// lemmas' interpolants do (by its symbols, B here), else the A-side lemma
// is joined as if on B's side and the interpolant of A came out true
// although B alone is satisfiable.
#include "qrx/api/capi_sessions.h"
#include "qrx/api/quorix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string asserted(const std::vector<const char*>& formulas) {
  std::string s;
  for (const char* f : formulas)
    s += std::string("(assert ") + f + ")\n";
  return s;
}

TEST(CApiInterpolantColours, AnAtomNoGroupHoldsIsColouredAsTheLemmasTakeItZ3) {
  const std::vector<const char*> a = {
      "(< x1 (ite (>= (* 0 2) (- (- 1) 0)) 2 x2))",
      "(= (=> (<= (+ x3 x1) (* (- 1) x3)) (<= x3 (- x2 x3))) "
      "(= (< x3 x2) (>= (+ x0 (- 3)) (* 3 x2))))",
      "(and (=> (<= x3 x2) (>= 0 x1)) (and (< x3 (mod x2 2)) (>= 0 (+ (- 2) x3))))",
      "(= (not (<= (+ x3 x0) (mod x1 3))) (and b0 (<= x0 (abs x0))))", "(>= x1 (div (+ 0 0) 2))"};
  const std::vector<const char*> b = {"(not (>= 1 (ite (< (div x3 3) (mod (- 3) 2)) x1 x2)))"};
  std::string decls;
  for (const char* n : {"x0", "x1", "x2", "x3"})
    decls += std::string("(declare-fun ") + n + " () Int)\n";
  decls += "(declare-fun b0 () Bool)\n";
  ASSERT_EQ(qrx_sessions::z3_answer(decls + asserted(b)), 1);
  // McMillan's system and the symmetric one; the interpolant of A and the
  // one of B.
  for (const char* mode : {"0", "1"})
    for (const bool of_a : {true, false}) {
      SCOPED_TRACE(std::string("mode ") + mode + (of_a ? ", of A" : ", of B"));
      qrx_config cfg = qrx_create_config();
      qrx_set_option(cfg, "model_generation", "true");
      qrx_set_option(cfg, "debug.term_simplifications", "false");
      qrx_set_option(cfg, "theory.na.div_by_zero_mode", "0");
      qrx_set_option(cfg, "interpolation", "true");
      qrx_set_option(cfg, "dpll.interpolation_mode", mode);
      qrx_env env = qrx_create_env(cfg);
      qrx_destroy_config(cfg);
      ASSERT_NE(env, nullptr);
      for (const char* n : {"x0", "x1", "x2", "x3"})
        qrx_make_constant(env, qrx_declare_function(env, n, qrx_get_integer_type(env)));
      qrx_make_constant(env, qrx_declare_function(env, "b0", qrx_get_bool_type(env)));
      const int ga = qrx_create_itp_group(env);
      const int gb = qrx_create_itp_group(env);
      ASSERT_EQ(qrx_set_itp_group(env, ga), 0);
      for (const char* f : a)
        ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, f)), 0);
      // The first check makes the lemmas the refutation takes up again.
      ASSERT_EQ(qrx_solve(env), QRX_SAT);
      ASSERT_EQ(qrx_set_itp_group(env, gb), 0);
      for (const char* f : b)
        ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, f)), 0);
      ASSERT_EQ(qrx_solve(env), QRX_UNSAT);
      int group = of_a ? ga : gb;
      const qrx_term itp = qrx_get_interpolant(env, &group, 1);
      // A failure to interpolate would be sound, but this refutation has an
      // interpolant to give.
      if (itp == nullptr) {
        ADD_FAILURE() << "no interpolant: " << qrx_last_error_message(env);
        qrx_destroy_env(env);
        continue;
      }
      char* printed = qrx_to_smtlib2_term(env, itp);
      ASSERT_NE(printed, nullptr);
      const std::string i = printed;
      qrx_free(printed);
      qrx_destroy_env(env);
      const std::string mine = asserted(of_a ? a : b), other = asserted(of_a ? b : a);
      EXPECT_EQ(qrx_sessions::z3_answer(decls + mine + "(assert (not " + i + "))\n"), 0) << i;
      EXPECT_EQ(qrx_sessions::z3_answer(decls + other + "(assert " + i + ")\n"), 0) << i;
    }
}

} // namespace
