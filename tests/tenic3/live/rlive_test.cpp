// Liveness by shoal reachability: agreement with k-liveness, liveness to
// safety and BMC on the generated justice families, lassos that replay on
// the record, and the statistics and options that change the search.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/ic3/explicit_state.h"
#include "tenic3/live/RLive.h"
#include "tenic3/live/live_run.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using tenic3::Stats;
using namespace tenic3_test;

namespace {

typedef LiveAnswer Answer;

std::string stat(const Stats& stats, const std::string& name) {
  for (const auto& [key, value] : stats)
    if (key == name) return value;
  return "(missing)";
}

// Proves the record's first justice property.
Answer prove_with(aiger* aig, const std::string& engine, const std::vector<std::string>& args) {
  return prove_live(aig, aig->num_bad, engine, args);
}

const std::vector<std::vector<std::string>>& rlive_settings() {
  static const std::vector<std::vector<std::string>> settings = {
      {},
      {"-rlive-prune-dead", "0"},
      {"-rlive-prune-dead", "0", "-rlive-prove-bounded", "2", "-seed", "5"},
      {"-rlive-prune-dead", "3", "-rlive-prove-bounded", "3"},
      {"-rlive-enlarge-shoals", "0", "-rlive-reset", "1", "-rlive-bdd-simplify", "1"},
      {"-ic3-single-trans-solver", "0", "-rlive-prune-dead", "2"},
  };
  return settings;
}

// On the generated families' justice properties RLive agrees with IC3's
// k-liveness, liveness to safety over IC3 and BMC's lassos wherever they
// decide, in every setting of its own options; its lassos replay.
TEST(RLiveTest, AgreesWithTheOtherLivenessEngines) {
  int decided = 0, violated = 0;
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      for (unsigned n : {3u, 4u}) {
        SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe" : " unsafe"));
        test_support::GeneratedModel g = test_support::generate(family, n, safe);
        ASSERT_EQ(g.aig->num_justice, 1u);
        const Answer klive = prove_with(g.aig.get(), "ic3", {"-ic3-klive-max", "0"});
        const Answer l2s = prove_with(g.aig.get(), "l2s-ic3", {});
        const Answer bmc = prove_with(g.aig.get(), "bmc", {"-maxdepth", "24"});
        ASSERT_NE(klive.result, Verdict::UNDECIDED);
        EXPECT_EQ(l2s.result, klive.result);
        if (klive.result == Verdict::HOLDS) {
          EXPECT_NE(bmc.result, Verdict::VIOLATED);
        }
        if (bmc.result == Verdict::VIOLATED) {
          EXPECT_EQ(klive.result, Verdict::VIOLATED);
        }
        for (const std::vector<std::string>& args : rlive_settings()) {
          std::string label;
          for (const std::string& a : args)
            label += a + " ";
          SCOPED_TRACE(label);
          const Answer r = prove_with(g.aig.get(), "rlive", args);
          EXPECT_EQ(r.result, klive.result);
          ++decided;
          if (r.result == Verdict::VIOLATED) {
            ++violated;
            EXPECT_EQ(r.replay, "");
          } else {
            EXPECT_EQ(r.loop, -2);
            EXPECT_TRUE(r.trace.empty());
          }
        }
      }
  EXPECT_GT(violated, 10);
  EXPECT_GT(decided - violated, 10);
}

// Models whose fair states are reachable but recur only on some runs or
// not at all, so that the answer needs shoals: settling and recurring
// pulses, and random circuits (uninitialised latches and constraints among
// them) with a justice property on their first bad literal and sometimes a
// fairness constraint. The answer is that of the explicit-state search in
// every setting, and every lasso replays.
TEST(RLiveTest, AgreesWithAnExplicitStateSearch) {
  std::vector<std::pair<std::string, test_support::Aiger>> models;
  for (unsigned n : {1u, 2u, 3u})
    for (bool recurring : {true, false})
      for (bool enable : {false, true})
        models.emplace_back("pulse " + std::to_string(n) + (recurring ? " ring" : " line") +
                                (enable ? " enabled" : ""),
                            test_support::make_pulse(n, recurring, enable).aig);
  std::mt19937 rng(71);
  for (int round = 0; round < 120; ++round) {
    std::string text;
    AigerPtr aig = random_justice_aig(rng, &text);
    ASSERT_TRUE(aig) << text;
    models.emplace_back(text, std::move(aig));
  }
  unsigned violated = 0, held = 0;
  int shoals = 0, sequences = 0;
  for (auto& [name, aig] : models) {
    const bool expected = ExplicitGraph(aig.get()).fair_lasso(0);
    (expected ? violated : held)++;
    for (const std::vector<std::string>& args : rlive_settings()) {
      std::string label = name;
      for (const std::string& a : args)
        label += " " + a;
      SCOPED_TRACE(label);
      const Answer r = prove_with(aig.get(), "rlive", args);
      ASSERT_EQ(r.result, expected ? Verdict::VIOLATED : Verdict::HOLDS);
      if (expected) {
        EXPECT_EQ(r.replay, "");
      }
      shoals += std::stoi(stat(r.stats, "num_shoals"));
      sequences += std::stoi(stat(r.stats, "num_sequence_prove_checks"));
    }
  }
  EXPECT_GT(violated, 10u);
  EXPECT_GT(held, 10u);
  // The search went beyond the first query.
  EXPECT_GT(shoals, 50);
  EXPECT_GT(sequences, 50);
}

} // namespace

