// Floating-point objectives through the optimising environment: the search's
// interval arithmetic on a hand-driven search, and generated Float16 and
// (3, 5)-format problems whose reported optima z3's plain solver confirms:
// no value strictly better exists (fp.lt / fp.gt against the reported value;
// for a reported NaN, any value that is not NaN is better), and the model
// loaded for the objective attains the value and satisfies the input.
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/FpOptSearch.h"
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
using qrx::IEEEFloat;
using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::opt::FpObjective;
using qrx::opt::FpOptSearch;
using qrx::opt::OptEnvironment;
using qrx::opt::OptSearch;

IEEEFloat half_value(const QNumber& q) {
  return IEEEFloat::from_number(q, IEEEFloat::format(5, 10), IEEEFloat::ROUND_NEAREST_EVEN);
}

// A search over a Float16 constant driven by hand, after a plain check has
// given the environment a model to record.
struct HandDriven {
  Configuration config;
  std::unique_ptr<OptEnvironment> env;
  TermManager* tm = nullptr;
  const Term_* x = nullptr;
  FpOptSearch* s = nullptr;
  explicit HandDriven(bool maximize) {
    config.model_generation = true;
    config.theory.fp.opt_engine = 0;
    env = std::make_unique<OptEnvironment>(&config);
    tm = env->get_term_manager();
    x = tm->make_constant(env->declare_function("x", tm->get_fp_type(5, 10)));
    EXPECT_EQ(env->check(), 1);
    s = static_cast<FpOptSearch*>(maximize ? env->make_maximize(x, "", false)
                                           : env->make_minimize(x, "", false));
    s->search_start();
  }
  ~HandDriven() { env->destroy_optsearch(s); }
  const Term_* number(const IEEEFloat& v) { return tm->make_fp_bits_number(v.get_bits(), 5, 10); }
  bool sat_step(const Term_* value) {
    s->candidate_optimum_store(value);
    return s->search_step_sat(false);
  }
};

TEST(FpOptSearch, ObjectiveIdealsAndStartingInterval) {
  for (bool maximize : {false, true}) {
    HandDriven h(maximize);
    const auto* o = static_cast<const FpObjective*>(h.s->get_objective());
    IEEEFloat ideal = IEEEFloat::largest_finite(5, 10);
    if (!maximize) ideal.self_neg();
    EXPECT_EQ(o->ideal, ideal.get_bits());
    // A declared constant is measured on the cost constant.
    EXPECT_NE(o->cost, h.x);
    EXPECT_EQ(h.s->get_lower_bound().is_nan(), maximize);
    EXPECT_EQ(h.s->get_upper_bound().is_nan(), !maximize);
    EXPECT_TRUE(h.s->get_error().is_nan());
    EXPECT_FALSE(h.s->is_bounded());
    // Before a solution every step is linear.
    EXPECT_EQ(h.s->search_propose_next_step(), OptSearch::LINEAR);
    EXPECT_THROW(h.s->value_to_str(4), qrx::Exception);
  }
}

TEST(FpOptSearch, BisectionWorksOnValues) {
  HandDriven h(false);
  EXPECT_FALSE(h.sat_step(h.number(half_value(QNumber(10)))));
  EXPECT_EQ(h.s->get_status(), OptSearch::SAT_PARTIAL);
  // After a linear sat step the default strategy takes a binary step: the
  // pivot is half the most negative finite value, after rounding.
  EXPECT_EQ(h.s->search_propose_next_step(), OptSearch::BINARY);
  h.s->search_step_start(OptSearch::BINARY);
  IEEEFloat want = IEEEFloat::largest_finite(5, 10);
  want.self_neg();
  want *= half_value(QNumber(1) / QNumber(2));
  want += half_value(QNumber(5));
  EXPECT_TRUE(h.s->get_pivot() == want) << h.s->ieeefloat_to_str(h.s->get_pivot());
  // A refuted pivot becomes the lower bound.
  h.s->search_step_unsat_pivot();
  EXPECT_TRUE(h.s->get_lower_bound() == want);
  EXPECT_TRUE(h.s->is_bounded());
  // A value at or above the upper bound is no progress.
  EXPECT_FALSE(h.sat_step(h.number(half_value(QNumber(10)))));
  EXPECT_EQ(h.s->get_stats().get_sat_search_steps(), 1u);
}

