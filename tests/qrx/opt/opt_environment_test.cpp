// The optimising environment with box priority over integer and real
// objectives: fixed cases with their texts and errors, and generated
// problems whose optima z3 (in-process) confirms: nothing better exists,
// and the objective's model satisfies the constraints and attains the
// optimum. (The installed z3's own optimiser is not the oracle: on these
// problems it misses strict and unbounded optima that its solver confirms.)
#include "qrx/opt/LaOptSearch.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Configuration;
using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::opt::OptEnvironment;
using qrx::opt::OptSearch;

struct Fixture {
  Configuration config;
  std::unique_ptr<OptEnvironment> env;
  TermManager* tm;
  explicit Fixture(bool pure_literals = false) {
    config.model_generation = true;
    config.theory.pure_literal_filtering = pure_literals;
    env = std::make_unique<OptEnvironment>(&config);
    tm = env->get_term_manager();
  }
  const Term_* var(const std::string& name, bool integer) {
    return tm->make_constant(
        env->declare_function(name, integer ? tm->get_int_type() : tm->get_real_type()));
  }
  const Term_* num(long n) { return tm->make_number(QNumber(n)); }
  std::string objectives() {
    std::ostringstream out;
    env->get_objectives(out);
    return out.str();
  }
};

TEST(OptEnvironment, MaximumOfABoundedIntegerWithItsText) {
  Fixture f;
  const Term_* x = f.var("x", true);
  f.env->assert_formula(f.tm->make_and(f.tm->make_leq(f.num(0), x), f.tm->make_leq(x, f.num(7))));
  OptSearch* s = f.env->make_maximize(x, "", false);
  f.env->assert_optsearch(s);
  EXPECT_EQ(f.env->check(), 1);
  EXPECT_EQ(f.objectives(), "\n(objectives\n (x 7)\n)\n");
  // The loaded model attains the optimum.
  EXPECT_EQ(f.env->get_model_value(x), f.num(7));
  f.env->destroy_optsearch(s);
}

TEST(OptEnvironment, PlainChecksErrorsAndModelLoading) {
  Fixture f;
  EXPECT_EQ(f.objectives(), "\n(objectives\n)\n");
  EXPECT_THROW(f.env->load_objective_model(0), qrx::Exception);
  const Term_* x = f.var("x", true);
  const Term_* y = f.var("y", false);
  // No objective: a plain check.
  f.env->assert_formula(f.tm->make_leq(x, f.num(3)));
  EXPECT_EQ(f.env->check(), 1);
  try {
    f.env->make_minimize(f.tm->make_leq(x, y), "", false);
    ADD_FAILURE();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "unsupported objective type");
  }
  try {
    f.env->make_minmax({}, "", false);
    ADD_FAILURE();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "minmax objective: empty list of terms");
  }
  EXPECT_EQ(f.env->make_maxmin({}, "", false), nullptr);
  const Term_* p = f.tm->make_constant(f.env->declare_function("p", f.tm->get_bool_type()));
  try {
    f.env->make_minmax({x, p}, "", false);
    ADD_FAILURE();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "minmax terms must have the same type: use conversion operators");
  }
  // x ≤ 3 and 1 ≤ y ≤ 2: three objectives, box priority.
  f.env->assert_formula(f.tm->make_and(f.tm->make_leq(f.num(1), y), f.tm->make_leq(y, f.num(2))));
  f.env->assert_formula(f.tm->make_leq(f.num(-5), x));
  OptSearch* a = f.env->make_maximize(x, "", false);
  OptSearch* b = f.env->make_minimize(f.tm->make_plus(x, y), "", false);
  OptSearch* c = f.env->make_minmax({x, y}, "", false);
  for (OptSearch* s : {a, b, c})
    f.env->assert_optsearch(s);
  EXPECT_EQ(f.env->check(), 1);
  EXPECT_EQ(a->value_to_str(OptSearch::OPTIMUM), "3");
  EXPECT_EQ(b->value_to_str(OptSearch::OPTIMUM), "(- 4)");
  EXPECT_EQ(c->value_to_str(OptSearch::OPTIMUM), "1");
  f.env->load_objective_model(-1); // the last objective: max(x, y) = 1
  const Term_* vx = f.env->get_model_value(x);
  const Term_* vy = f.env->get_model_value(y);
  QNumber qx, qy;
  ASSERT_TRUE(f.tm->is_number(vx->get_symbol(), &qx));
  ASSERT_TRUE(f.tm->is_number(vy->get_symbol(), &qy));
  EXPECT_FALSE(QNumber(1) < qx);
  EXPECT_FALSE(QNumber(1) < qy);
  f.env->load_objective_model(3); // wraps to the first: x = 3
  EXPECT_EQ(f.env->get_model_value(x), f.num(3));
  for (OptSearch* s : {a, b, c})
    f.env->destroy_optsearch(s);
}

