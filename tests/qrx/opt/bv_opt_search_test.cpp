// Bit-vector objectives, unsigned and signed, through the optimising
// environment: the factory's sentinels and ideal values, and generated
// problems whose optima z3 confirms (nothing better exists; the objective's
// model attains it).
#include "qrx/opt/BvOptSearch.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Configuration;
using qrx::QNumber;
using qrx::Term_;
using qrx::opt::BvObjective;
using qrx::opt::OptEnvironment;
using qrx::opt::OptSearch;

TEST(BvOptSearch, SentinelsIdealValuesAndUnboundedTexts) {
  Configuration c;
  OptEnvironment env(&c);
  auto* tm = env.get_term_manager();
  const Term_* b = tm->make_constant(env.declare_function("b", tm->get_bv_type(8)));
  struct Case {
    bool maximize, is_signed;
    long lower, upper, ideal;
  };
  // Eight bits hold 0 to 255 unsigned and -128 to 127 signed, and the sentinels lie one step
  // outside: -1 and 256, or -129 and 128. The ideal value is the unsigned reading of the bits, so
  // the signed minimum -128 appears as 128.
  for (const Case& k : {Case{false, true, -129, 128, 128}, Case{true, false, -1, 256, 255},
                        Case{false, false, -1, 256, 0}, Case{true, true, -129, 128, 127}}) {
    OptSearch* s =
        k.maximize ? env.make_maximize(b, "", k.is_signed) : env.make_minimize(b, "", k.is_signed);
    const auto* o = static_cast<const BvObjective*>(s->get_objective());
    EXPECT_EQ(o->lower.to_str(), std::to_string(k.lower));
    EXPECT_EQ(o->upper.to_str(), std::to_string(k.upper));
    EXPECT_EQ(o->ideal.to_str(), std::to_string(k.ideal));
    // A declared constant is measured on the cost constant.
    EXPECT_NE(o->cost, b);
    // No search has run, so both bounds still sit at their sentinels and print as infinite, not as
    // numbers.
    EXPECT_EQ(s->value_to_str(OptSearch::LOWER), "(- oo)");
    EXPECT_EQ(s->value_to_str(OptSearch::UPPER), "oo");
    env.destroy_optsearch(s);
  }
}

// Generated problems over two or three constants of 8, 12 or 16 bits.
TEST(BvOptSearchZ3, OptimaHoldForZ3) {
  std::mt19937 rng(11);
  int compared = 0;
  for (int round = 0; round < 60; ++round) {
    Configuration c;
    OptEnvironment env(&c);
    auto* tm = env.get_term_manager();
    Z3Terms z3(*tm);
    const unsigned w = 8 + 4 * (round % 3);
    std::vector<const Term_*> xs;
    for (int i = 0; i < 3; ++i)
      xs.push_back(
          tm->make_constant(env.declare_function("x" + std::to_string(i), tm->get_bv_type(w))));
    auto num = [&](long n) { return tm->make_bv_number(QNumber(n), w); };
    // Builds c * x plus a constant or another x, with c from 1 to 5. The arithmetic wraps modulo
    // 2^w, so the optimum need not lie at an end of the range of x.
    auto term = [&]() {
      const Term_* t = tm->make_bv_mul(num(static_cast<long>(rng() % 5) + 1), xs[rng() % 3]);
      return tm->make_bv_add(t, rng() % 2 ? xs[rng() % 3] : num(static_cast<long>(rng() % 50)));
    };
    auto cmp = [&](const Term_* a, const Term_* b) {
      switch (rng() % 4) {
      case 0:
        return tm->make_bv_ult(a, b);
      case 1:
        return tm->make_bv_slt(a, b);
      case 2:
        return tm->make_bv_ule(a, b);
      default:
        return tm->make_bv_sle(a, b);
      }
    };
    const Term_* all = tm->get_true_term();
    for (int k = 0; k < 3; ++k) {
      // Constants up to 199 fit even 8 bits, but there a signed comparison reads 199 as -57, so
      // both orders get distinct cases.
      const Term_* a = cmp(term(), num(static_cast<long>(rng() % 200)));
      all = tm->make_and(all, rng() % 3 == 0 ? tm->make_or(a, cmp(term(), term())) : a);
    }
    // The same conjunction is kept in all for z3, so both solvers judge the same problem.
    env.assert_formula(all);
    const Term_* goal = term();
    const bool maximize = rng() % 2 == 0;
    const bool is_signed = rng() % 2 == 0;
    OptSearch* s =
        maximize ? env.make_maximize(goal, "", is_signed) : env.make_minimize(goal, "", is_signed);
    env.assert_optsearch(s);
    const int r = env.check();
    const std::string where = "round " + std::to_string(round);
    // An infeasible problem has no optimum to compare; z3 must agree that it is infeasible, and
    // the round does not count as compared.
    if (r == 0) {
      EXPECT_EQ(z3.check(all), Z3_L_FALSE) << where;
      env.destroy_optsearch(s);
      continue;
    }
    ASSERT_EQ(r, 1) << where;
    EXPECT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << where;
    const Term_* v = s->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr);
    // The strict comparison must follow the signedness of the objective: at 8 bits 200 beats 100
    // unsigned but loses as -56 when signed.
    const Term_* better = maximize
                              ? (is_signed ? tm->make_bv_slt(v, goal) : tm->make_bv_ult(v, goal))
                              : (is_signed ? tm->make_bv_slt(goal, v) : tm->make_bv_ult(goal, v));
    EXPECT_EQ(z3.check(tm->make_and(all, better)), Z3_L_FALSE) << where;
    // This compares term pointers, so it relies on equal numbers being the same term.
    EXPECT_EQ(env.get_model_value(goal), v) << where;
    // Fixing each x to its model value lets z3 confirm that the model satisfies the constraints.
    const Term_* at = all;
    for (const Term_* x : xs)
      at = tm->make_and(at, tm->make_equal(x, env.get_model_value(x)));
    EXPECT_EQ(z3.check(at), Z3_L_TRUE) << where;
    ++compared;
    env.destroy_optsearch(s);
  }
  // More than half of the 60 rounds must be feasible, or the test would show little.
  EXPECT_GT(compared, 30);
}

} // namespace
} // namespace qrx_test