namespace {

// A record from AIGER text with one justice property on `signal`.
AigerPtr justice_record(const std::string& text, unsigned signal) {
  AigerPtr aig = read_aiger_text(text);
  aiger_add_justice(aig.get(), 1, &signal, nullptr);
  return aig;
}

// What the statistics show about the search, per model and options: no
// fair state reached answers after one query; shoals, dead-state pruning,
// the bounded search and resets each leave their counts.
TEST(RLiveTest, StatisticsFollowTheSearch) {
  struct Case {
    const char* name;
    test_support::Aiger aig;
    std::vector<std::string> args;
    Verdict result;
    // Checks on the statistics; "" when they hold.
    std::function<std::string(const Stats&)> check;
  };
  auto n = [](const Stats& s, const char* key) { return std::stoi(stat(s, key)); };
  std::vector<Case> cases;
  cases.push_back({"no fair state",
                   test_support::generate("counter", 3, true).aig,
                   {},
                   Verdict::HOLDS,
                   [&](const Stats& s) -> std::string {
                     if (n(s, "num_initial_prove_checks") != 1) return "initial checks";
                     if (n(s, "num_sequence_prove_checks") != 0) return "sequence checks";
                     if (n(s, "num_shoals") != 0) return "shoals";
                     return "";
                   }});
  cases.push_back({"settling line",
                   test_support::make_pulse(3, false).aig,
                   {},
                   Verdict::HOLDS,
                   [&](const Stats& s) -> std::string {
                     if (n(s, "num_sequence_prove_checks") < 1) return "sequence checks";
                     if (n(s, "num_shoals") < 1) return "shoals";
                     if (n(s, "num_initial_prove_checks") < 2) return "initial checks";
                     return "";
                   }});
  cases.push_back({"settling line, no pruning",
                   test_support::make_pulse(3, false).aig,
                   {"-rlive-prune-dead", "0"},
                   Verdict::HOLDS,
                   [&](const Stats& s) -> std::string {
                     if (n(s, "num_dead_pruning_calls") != 0) return "pruning calls";
                     if (n(s, "num_dead_pruning_shoals") != 0) return "pruning shoals";
                     if (n(s, "num_dead_pruning_blocked") != 0) return "pruning blocked";
                     return "";
                   }});
  cases.push_back({"settling line, reset after each shoal",
                   test_support::make_pulse(3, false).aig,
                   {"-rlive-reset", "1"},
                   Verdict::HOLDS,
                   [&](const Stats& s) -> std::string {
                     if (n(s, "num_shoals") < 1) return "shoals";
                     if (n(s, "num_resets") < 1) return "no reset";
                     if (n(s, "num_resets") > n(s, "num_shoals")) return "more resets than shoals";
                     return "";
                   }});
  cases.push_back({"ring of 3, bounded search of 3",
                   test_support::make_pulse(3, true).aig,
                   {"-rlive-prove-bounded", "3"},
                   Verdict::VIOLATED,
                   [&](const Stats& s) -> std::string {
                     if (n(s, "num_prove_bounded") != 1) return "bounded answers";
                     if (n(s, "num_sequence_prove_checks") != 1) return "sequence checks";
                     return "";
                   }});
  cases.push_back({"ring of 3, bounded search of 2",
                   test_support::make_pulse(3, true).aig,
                   {"-rlive-prove-bounded", "2"},
                   Verdict::VIOLATED,
                   [&](const Stats& s) -> std::string {
                     return n(s, "num_prove_bounded") == 0 ? "" : "bounded answers";
                   }});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer r = prove_with(c.aig.get(), "rlive", c.args);
    ASSERT_EQ(r.result, c.result);
    EXPECT_EQ(r.replay, "");
    EXPECT_EQ(c.check(r.stats), "");
    ASSERT_EQ(r.stats.size(), 18u);
    EXPECT_EQ(r.stats.front().first, "num_initial_prove_checks");
    EXPECT_EQ(r.stats.back().first, "memory_used_mb");
  }
}