TEST(FpOptSearch, NanValuesAndComparisons) {
  HandDriven h(true);
  const Term_* nan = h.tm->make_fp_nan(5, 10);
  const Term_* c = h.s->get_objective()->cost;
  // A first NaN model is recorded and leaves the bounds alone.
  h.sat_step(nan);
  EXPECT_EQ(h.s->get_status(), OptSearch::SAT_PARTIAL);
  EXPECT_TRUE(h.s->get_opt_value().is_nan());
  EXPECT_TRUE(h.s->get_lower_bound().is_nan());
  // Better than NaN: any other value.
  EXPECT_EQ(h.s->make_better_than(nan), h.tm->make_not(h.tm->make_equal(nan, c)));
  EXPECT_EQ(h.s->make_worse_than(nan), h.tm->get_false_term());
  EXPECT_EQ(h.s->make_not_worse_than(nan), h.tm->get_true_term());
  EXPECT_EQ(h.s->make_not_better_than(nan), h.tm->make_equal(nan, c));
  const Term_* one = h.number(half_value(QNumber(1)));
  EXPECT_EQ(h.s->make_better_than(one), h.tm->make_fp_lt(one, c));
  // A later NaN is rejected; a value moves the lower bound.
  EXPECT_FALSE(h.sat_step(nan));
  EXPECT_EQ(h.s->get_stats().get_sat_search_steps(), 1u);
  h.sat_step(h.tm->make_fp_plus_inf(5, 10));
  EXPECT_TRUE(h.s->value_is_plus_inf(OptSearch::OPTIMUM));
  EXPECT_TRUE(h.s->value_is_unbounded(OptSearch::OPTIMUM));
  // +oo is the highest value: the search ends there.
  EXPECT_EQ(h.s->get_status(), OptSearch::SAT_OPTIMAL);
}

// ---------------------------------------------------------------------------
// Generated problems

struct Format {
  unsigned long e, m;
};

// One generated problem: constants of one format, a conjunction of
// comparisons, and one or two objectives.
struct Problem {
  const Term_* all = nullptr;
  std::vector<const Term_*> vars;
  std::vector<const Term_*> goals;
  std::vector<bool> maximize;
};

Problem generate(TermManager* tm, OptEnvironment& env, Format f, std::mt19937& rng) {
  Problem p;
  for (int i = 0; i < 3; ++i)
    p.vars.push_back(tm->make_constant(
        env.declare_function("x" + std::to_string(i), tm->get_fp_type(f.e, f.m))));
  const Term_* rne = tm->make_fprounding_even();
  auto constant = [&]() {
    if (rng() % 6 == 0)
      return tm->make_fp_bits_number(QNumber(static_cast<long>(rng() % (1ul << (f.e + f.m + 1)))),
                                     f.e, f.m);
    const QNumber q =
        QNumber(static_cast<long>(rng() % 41) - 20) / QNumber(static_cast<long>(1 + rng() % 4));
    return tm->make_fp_rat_number(q, f.e, f.m, rne);
  };
  auto var = [&]() { return p.vars[rng() % p.vars.size()]; };
  auto term = [&]() -> const Term_* {
    switch (rng() % 6) {
    case 0:
      return tm->make_fp_add(rne, var(), var());
    case 1:
      return tm->make_fp_sub(rne, var(), constant());
    case 2:
      return tm->make_fp_mul(rne, constant(), var());
    case 3:
      return tm->make_fp_neg(var());
    default:
      return var();
    }
  };
  auto atom = [&]() -> const Term_* {
    switch (rng() % 7) {
    case 0:
      return tm->make_fp_lt(term(), constant());
    case 1:
      return tm->make_fp_lt(constant(), term());
    case 2:
      return tm->make_fp_le(term(), term());
    case 3:
      return tm->make_not(tm->make_fp_isinf(var()));
    case 4:
      return tm->make_fp_isnan(var());
    case 5:
      return tm->make_or(tm->make_fp_le(term(), constant()), tm->make_fp_le(constant(), term()));
    default:
      return tm->make_fp_le(constant(), term());
    }
  };
  p.all = tm->get_true_term();
  for (int k = 0; k < 3; ++k)
    p.all = tm->make_and(p.all, atom());
  const int n = 1 + static_cast<int>(rng() % 2);
  for (int k = 0; k < n; ++k) {
    p.goals.push_back(term());
    p.maximize.push_back(rng() % 2 == 0);
  }
  return p;
}

