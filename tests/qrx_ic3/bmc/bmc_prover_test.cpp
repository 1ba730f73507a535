// BmcProver on small systems: the depth loop and its bound, traces,
// incremental use with step constraints, k-liveness and lasso search with
// diverging variables and k-zeno time, and the mended faults of incremental
// and repeated liveness use.
#include "qrx/ic3/bmc/BmcProver.h"

#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/witness/WitnessChecker.h"
#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using qrx::TheoryLit;
using qrx::ic3::BmcProver;
using qrx::ic3::ModelManager;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx::ic3::Prover;
using qrx::ic3::TransitionSystem;

// A system over the simplifying terms, with a logger whose IC3 lines the
// test can read; the model is built by init() once the test has added its
// properties.
struct System : qrx_ic3_test::SimplifyingTerms {
  System() {
    logger.out = &log;
    logger.enable_section("IC3");
  }
  void init() { model.init(ts); }
  // The state variable v with its copy "v.next".
  const qrx::Term_* state(const std::string& name, const qrx::Type* type) {
    const qrx::Term_* v = var(name, type);
    ts.add_state_var(v, var(name + ".next", type));
    return v;
  }
  const qrx::Term_* next(const std::string& name, const qrx::Type* type) {
    return var(name + ".next", type);
  }
  const qrx::Term_* geq(const qrx::Term_* a, const qrx::Term_* b) { return leq(b, a); }
  // The value of v in a step of a trace: the number n of its literal v = n.
  const qrx::Term_* value_in(const std::vector<TheoryLit>& step, const qrx::Term_* v) {
    for (TheoryLit l : step)
      if (!l.negated() && l.atom()->get_arity() == 2 && l.atom()->get_child(0) == v)
        return l.atom()->get_child(1);
    return nullptr;
  }
  // The depths whose check the level-3 lines report, in order.
  std::vector<int> checked_depths() {
    std::vector<int> depths;
    std::istringstream in(log.str());
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '[') depths.push_back(std::stoi(line));
    log.str("");
    return depths;
  }

  qrx::Logger logger;
  std::ostringstream log;
  TransitionSystem ts{&tm};
  ModelManager model{&tm};
  OptionsManager options;
};

// x' = x + 1 from x = 0, with y' = u beside it (u an input).
struct Counter : System {
  Counter() {
    x = state("x", tm.get_int_type());
    const qrx::Term_* y = state("y", tm.get_int_type());
    u = ivar("u");
    ts.set_init(land(eq(x, num(0)), eq(y, num(0))));
    ts.set_trans(land(eq(next("x", tm.get_int_type()), plus(x, num(1))),
                      eq(next("y", tm.get_int_type()), u)));
  }
  const qrx::Term_* x;
  const qrx::Term_* u;
};

TEST(BmcProver, FindsTheShortestCounterexampleWithItsTrace) {
  Counter c;
  c.ts.add_property(c.leq(c.x, c.num(5)), Property::INVAR);
  c.init();
  BmcProver bmc(&c.logger, &c.model, &c.options);
  ASSERT_EQ(bmc.prove(0), qrx::ic3::Verdict::VIOLATED);
  EXPECT_EQ(bmc.reached_k, 6);
  Prover::Cubes trace;
  EXPECT_EQ(bmc.get_counterexample_trace(&trace), -1);
  ASSERT_EQ(trace.size(), 7u);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(c.value_in(trace[i], c.x), c.num(i)) << "step " << i;
  EXPECT_EQ(c.value_in(trace[0], c.u) != nullptr, true); // inputs of the steps before the last
  EXPECT_EQ(c.value_in(trace[6], c.u), nullptr);
  EXPECT_TRUE(qrx::ic3::WitnessChecker(&c.model, qrx::ic3::IC3SolverFactory::get("quorix"))
                  .check_unsafe(0, trace));
  Prover::Cubes none;
  EXPECT_FALSE(bmc.get_final_invariant(&none));
  EXPECT_EQ(qrx_ic3_test::message_of([&] { bmc.prove(1); }), "invalid property index 1");
  EXPECT_TRUE(none.empty());
  std::vector<const qrx::Term_*> diverging;
  bmc.get_counterexample_diverging_vars(diverging);
  EXPECT_TRUE(diverging.empty());
}

