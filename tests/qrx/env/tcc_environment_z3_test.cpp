// The incremental theory-consistency checker against z3: the answers of
// check and solve for assumed constraints whose atoms the background
// formula has in one polarity only, the other assumed.
#include "qrx/env/TCCEnvironment.h"

#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <functional>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::TermManager;

struct Assumption {
  const Term_* constraint;
  bool value;
};

// A background and the assumptions made against it. Once the assumptions
// are made, propagation decides every other atom of the background, so
// that check (which does not branch) answers as z3 does too.
struct Case {
  const char* what;
  std::vector<const Term_*> background;
  std::vector<Assumption> assumed;
};

std::vector<Case> cases(TermManager& tm, const Term_* x, const Term_* y, const Term_* b) {
  const Term_* zero = tm.make_number(0);
  const Term_* one = tm.make_number(1);
  const Term_* eq = tm.make_equal(x, zero);
  const Term_* xy = tm.make_equal(x, y);
  const Term_* at_zero = tm.make_and(tm.make_leq(x, zero), tm.make_leq(zero, x));
  const Term_* together = tm.make_and(tm.make_leq(x, y), tm.make_leq(y, x));
  return {
      {"x = 0 only positive, assumed false", {tm.make_or(eq, b), at_zero}, {{eq, false}}},
      {"x = 0 only positive, assumed true", {tm.make_or(eq, b), at_zero}, {{eq, true}}},
      {"x = 0 only positive, its negation assumed",
       {tm.make_or(eq, b), at_zero},
       {{tm.make_not(eq), true}}},
      {"x = y only positive, assumed false", {tm.make_or(xy, b), together}, {{xy, false}}},
      {"x = y only negative, assumed true",
       {tm.make_or(tm.make_not(xy), b), tm.make_leq(tm.make_plus(x, one), y)},
       {{xy, true}}},
      {"a second assumption inconsistent", {tm.make_or(eq, b), at_zero}, {{b, true}, {eq, false}}},
      {"an atom the background lacks", {together}, {{xy, false}}},
  };
}

// Over the integers and the rationals, check and solve, with the assumed
// constraints registered before the background or only when assumed, and
// with the equality filter, the pure-literal filter, and neither.
TEST(TCCEnvironmentZ3, AssumedValuesOfOneSidedAtomsReachTheTheories) {
  int compared = 0, inconsistent = 0;
  for (bool ints : {true, false})
    for (int filters = 0; filters < 3; ++filters)
      for (bool registered : {true, false})
        for (bool branching : {false, true}) {
          qrx::Configuration config;
          config.theory.la.pure_equality_filtering = filters == 0;
          config.theory.pure_literal_filtering = filters == 1;
          qrx::Environment env(&config, false);
          TermManager& tm = *env.get_term_manager();
          const qrx::Type* num = ints ? tm.get_int_type() : tm.get_real_type();
          const Term_* x = tm.make_constant(env.declare_function("x", num));
          const Term_* y = tm.make_constant(env.declare_function("y", num));
          const Term_* b = tm.make_constant(env.declare_function("b", tm.get_bool_type()));
          Z3Terms z3(tm);
          for (const Case& c : cases(tm, x, y, b)) {
            const std::string where = std::string(c.what) + (ints ? ", int" : ", real") +
                                      ", filters " + std::to_string(filters) +
                                      (registered ? ", registered" : "") +
                                      (branching ? ", solve" : ", check");
            qrx::TCCEnvironment tcc(&env);
            const Term_* all = tm.get_true_term();
            if (registered)
              for (const Assumption& a : c.assumed)
                tcc.add_constraint(a.constraint);
            for (const Term_* f : c.background) {
              tcc.assert_formula(f);
              all = tm.make_and(all, f);
            }
            for (const Assumption& a : c.assumed) {
              tcc.assume(a.constraint, a.value);
              all = tm.make_and(all, a.value ? a.constraint : tm.make_not(a.constraint));
            }
            const Z3_lbool want = z3.check(all);
            if (want == Z3_L_UNDEF) continue;
            const Term_* blamed = nullptr;
            const int got = branching ? tcc.solve(&blamed) : tcc.check(&blamed);
            EXPECT_EQ(got, want == Z3_L_TRUE ? 1 : 0) << where;
            if (got == 0) {
              // The blamed constraint is one of the assumed, as given.
              bool named = false;
              for (const Assumption& a : c.assumed)
                named = named || blamed == a.constraint;
              EXPECT_TRUE(blamed == nullptr || named) << where;
              ++inconsistent;
            }
            ++compared;
          }
        }
  EXPECT_GT(compared, 130);
  EXPECT_GT(inconsistent, 50);
}

} // namespace
} // namespace qrx_test