// Runs the generated problems with the given floating-point settings and
// checks every reported optimum with z3; the number of optima checked.
int check_generated(int engine, int rounds, unsigned seed) {
  std::mt19937 rng(seed);
  int compared = 0;
  for (int round = 0; round < rounds; ++round) {
    Configuration c;
    c.theory.fp.opt_engine = engine;
    OptEnvironment env(&c);
    TermManager* tm = env.get_term_manager();
    Z3Terms z3(*tm);
    z3.full_solver = true;
    const Format f = round % 2 == 0 ? Format{5, 10} : Format{3, 5};
    const Problem p = generate(tm, env, f, rng);
    env.assert_formula(p.all);
    std::vector<OptSearch*> searches;
    for (std::size_t k = 0; k < p.goals.size(); ++k) {
      searches.push_back(p.maximize[k] ? env.make_maximize(p.goals[k], "", false)
                                       : env.make_minimize(p.goals[k], "", false));
      env.assert_optsearch(searches.back());
    }
    const std::string where = "engine " + std::to_string(engine) + " round " +
                              std::to_string(round) + ": " + tm->to_shallow_str_literal(p.all);
    const int r = env.check();
    if (r == 0) {
      EXPECT_EQ(z3.check(p.all), Z3_L_FALSE) << where;
    } else {
      EXPECT_EQ(r, 1) << where;
      for (std::size_t k = 0; r == 1 && k < searches.size(); ++k) {
        OptSearch* s = searches[k];
        const Term_* goal = p.goals[k];
        EXPECT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << where;
        const Term_* v = s->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr);
        const bool nan = static_cast<FpOptSearch*>(s)->get_opt_value().is_nan();
        const Term_* better = nan             ? tm->make_not(tm->make_fp_isnan(goal))
                              : p.maximize[k] ? tm->make_fp_lt(v, goal)
                                              : tm->make_fp_lt(goal, v);
        EXPECT_EQ(z3.check(tm->make_and(p.all, better)), Z3_L_FALSE)
            << where << " objective " << k << " value " << s->value_to_str(OptSearch::OPTIMUM);
        env.load_objective_model(static_cast<int>(k));
        const Term_* at = tm->make_equal(goal, v);
        for (const Term_* x : p.vars)
          at = tm->make_and(at, tm->make_equal(x, env.get_model_value(x)));
        EXPECT_EQ(z3.check(tm->make_and(p.all, at)), Z3_L_TRUE) << where << " objective " << k;
        ++compared;
      }
    }
    for (OptSearch* s : searches)
      env.destroy_optsearch(s);
  }
  return compared;
}

TEST(FpOptSearchZ3, OptimaInsideTheCdclSearchHoldForZ3) {
  EXPECT_GT(check_generated(0, 60, 5), 30);
}

// The bit engines on the objective's pattern: OFPBS (the default) and OFPBLS.
TEST(OFPEnginesZ3, OptimaHoldForZ3) {
  for (int engine : {1, 2})
    EXPECT_GT(check_generated(engine, 60, 7), 30) << "engine " << engine;
}