TEST(OptEnvironment, UnsatisfiableConstraintsCloseEverySearch) {
  Fixture f;
  const Term_* x = f.var("x", true);
  f.env->assert_formula(f.tm->make_and(f.tm->make_leq(f.num(1), x), f.tm->make_leq(x, f.num(0))));
  OptSearch* s = f.env->make_minimize(x, "", false);
  f.env->assert_optsearch(s);
  EXPECT_EQ(f.env->check(), 0);
  EXPECT_EQ(f.objectives(), "\n(objectives\n (x unsat)\n)\n");
  f.env->destroy_optsearch(s);
}

TEST(OptEnvironment, ModelGenerationIsRequiredOfTheEnvironmentsOwnSettings) {
  // The environment switches model generation on in its own copy only.
  Configuration c;
  c.model_generation = false;
  OptEnvironment env(&c);
  EXPECT_FALSE(c.model_generation);
  EXPECT_TRUE(env.get_config().model_generation);
}

TEST(OptEnvironment, OverASharedTermManagerTheCallersSettingsHold) {
  // Only the constructor with a term manager of its own switches model
  // generation on; over a shared one an objective needs it set.
  Fixture owner;
  Configuration c;
  c.model_generation = false;
  OptEnvironment env(&c, owner.tm);
  const Term_* x = owner.tm->make_constant(env.declare_function("z", owner.tm->get_int_type()));
  OptSearch* s = env.make_maximize(x, "", false);
  env.assert_optsearch(s);
  try {
    env.check();
    ADD_FAILURE();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "optimizer: model generation must be enabled.");
  }
  env.destroy_optsearch(s);
}

TEST(OptEnvironment, ObjectiveBacktrackPointsReleaseLaterSearches) {
  Fixture f;
  const Term_* x = f.var("x", true);
  OptSearch* a = f.env->make_maximize(x, "", false);
  f.env->assert_optsearch(a);
  f.env->pop_obj_backtrack_point(); // no mark: nothing
  f.env->push_obj_backtrack_point();
  OptSearch* b = f.env->make_minimize(x, "", false);
  f.env->assert_optsearch(b);
  EXPECT_EQ(b->refcount(), 2u);
  f.env->pop_obj_backtrack_point();
  EXPECT_EQ(b->refcount(), 1u);
  EXPECT_EQ(a->refcount(), 2u);
  EXPECT_EQ(f.env->optsearch_end() - f.env->optsearch_begin(), 1);
  f.env->destroy_optsearch(a);
  f.env->destroy_optsearch(b);
}