// A fair self-loop: the reached state reaches itself, and the lasso's last
// step returns to itself.
TEST(RLiveTest, SelfLoopClosesOnTheReachedState) {
  test_support::GeneratedModel g = test_support::make_pulse(1, true);
  for (const char* bounded : {"0", "1"}) {
    SCOPED_TRACE(bounded);
    const Answer r = prove_with(g.aig.get(), "rlive", {"-rlive-prove-bounded", bounded});
    ASSERT_EQ(r.result, Verdict::VIOLATED);
    EXPECT_EQ(r.replay, "");
    EXPECT_EQ(r.loop, static_cast<int>(r.trace.size()) - 1);
  }
}

// A justice signal read from an input is delayed by one latch, which stays
// in the model; the property's formula is restored. The lasso replays on
// the record; a signal that can never hold is proved.
TEST(RLiveTest, InputSignalIsDelayedByALatch) {
  struct Case {
    const char* text;
    unsigned signal;
    Verdict result;
  };
  // An input alone; an input and a latch stuck at 0.
  for (const Case& c : {Case{"aag 1 1 0 0 0\n2\n", 2, Verdict::VIOLATED},
                        Case{"aag 3 1 1 0 1\n2\n4 4\n6 2 4\n", 6, Verdict::HOLDS}}) {
    SCOPED_TRACE(c.text);
    AigerPtr aig = justice_record(c.text, c.signal);
    Options o;
    Model m(&o);
    ASSERT_TRUE(m.init_from_aiger(aig.get()));
    const std::size_t latches = m.statevars().size();
    const unsigned long formula = m.properties().at(0).formula;
    tenic3::RLive rlive(o, &m, 0);
    ASSERT_EQ(rlive.prove(), c.result);
    EXPECT_EQ(m.statevars().size(), latches + 1);
    EXPECT_EQ(m.properties().at(0).formula, formula);
    Prover::Trace trace;
    const int loop = rlive.get_counterexample_trace(&trace);
    if (c.result == Verdict::VIOLATED) {
      EXPECT_EQ(replay_lasso(aig.get(), 0, trace, loop), "");
    } else {
      EXPECT_EQ(loop, -2);
    }
  }
}

// A constraint that ties an input to a latch: each step's input must take
// the value of the latch it starts from, so a successor's constraint needs
// other input values than the step into it. The toggling latch is fair
// every second step: a lasso, in every setting.
TEST(RLiveTest, SuccessorConstraintTakesItsOwnInputs) {
  // Input x, latch l toggling from 0, constraint x <-> l, justice on l.
  AigerPtr aig = justice_record("aag 5 1 1 0 3 0 1\n2\n4 5\n11\n6 2 4\n8 3 5\n10 7 9\n", 4);
  ASSERT_TRUE(ExplicitGraph(aig.get()).fair_lasso(0));
  for (const std::vector<std::string>& args : rlive_settings()) {
    const Answer r = prove_with(aig.get(), "rlive", args);
    ASSERT_EQ(r.result, Verdict::VIOLATED);
    EXPECT_EQ(r.replay, "");
  }
}

// A safety property is not for RLive: undecided, no trace, counters 0.
TEST(RLiveTest, LeavesSafetyPropertiesUndecided) {
  test_support::GeneratedModel g = test_support::generate("counter", 3, false);
  const Answer r = prove_live(g.aig.get(), 0, "rlive", {"-verb", "1"});
  EXPECT_EQ(r.result, Verdict::UNDECIDED);
  EXPECT_EQ(r.loop, -2);
  EXPECT_EQ(stat(r.stats, "num_initial_prove_checks"), "0");
}

// The bound callback hears only strictly increasing bounds of the engine
// of the initial queries, also across its rebuilds.
TEST(RLiveTest, BoundCallbackHearsIncreasingBounds) {
  BoundRecorder bounds;
  test_support::GeneratedModel g = test_support::make_pulse(3, false);
  for (const char* reset : {"0", "1"}) {
    SCOPED_TRACE(reset);
    bounds.seen.clear();
    Options o;
    o.set("-rlive-reset", reset);
    Model m(&o);
    ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
    std::unique_ptr<Prover> p(Prover::get("rlive", o, &m, g.aig->num_bad));
    EXPECT_TRUE(p->set_search_bound_callback(&bounds));
    EXPECT_EQ(p->prove(), Verdict::HOLDS);
    ASSERT_FALSE(bounds.seen.empty());
    for (std::size_t i = 1; i < bounds.seen.size(); ++i)
      EXPECT_LT(bounds.seen[i - 1], bounds.seen[i]);
  }
}

} // namespace