// Fixed Float16 objectives with known optima, for the search inside the
// CDCL engine and both bit engines: every move of the attractor (no value
// of the goal's sign: toward the zero; no infinity: toward the greatest
// finite magnitude) and the NaN exclusion.
TEST(OFPEngines, KnownOptimaForEveryEngine) {
  enum Constraint { NONE, POSITIVE, FINITE, NEGATIVE, NAN_ONLY };
  struct Case {
    Constraint constraint;
    bool maximize;
    QNumber bits; // the optimum's pattern
  };
  const QNumber minus_inf(0xfc00), plus_inf(0x7c00), max_finite(0x7bff), tiny(1);
  const QNumber minus_tiny(0x8001), nan(0x7e00), minus_max_finite(0xfbff);
  const std::vector<Case> cases = {
      {NONE, false, minus_inf},     {NONE, true, plus_inf},
      {POSITIVE, false, tiny},      {FINITE, true, max_finite},
      {NEGATIVE, true, minus_tiny}, {NAN_ONLY, false, nan},
      {NAN_ONLY, true, nan},        {FINITE, false, minus_max_finite},
  };
  for (int engine : {0, 1, 2})
    for (const Case& k : cases) {
      Configuration c;
      c.theory.fp.opt_engine = engine;
      OptEnvironment env(&c);
      TermManager* tm = env.get_term_manager();
      const Term_* x = tm->make_constant(env.declare_function("x", tm->get_fp_type(5, 10)));
      const Term_* zero = tm->make_fp_bits_number(QNumber(0), 5, 10);
      switch (k.constraint) {
      case NONE:
        break;
      case POSITIVE:
        env.assert_formula(tm->make_fp_lt(zero, x));
        break;
      case FINITE:
        env.assert_formula(tm->make_not(tm->make_fp_isinf(x)));
        break;
      case NEGATIVE:
        env.assert_formula(tm->make_fp_lt(x, zero));
        break;
      case NAN_ONLY:
        env.assert_formula(tm->make_fp_isnan(x));
        break;
      }
      OptSearch* s = k.maximize ? env.make_maximize(x, "", false) : env.make_minimize(x, "", false);
      env.assert_optsearch(s);
      const std::string where = "engine " + std::to_string(engine) + " constraint " +
                                std::to_string(k.constraint) + (k.maximize ? " max" : " min");
      EXPECT_EQ(env.check(), 1) << where;
      EXPECT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << where;
      EXPECT_EQ(s->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr),
                tm->make_fp_bits_number(k.bits, 5, 10))
          << where << ": " << s->value_to_str(OptSearch::OPTIMUM);
      EXPECT_EQ(env.get_model_value(x), tm->make_fp_bits_number(k.bits, 5, 10)) << where;
      env.destroy_optsearch(s);
    }
}

// (The lazy floating-point solver, mode 0, cannot be built in this system,
// so its refusals are not reachable.)
TEST(OFPEngines, FloatingPointSolverModesTheEnginesRefuse) {
  struct Case {
    int engine, mode;
    bool bv_combination;
    const char* message; // null: accepted
  };
  const std::vector<Case> cases = {
      {1, 2, true, "OFPBS requires eager FP engine (-theory.fp.mode=1)"},
      {2, 2, true, "OFPBLS is not supported with the ACDCL FP T-Solver."},
      {0, 2, false, "OMT-based optimization is not supported with the ACDCL FP T-Solver."},
      {1, 1, true, nullptr},
      {2, 1, true, nullptr},
  };
  for (const Case& k : cases) {
    Configuration c;
    c.theory.fp.opt_engine = k.engine;
    c.theory.fp.mode = k.mode;
    c.theory.fp.bv_combination_enabled = k.bv_combination;
    OptEnvironment env(&c);
    TermManager* tm = env.get_term_manager();
    const Term_* x = tm->make_constant(env.declare_function("x", tm->get_fp_type(3, 5)));
    env.assert_formula(tm->make_not(tm->make_fp_isinf(x)));
    OptSearch* s = env.make_maximize(x, "", false);
    env.assert_optsearch(s);
    const std::string where =
        "engine " + std::to_string(k.engine) + " mode " + std::to_string(k.mode);
    if (k.message == nullptr) {
      EXPECT_EQ(env.check(), 1) << where;
    } else {
      try {
        env.check();
        ADD_FAILURE() << where << ": no error";
      } catch (const qrx::Exception& e) {
        EXPECT_STREQ(e.what(), k.message) << where;
      }
      // Neither engine ran.
      EXPECT_EQ(s->get_status(), OptSearch::UNKNOWN) << where;
    }
    env.destroy_optsearch(s);
  }
}

