// The free coder against z3: random bit-vector and Boolean formulas are
// asserted in sessions (one at the base level, one inside a backtrack point
// that is then popped, one after the pop), and at each stage z3 must give
// the coded assertions, with the definitions the coder restored, the answer
// of the original assertions.
#include "qrx/preprocessing/FreeCoder.h"

#include "qrx/preprocessing/bv_formulas.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;

TEST(FreeCoderZ3, CodedAssertionsKeepTheirAnswerAcrossSessionsAndPops) {
  qrx::TermManager tm;
  qrx_test::Z3Terms z3(tm);
  qrx_test::BvFormulaMaker maker(tm, 52);
  int replaced = 0, restorations = 0, sat = 0, unsat = 0;
  for (int n = 0; n < 1000; ++n) {
    qrx::RewriteStack stack;
    qrx::FreeCoder coder(tm, &stack);
    const Term_* original = tm.get_true_term();
    const Term_* coded = tm.get_true_term();
    auto assert_one = [&](const Term_* f) {
      coder.open_session();
      const Term_* g = coder(f);
      const Term_* r = nullptr;
      coder.close_session(r);
      replaced += g != f;
      restorations += r != tm.get_true_term();
      original = tm.make_and(original, f);
      coded = tm.make_and(coded, tm.make_and(g, r));
      const Z3_lbool want = z3.check(original);
      const Z3_lbool got = z3.check(coded);
      (want == Z3_L_TRUE ? sat : unsat) += 1;
      return want == got;
    };
    const Term_* f1 = maker.formula();
    ASSERT_TRUE(assert_one(f1)) << n << ": " << original->to_str() << "\ncoded " << coded->to_str();
    const Term_* base_original = original;
    const Term_* base_coded = coded;
    stack.push_backtrack_point();
    coder.push_backtrack_point();
    ASSERT_TRUE(assert_one(maker.formula()))
        << n << ": " << original->to_str() << "\ncoded " << coded->to_str();
    stack.pop_backtrack_point();
    coder.pop_backtrack_point();
    original = base_original;
    coded = base_coded;
    ASSERT_TRUE(assert_one(maker.formula()))
        << n << ": " << original->to_str() << "\ncoded " << coded->to_str();
  }
  EXPECT_GT(replaced, 1000);
  EXPECT_GT(restorations, 100);
  EXPECT_GT(sat, 300);
  EXPECT_GT(unsat, 300);
}

} // namespace