// Generated problems: integer or real constants under random linear
// constraints (some strict, some constants unbounded on one side), one to
// three objectives, box priority. z3 confirms every optimum, infinite and
// strict ones included.
TEST(OptEnvironmentZ3, LinearOptimaHoldForZ3) {
  std::mt19937 rng(7);
  int compared = 0, special = 0;
  for (int round = 0; round < 160; ++round) {
    Fixture f;
    Z3Terms z3(*f.tm);
    const bool integer = round % 2 == 0;
    std::vector<const Term_*> xs;
    const Term_* all = f.tm->get_true_term();
    for (int i = 0; i < 3; ++i) {
      const Term_* x = f.var("x" + std::to_string(i), integer);
      xs.push_back(x);
      if (rng() % 4 != 0) all = f.tm->make_and(all, f.tm->make_leq(f.num(-10), x));
      if (rng() % 4 != 0) all = f.tm->make_and(all, f.tm->make_leq(x, f.num(10)));
    }
    auto term = [&]() {
      const Term_* t = f.num(static_cast<long>(rng() % 7) - 3);
      for (const Term_* x : xs)
        t = f.tm->make_plus(t, f.tm->make_times(f.num(static_cast<long>(rng() % 5) - 2), x));
      return t;
    };
    for (int k = 0; k < 3; ++k) {
      const Term_* c = f.tm->make_leq(term(), f.num(static_cast<long>(rng() % 9) - 2));
      if (rng() % 3 == 0) c = f.tm->make_not(c);
      all = f.tm->make_and(all,
                           rng() % 4 == 0 ? f.tm->make_or(c, f.tm->make_leq(term(), f.num(0))) : c);
    }
    f.env->assert_formula(all);
    const int n = 1 + static_cast<int>(rng() % 3);
    std::vector<OptSearch*> searches;
    std::vector<const Term_*> goals;
    std::vector<bool> maxes;
    for (int k = 0; k < n; ++k) {
      goals.push_back(term());
      maxes.push_back(rng() % 2 == 0);
      searches.push_back(maxes.back() ? f.env->make_maximize(goals.back(), "", false)
                                      : f.env->make_minimize(goals.back(), "", false));
      f.env->assert_optsearch(searches.back());
    }
    const int r = f.env->check();
    for (int k = 0; k < n; ++k) {
      auto* s = static_cast<qrx::opt::LaOptSearch*>(searches[k]);
      const std::string where = "round " + std::to_string(round) + " objective " +
                                std::to_string(k) + ": " + s->value_to_str(OptSearch::OPTIMUM);
      if (r == 0) {
        EXPECT_EQ(z3.check(all), Z3_L_FALSE) << where;
        continue;
      }
      ASSERT_EQ(r, 1) << where;
      EXPECT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << where;
      const qrx::la::DNumber got = s->get_opt_value();
      const Term_* g = goals[k];
      auto leq = [&](const Term_* a, const Term_* b) { return f.tm->make_leq(a, b); };
      ++compared;
      if (got.is_infinite()) {
        // Unbounded: z3 finds values beyond any bound we name.
        ++special;
        const Term_* far = f.tm->make_number(QNumber(maxes[k] ? 1000000000L : -1000000000L));
        EXPECT_EQ(got, maxes[k] ? qrx::la::DNumber::plus_inf : qrx::la::DNumber::minus_inf)
            << where;
        EXPECT_EQ(z3.check(f.tm->make_and(all, maxes[k] ? leq(far, g) : leq(g, far))), Z3_L_TRUE)
            << where;
        continue;
      }
      const Term_* v = f.tm->make_number(got.rational());
      // Nothing is better than the optimum: better than r, or reaching r
      // when the optimum is strict.
      const bool strict = got.delta().sign() != 0;
      special += strict;
      const Term_* better = maxes[k] ? (strict ? leq(v, g) : f.tm->make_not(leq(g, v)))
                                     : (strict ? leq(g, v) : f.tm->make_not(leq(v, g)));
      EXPECT_EQ(z3.check(f.tm->make_and(all, better)), Z3_L_FALSE) << where;
      // The objective's model attains the optimum (within the tolerance of a
      // strict one) and satisfies the constraints.
      f.env->load_objective_model(k);
      QNumber m;
      ASSERT_TRUE(f.tm->is_number(f.env->get_model_value(g)->get_symbol(), &m)) << where;
      if (!strict) {
        EXPECT_EQ(m.to_str(), got.rational().to_str()) << where;
      } else {
        const QNumber gap = QNumber::abs(m - got.rational());
        EXPECT_TRUE(gap.sign() > 0 && !(QNumber(1) / QNumber(1000) < gap))
            << where << " model " << m.to_str();
      }
      const Term_* at = all;
      for (const Term_* x : xs)
        at = f.tm->make_and(at, f.tm->make_equal(x, f.env->get_model_value(x)));
      EXPECT_EQ(z3.check(at), Z3_L_TRUE) << where;
    }
    for (OptSearch* s : searches)
      f.env->destroy_optsearch(s);
  }
  EXPECT_GT(compared, 150);
  EXPECT_GT(special, 20);
}

} // namespace
} // namespace qrx_test