// The box engine with a floating-point objective beside an integer one:
// each reaches its own optimum, whichever engine takes the floating-point
// one; an unsatisfiable formula closes both as "unsat" with the answer 0.
TEST(OFPEngines, BoxEngineMixesFloatingPointAndIntegerObjectives) {
  for (int engine : {0, 1, 2})
    for (bool satisfiable : {true, false}) {
      Configuration c;
      c.theory.fp.opt_engine = engine;
      OptEnvironment env(&c);
      TermManager* tm = env.get_term_manager();
      const Term_* x = tm->make_constant(env.declare_function("x", tm->get_fp_type(3, 5)));
      const Term_* n = tm->make_constant(env.declare_function("n", tm->get_int_type()));
      const Term_* two = tm->make_fp_rat_number(QNumber(2), 3, 5, tm->make_fprounding_even());
      env.assert_formula(tm->make_and(tm->make_fp_le(x, two), tm->make_leq(n, tm->make_number(3))));
      if (!satisfiable) env.assert_formula(tm->make_fp_isnan(x));
      OptSearch* fp = env.make_maximize(x, "", false);
      OptSearch* in = env.make_maximize(n, "", false);
      env.assert_optsearch(fp);
      env.assert_optsearch(in);
      const std::string where = "engine " + std::to_string(engine);
      if (satisfiable) {
        EXPECT_EQ(env.check(), 1) << where;
        EXPECT_EQ(fp->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr), two) << where;
        EXPECT_EQ(in->value_to_str(OptSearch::OPTIMUM), "3") << where;
        env.load_objective_model(1);
        EXPECT_EQ(env.get_model_value(n), tm->make_number(3)) << where;
      } else {
        EXPECT_EQ(env.check(), 0) << where;
        EXPECT_EQ(fp->get_status(), OptSearch::UNSAT) << where;
        EXPECT_EQ(in->get_status(), OptSearch::UNSAT) << where;
      }
      env.destroy_optsearch(fp);
      env.destroy_optsearch(in);
    }
}

// A termination test that fires at its n-th poll (never when n is 0).
class StopAt : public qrx::TerminationTest {
public:
  void operator()() const override {
    if (++polls == fire_at) throw terminated();
  }
  int fire_at = 0;
  mutable int polls = 0;
};

// After every engine call (the bit engines, and the search inside the CDCL
// engine that the box engine runs), answered or left by an exception at any
// poll of the termination test, the environment is as deep as on entry; the
// next check then reaches the optimum.
TEST(OFPEngines, BacktrackPointsAreRestoredAfterEveryCall) {
  for (int engine : {0, 1, 2}) {
    Configuration c;
    c.theory.fp.opt_engine = engine;
    OptEnvironment env(&c);
    TermManager* tm = env.get_term_manager();
    StopAt stop;
    env.set_termination_test(&stop);
    const Term_* rne = tm->make_fprounding_even();
    const Term_* x = tm->make_constant(env.declare_function("x", tm->get_fp_type(5, 10)));
    const Term_* y = tm->make_constant(env.declare_function("y", tm->get_fp_type(5, 10)));
    const Term_* two = tm->make_fp_rat_number(QNumber(2), 5, 10, rne);
    const Term_* hundred = tm->make_fp_rat_number(QNumber(100), 5, 10, rne);
    env.assert_formula(tm->make_fp_le(tm->make_fp_mul(rne, x, y), hundred));
    env.push_backtrack_point();
    env.assert_formula(tm->make_fp_lt(two, y));
    OptSearch* s = env.make_maximize(tm->make_fp_add(rne, x, y), "", false);
    env.assert_optsearch(s);
    ASSERT_EQ(env.check(), 1) << "engine " << engine;
    EXPECT_EQ(env.num_backtrack_points(), 1u);
    const Term_* best = s->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr);
    // Every poll of a check in turn (a sample of them) stops it, until one
    // past the last lets the check end.
    const int step = 1 + stop.polls / 20;
    for (int n = 1;; n += step) {
      stop.polls = 0;
      stop.fire_at = n;
      const std::string where = "engine " + std::to_string(engine) + " poll " + std::to_string(n);
      int r = -2;
      try {
        r = env.check();
      } catch (const qrx::TerminationTest::terminated&) {
      }
      EXPECT_EQ(env.num_backtrack_points(), 1u) << where;
      stop.fire_at = 0;
      if (r == -2) r = env.check();
      EXPECT_EQ(r, 1) << where;
      EXPECT_EQ(s->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr), best) << where;
      EXPECT_EQ(env.num_backtrack_points(), 1u) << where;
      if (stop.polls < n) break;
    }
    // An unsatisfiable formula: 0, as deep as before.
    env.assert_formula(tm->make_fp_isnan(y));
    EXPECT_EQ(env.check(), 0);
    EXPECT_EQ(env.num_backtrack_points(), 1u);
    env.destroy_optsearch(s);
  }
}

} // namespace
} // namespace qrx_test