TEST(BmcProver, PropertyFalseInitiallyGivesOneStateWithoutInputs) {
  Counter c;
  c.ts.add_property(c.leq(c.num(1), c.x), Property::INVAR);
  c.init();
  BmcProver bmc(&c.logger, &c.model, &c.options);
  Prover::Cubes trace;
  EXPECT_EQ(bmc.get_counterexample_trace(&trace), -1); // nothing stepped yet
  EXPECT_TRUE(trace.empty());
  ASSERT_EQ(bmc.prove(0), qrx::ic3::Verdict::VIOLATED);
  EXPECT_EQ(bmc.get_counterexample_trace(&trace), -1);
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], (std::vector<TheoryLit>{
                          TheoryLit(c.eq(c.x, c.num(0)), false),
                          TheoryLit(c.eq(c.var("y", c.tm.get_int_type()), c.num(0)), false)}));
}

struct Bound : qrx::ic3::Prover::SearchBoundCallback {
  void notify(int bound) const override { bounds.push_back(bound); }
  mutable std::vector<int> bounds;
};

TEST(BmcProver, DepthBoundGrowsByOneWithEveryCall) {
  Counter c;
  c.ts.add_property(c.geq(c.x, c.num(0)), Property::INVAR);
  c.init();
  c.options.bmc.max_k = 3;
  BmcProver bmc(&c.logger, &c.model, &c.options);
  Bound bound;
  bmc.set_search_bound_callback(&bound);
  c.logger.verbosity = 3;
  EXPECT_EQ(bmc.prove(0), qrx::ic3::Verdict::UNKNOWN);
  EXPECT_EQ(bmc.reached_k, 3);
  EXPECT_EQ(c.checked_depths(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(bound.bounds, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(bmc.prove(0), qrx::ic3::Verdict::UNKNOWN); // a fresh unrolling, one depth further
  EXPECT_EQ(c.checked_depths(), (std::vector<int>{0, 1, 2, 3, 4}));
  const Prover::Stats stats = bmc.get_stats();
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats[0], (std::pair<std::string, std::string>{"reached_k", "4"}));
  EXPECT_EQ(stats[1].first, "solve_time");
  EXPECT_EQ(stats[2].first, "prove_time");
  EXPECT_EQ(stats[2].second.size() - stats[2].second.find('.'), 4u); // three decimals
}

// x' = x + u with 0 <= u <= 1 from x = 0: x <= 2 fails first at depth 3.
struct Walk : System {
  Walk() {
    x = state("x", tm.get_int_type());
    u = ivar("u");
    ts.set_init(eq(x, num(0)));
    ts.set_trans(
        land(eq(next("x", tm.get_int_type()), plus(x, u)), land(leq(num(0), u), leq(u, num(1)))));
    ts.add_property(leq(x, num(2)), Property::INVAR);
    ts.add_property(leq(x, num(9)), Property::INVAR);
    init();
    options.bmc.incremental = true;
  }
  const qrx::Term_* x;
  const qrx::Term_* u;
};

TEST(BmcProverIncremental, ObservationsBetweenCallsEnterTheUnrolling) {
  Walk w;
  w.options.bmc.max_k = 2;
  BmcProver bmc(&w.logger, &w.model, &w.options);
  EXPECT_EQ(bmc.prove(0), qrx::ic3::Verdict::UNKNOWN); // depths 0 to 2
  w.model.add_step_constraint(w.eq(w.x, w.num(0)), 1);
  EXPECT_EQ(bmc.prove(0), qrx::ic3::Verdict::UNKNOWN);  // x stayed 0 for a step: no violation at 3
  EXPECT_EQ(w.model.get_step_constraint(1), nullptr);   // consumed
  ASSERT_EQ(bmc.prove(0), qrx::ic3::Verdict::VIOLATED); // at 4
  Prover::Cubes trace;
  bmc.get_counterexample_trace(&trace);
  ASSERT_EQ(trace.size(), 5u);
  EXPECT_EQ(w.value_in(trace[1], w.x), w.num(0));
  EXPECT_EQ(w.value_in(trace[4], w.x), w.num(3));
}

TEST(BmcProverIncremental, StepConstraintsContradictingInitProveTheProperty) {
  Walk w;
  w.model.add_step_constraint(w.eq(w.x, w.num(5)), 0);
  BmcProver bmc(&w.logger, &w.model, &w.options);
  EXPECT_EQ(bmc.prove(0), qrx::ic3::Verdict::HOLDS);
}

TEST(BmcProverIncremental, DepthsBelowTheLastObservedStepAreNotSolved) {
  Counter c;
  c.ts.add_property(c.leq(c.x, c.num(3)), Property::INVAR); // fails at 4, unseen
  c.init();
  c.options.bmc.incremental = true;
  c.model.add_step_constraint(c.eq(c.x, c.num(5)), 5);
  BmcProver bmc(&c.logger, &c.model, &c.options);
  c.logger.verbosity = 5;
  ASSERT_EQ(bmc.prove(0), qrx::ic3::Verdict::VIOLATED);
  const std::string log = c.log.str();
  for (int k = 0; k <= 4; ++k)
    EXPECT_NE(log.find("[BmcProver::step] skipped the SMT solving because reached_k (" +
                       std::to_string(k) + ") is smaller than min_k (5)."),
              std::string::npos)
        << k;
  EXPECT_EQ(log.find("reached_k (5) is smaller"), std::string::npos);
  EXPECT_NE(log.find("[BmcProver::step] adding new step_constraint (at time 5): "),
            std::string::npos);
  Prover::Cubes trace;
  bmc.get_counterexample_trace(&trace);
  EXPECT_EQ(trace.size(), 6u);
}

// The trace of a counterexample found at depth k covers 0 to k although the
// incremental prover backs reached_k off to k - 1; the next call checks depth
// k again with what was observed since.
TEST(BmcProverIncremental, TraceAfterBackOffReachesTheViolation) {
  Walk w;
  BmcProver bmc(&w.logger, &w.model, &w.options);
  ASSERT_EQ(bmc.prove(0), qrx::ic3::Verdict::VIOLATED);
  EXPECT_EQ(bmc.reached_k, 2);
  Prover::Cubes trace;
  bmc.get_counterexample_trace(&trace);
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(w.value_in(trace[3], w.x), w.num(3));
  qrx::ic3::WitnessChecker check(&w.model, qrx::ic3::IC3SolverFactory::get("quorix"));
  EXPECT_TRUE(check.check_unsafe(0, trace));

  w.model.add_step_constraint(w.eq(w.x, w.num(2)), 3);
  ASSERT_EQ(bmc.prove(0), qrx::ic3::Verdict::VIOLATED); // depth 3 holds now; 4 fails
  EXPECT_EQ(bmc.reached_k, 3);
  trace.clear();
  bmc.get_counterexample_trace(&trace);
  ASSERT_EQ(trace.size(), 5u);
  EXPECT_EQ(w.value_in(trace[3], w.x), w.num(2));
  EXPECT_TRUE(check.check_unsafe(0, trace));
}

// A kept incremental prover answers only for the property it was made for.
TEST(BmcProverIncremental, AnotherPropertyOnAKeptProverIsRefused) {
  Walk w;
  w.options.bmc.max_k = 2;
  BmcProver bmc(&w.logger, &w.model, &w.options);
  EXPECT_EQ(bmc.prove(0), qrx::ic3::Verdict::UNKNOWN);
  try {
    bmc.prove(1);
    FAIL() << "no error";
  } catch (const Prover::error& e) {
    EXPECT_EQ(e.get_code(), -1);
    EXPECT_EQ(e.get_message(), "BMC prover kept for property 0 cannot prove property 1");
  }
  EXPECT_EQ(bmc.prove(0), qrx::ic3::Verdict::VIOLATED); // the first property goes on at depth 3
  EXPECT_EQ(bmc.reached_k, 2);
}

// b' = not b from b false: the liveness property b fails at every even step.
struct Toggle : System {
  Toggle() {
    b = state("b", tm.get_bool_type());
    ts.set_init(lnot(b));
    ts.set_trans(tm.make_iff(next("b", tm.get_bool_type()), lnot(b)));
  }
  const qrx::Term_* b;
};

TEST(BmcProverLiveness, KLivenessRaisesTheBoundAtEverySatisfiableDepth) {
  Toggle t;
  t.ts.add_property(t.b, Property::LIVENESS);
  t.init();
  t.options.bmc.use_kliveness = true;
  BmcProver bmc(&t.logger, &t.model, &t.options);
  bmc.initialize(0);
  // The counter K counts the steps before with b false: 0 1 1 2 2 3 3; the
  // first depth checks b, later ones K <= live_k.
  const int expected[] = {1, 1, 1, 2, 2, 3, 3};
  for (int k = 0; k < 7; ++k) {
    ASSERT_EQ(bmc.step(), 2) << k;
    const Prover::Stats stats = bmc.get_stats();
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(stats[3],
              (std::pair<std::string, std::string>{"live_reached_k", std::to_string(expected[k])}))
        << k;
  }
}

// Every prove of the facade uses a new prover: a second one on the same
// model reads the k-liveness data the first set up.
TEST(BmcProverLiveness, SecondKLivenessSetUpReadsTheData) {
  Toggle t;
  t.ts.add_property(t.b, Property::LIVENESS);
  t.init();
  t.options.bmc.use_kliveness = true;
  t.options.bmc.max_k = 4;
  std::string live_k;
  for (int run = 0; run < 2; ++run) {
    BmcProver bmc(&t.logger, &t.model, &t.options);
    EXPECT_EQ(
        qrx_ic3_test::message_of([&] { EXPECT_EQ(bmc.prove(0), qrx::ic3::Verdict::UNKNOWN); }),
        "(no error)");
    const std::string k = bmc.get_stats().back().second;
    if (run == 1) {
      EXPECT_EQ(k, live_k);
    }
    live_k = k;
  }
  EXPECT_EQ(live_k, "2");
}

TEST(BmcProverLiveness, SelfLoopIsALassoOfTwoTransitions) {
  System s;
  const qrx::Term_* b = s.state("b", s.tm.get_bool_type());
  s.ts.set_init(s.lnot(b));
  s.ts.set_trans(s.tm.make_iff(s.next("b", s.tm.get_bool_type()), b));
  s.ts.add_property(b, Property::LIVENESS);
  s.init();
  BmcProver bmc(&s.logger, &s.model, &s.options);
  bmc.initialize(0);
  EXPECT_EQ(bmc.step(), 2);
  EXPECT_EQ(bmc.step(), 2);
  ASSERT_EQ(bmc.step(), 1);
  Prover::Cubes trace;
  EXPECT_EQ(bmc.get_counterexample_trace(&trace), 0);
  EXPECT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[2], (std::vector<TheoryLit>{TheoryLit(b, true)}));
}

// x counts up beside the toggle: no state repeats unless x may diverge.
TEST(BmcProverLiveness, GrowingCounterLoopsOnlyWhenDeclaredDiverging) {
  for (bool diverging : {false, true}) {
    Toggle t;
    const qrx::Term_* x = t.state("x", t.tm.get_int_type());
    t.ts.add_init(t.eq(x, t.num(0)));
    t.ts.add_trans(t.eq(t.next("x", t.tm.get_int_type()), t.plus(x, t.num(1))));
    t.ts.add_property(t.b, Property::LIVENESS);
    if (diverging) t.ts.add_diverging_var_predicate(x, t.leq(t.num(0), x));
    t.init();
    t.options.bmc.max_k = 6;
    BmcProver bmc(&t.logger, &t.model, &t.options);
    ASSERT_EQ(bmc.prove(0), diverging ? qrx::ic3::Verdict::VIOLATED : qrx::ic3::Verdict::UNKNOWN);
    std::vector<const qrx::Term_*> vars;
    bmc.get_counterexample_diverging_vars(vars);
    if (!diverging) {
      EXPECT_TRUE(vars.empty());
      continue;
    }
    EXPECT_EQ(vars, std::vector<const qrx::Term_*>{x});
    Prover::Cubes trace;
    const int loop = bmc.get_counterexample_trace(&trace);
    ASSERT_GE(loop, 0);
    EXPECT_EQ(trace[loop].front(), trace.back().front()); // b at the loop start and end
  }
}

// With a k-zeno time variable the loop must let time advance: frozen time
// gives no lasso, advancing time gives one.
TEST(BmcProverLiveness, LoopWithoutTimeAdvanceIsNotReported) {
  for (bool advancing : {false, true}) {
    Toggle t;
    const qrx::Type* real = t.tm.get_real_type();
    const qrx::Term_* time = t.state("time", real);
    t.ts.add_init(t.eq(time, t.num(0)));
    t.ts.add_trans(t.eq(t.next("time", real), advancing ? t.plus(time, t.num(1)) : time));
    t.ts.add_property(t.b, Property::LIVENESS);
    t.ts.set_kzeno_time_var(time);
    t.ts.add_kzeno_bound(0, t.num(0));
    t.init();
    t.options.bmc.max_k = 6;
    BmcProver bmc(&t.logger, &t.model, &t.options);
    ASSERT_EQ(bmc.prove(0), advancing ? qrx::ic3::Verdict::VIOLATED : qrx::ic3::Verdict::UNKNOWN);
    if (!advancing) continue;
    Prover::Cubes trace;
    const int loop = bmc.get_counterexample_trace(&trace);
    ASSERT_GE(loop, 0);
    const qrx::Term_* start = t.value_in(trace[loop], time);
    const qrx::Term_* end = t.value_in(trace.back(), time);
    ASSERT_TRUE(start != nullptr && end != nullptr);
    EXPECT_NE(start, end);
  }
}

TEST(ProverStats, IntegersInDecimalTimesWithThreeDecimals) {
  Prover::Stats stats;
  qrx::ic3::add_stat(stats, "a", -3);
  qrx::ic3::add_stat(stats, "b", 18446744073709551615ul);
  qrx::ic3::add_stat(stats, "c", 0.5);
  qrx::ic3::add_stat(stats, "d", 12.34567);
  EXPECT_EQ(
      stats,
      (Prover::Stats{{"a", "-3"}, {"b", "18446744073709551615"}, {"c", "0.500"}, {"d", "12.346"}}));
}

} // namespace