namespace qrx_test {
namespace {

// Values no model attains: a strict bound gives r ± epsilon, no bound oo.
TEST(OptEnvironment, StrictAndUnboundedOptima) {
  struct Case {
    bool integer;
    bool maximize;
    int shape; // 0: x < 3, 1: no upper bound, 2: 1 < x
    const char* want;
  };
  const Case cases[] = {
      {false, true, 0, "(+ 3 (- epsilon))"},
      {false, false, 2, "(+ 1 epsilon)"},
      {false, true, 1, "oo"},
      {true, true, 1, "oo"},
      {true, false, 2, "2"},
      {true, true, 0, "2"},
      {false, false, 1, "(- 5)"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const Term_* x = f.var("x", c.integer);
    const Term_* y = f.var("y", c.integer);
    const Term_* tm_true = f.tm->get_true_term();
    const Term_* k = tm_true;
    if (c.shape == 0) k = f.tm->make_not(f.tm->make_leq(f.num(3), x));
    if (c.shape == 1) k = f.tm->make_and(f.tm->make_leq(f.num(-5), x), f.tm->make_leq(y, x));
    if (c.shape == 2) k = f.tm->make_not(f.tm->make_leq(x, f.num(1)));
    f.env->assert_formula(f.tm->make_and(k, f.tm->make_leq(f.num(-7), y)));
    OptSearch* s =
        c.maximize ? f.env->make_maximize(x, "", false) : f.env->make_minimize(x, "", false);
    f.env->assert_optsearch(s);
    ASSERT_EQ(f.env->check(), 1) << c.want;
    EXPECT_EQ(s->value_to_str(OptSearch::OPTIMUM), c.want);
    EXPECT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << c.want;
    f.env->destroy_optsearch(s);
  }
}

// A step that assumes the negation of a bound the formula has only
// positively ((5 <= x or b) and (b implies 7 <= x), minimising x): the
// pure-literal filter must take the step to the arithmetic solver, else the
// step's model misses it and the optimum is lost. Mirrored for maximising.
// z3 confirms each optimum, with the filter and without.
TEST(OptEnvironmentZ3, StepsAgainstOneSidedBoundsHoldForZ3) {
  int compared = 0;
  for (bool integer : {true, false})
    for (bool maximize : {false, true})
      for (bool pure : {false, true}) {
        const std::string where = std::string(integer ? "int" : "real") +
                                  (maximize ? ", max" : ", min") + (pure ? ", pure literals" : "");
        Fixture f(pure);
        Z3Terms z3(*f.tm);
        const Term_* x = f.var("x", integer);
        const Term_* b = f.tm->make_constant(f.env->declare_function("b", f.tm->get_bool_type()));
        auto leq = [&](const Term_* a, const Term_* c) { return f.tm->make_leq(a, c); };
        // Minimising: the optimum 5 with b false, 7 with b true.
        const Term_* near = maximize ? leq(x, f.num(5)) : leq(f.num(5), x);
        const Term_* far = maximize ? leq(x, f.num(3)) : leq(f.num(7), x);
        const Term_* all = f.tm->make_and(
            f.tm->make_and(leq(f.num(0), x), leq(x, f.num(10))),
            f.tm->make_and(f.tm->make_or(near, b), f.tm->make_or(f.tm->make_not(b), far)));
        f.env->assert_formula(all);
        OptSearch* s =
            maximize ? f.env->make_maximize(x, "", false) : f.env->make_minimize(x, "", false);
        f.env->assert_optsearch(s);
        ASSERT_EQ(f.env->check(), 1) << where;
        EXPECT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << where;
        const qrx::la::DNumber got = static_cast<qrx::opt::LaOptSearch*>(s)->get_opt_value();
        ASSERT_FALSE(got.is_infinite()) << where;
        ASSERT_EQ(got.delta().sign(), 0) << where;
        const Term_* v = f.tm->make_number(got.rational());
        // Nothing is better, and the model attains the optimum.
        const Term_* better = maximize ? f.tm->make_not(leq(x, v)) : f.tm->make_not(leq(v, x));
        EXPECT_EQ(z3.check(f.tm->make_and(all, better)), Z3_L_FALSE) << where;
        f.env->load_objective_model(0);
        EXPECT_EQ(f.env->get_model_value(x), v) << where;
        const Term_* at = f.tm->make_and(all, f.tm->make_equal(x, f.env->get_model_value(x)));
        EXPECT_EQ(z3.check(f.tm->make_and(at, f.tm->make_iff(b, f.env->get_model_value(b)))),
                  Z3_L_TRUE)
            << where;
        ++compared;
        f.env->destroy_optsearch(s);
      }
  EXPECT_EQ(compared, 8);
}

} // namespace
} // namespace qrx_test
