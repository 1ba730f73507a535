// IC3 on justice properties by k-liveness: the counter's semantics, lassos
// from the companion BMC that replay on the record without counter latches,
// proofs of signals that settle, the -ic3-klive-max bound, and the answers
// on generated models against an explicit-state search for fair lassos.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/ic3/explicit_state.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/KLiveness.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/TernaryEvaluator.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

using tenic3::AigManager;
using tenic3::IC3;
using tenic3::KLivenessCounter;
using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

// What a run on property `index` leaves, read while its model exists (the
// literals of `trace` and `counter_latches` are only compared afterwards).
struct LiveOutcome {
  Verdict result;
  Prover::Trace trace;
  std::vector<std::map<unsigned, bool>> values; // the trace by variable index
  int loop;
  tenic3::Stats stats;
  std::vector<unsigned long> counter_latches;
  std::string replay;
  // Literals of the trace that name a counter latch.
  unsigned foreign = 0;
};

LiveOutcome run_live(aiger* aig, unsigned index, const std::vector<std::string>& args) {
  Options opts;
  opts.parse(args);
  Model model(&opts);
  EXPECT_TRUE(model.init_from_aiger(aig));
  EXPECT_EQ(model.properties().at(index).kind, tenic3::Property::LIVENESS);
  std::unique_ptr<Prover> engine(Prover::get("ic3", opts, &model, index));
  IC3* ic3 = dynamic_cast<IC3*>(engine.get());
  LiveOutcome o;
  o.result = ic3->prove();
  o.loop = ic3->get_counterexample_trace(&o.trace);
  o.stats = ic3->get_stats();
  o.counter_latches = ic3->get_klive_counter().latches;
  std::set<unsigned long> counter(o.counter_latches.begin(), o.counter_latches.end());
  for (const auto& step : o.trace) {
    o.values.push_back(step_values(step));
    for (unsigned long l : step)
      if (counter.count(AigManager::aig_positive(l))) ++o.foreign;
  }
  const unsigned justice = index - aig->num_bad;
  o.replay = o.result == Verdict::VIOLATED ? replay_lasso(aig, justice, o.trace, o.loop) : "";
  return o;
}

std::string stat(const tenic3::Stats& stats, const std::string& name) {
  for (const auto& [n, v] : stats)
    if (n == name) return v;
  return "absent";
}

// The counter after 1 to 3 increments against a direct count of the steps
// where p is false, on random runs of a model whose input is p.
TEST(KLivenessCounterTest, CountsTheStepsWhereTheSignalFails) {
  Options opts;
  LoadedModel l = load_model("aag 1 1 0 0 0\n2\n", &opts);
  Model& m = *l.model;
  const unsigned long p = m.inputs().at(0);
  KLivenessCounter counter;
  counter.init(&m, p);
  EXPECT_EQ(counter.prop, p);
  EXPECT_TRUE(counter.getsubst(&m, 0).empty());
  std::mt19937 rng(5);
  for (unsigned k = 1; k <= 3; ++k) {
    const unsigned long v = counter.increment(&m);
    ASSERT_EQ(counter.k, k);
    ASSERT_EQ(counter.latches.size(), k);
    EXPECT_EQ(counter.latches.back(), v);
    EXPECT_TRUE(m.is_statevar(v));
    EXPECT_EQ(m.init_value(v), m.aig_mgr->aig_true());
    tenic3::TernaryEvaluator ev(&m);
    for (int run = 0; run < 40; ++run) {
      std::vector<tenic3::xbool::value> state(m.statevars().size(), 1);
      unsigned failures = 0;
      for (int t = 0; t < 10; ++t) {
        const bool x = rng() % 3 != 0;
        ev.eval(state, {x ? 1 : 0}, false);
        for (unsigned i = 0; i < k; ++i)
          ASSERT_EQ(ev.value_of(counter.latches[i]), failures < i + 1 ? 1 : 0)
              << "latch " << i << " step " << t;
        ASSERT_EQ(ev.value_of(counter.prop), !x && failures >= k ? 0 : 1) << "step " << t;
        if (!x) ++failures;
        for (std::size_t i = 0; i < state.size(); ++i)
          state[i] = ev.value_of(m.next_value(m.statevars()[i]));
      }
    }
  }
  // The substitution sets the first j counter latches false, the rest true.
  const unsigned long f = m.aig_mgr->aig_false(), t = m.aig_mgr->aig_true();
  const std::vector<std::pair<unsigned, std::vector<unsigned long>>> table = {
      {0, {t, t, t}}, {1, {f, t, t}}, {2, {f, f, t}}, {3, {f, f, f}}, {7, {f, f, f}}};
  for (const auto& [j, expected] : table) {
    const auto subst = counter.getsubst(&m, j);
    ASSERT_EQ(subst.size(), 3u);
    for (unsigned i = 0; i < 3; ++i)
      EXPECT_EQ(subst.at(counter.latches[i]), expected[i]) << "j " << j << " latch " << i;
  }
}

// A signal that recurs: a toggling latch and token rings. The answer is 0
// with a lasso found by the companion BMC; it replays on the record and
// names none of the counter latches that the search added before it.
TEST(IC3LivenessTest, RecurringSignalGivesALassoWithoutCounterLatches) {
  const char* toggle = "aag 1 0 1 0 0 0 0 1\n2 3\n1\n2\n";
  unsigned with_counter = 0;
  for (const char* unroll : {"0", "1", "4"})
    for (unsigned n : {0u, 1u, 2u, 3u, 5u}) {
      SCOPED_TRACE(std::string("unroll ") + unroll + " ring " + std::to_string(n));
      test_support::Aiger aig =
          n == 0 ? test_support::aiger_from_text(toggle) : test_support::make_pulse(n, true).aig;
      const LiveOutcome o = run_live(aig.get(), 0, {"-ic3-unroll", unroll});
      ASSERT_EQ(o.result, Verdict::VIOLATED);
      EXPECT_GE(o.loop, 0);
      EXPECT_EQ(o.replay, "");
      EXPECT_EQ(o.foreign, 0u);
      if (!o.counter_latches.empty()) ++with_counter;
    }
  EXPECT_GT(with_counter, 0u);
  // Without the companion BMC nothing refutes it: k grows to the bound.
  test_support::Aiger aig = test_support::aiger_from_text(toggle);
  const LiveOutcome o = run_live(aig.get(), 0, {"-ic3-klive-bmc", "0", "-ic3-klive-max", "5"});
  EXPECT_EQ(o.result, Verdict::UNDECIDED);
  EXPECT_EQ(stat(o.stats, "live_reached_k"), "5");
  EXPECT_EQ(o.loop, -2);
}

// A signal that holds exactly n times is proved with k = n; -ic3-klive-max
// below n stops undecided with k at the bound and no trace.
TEST(IC3LivenessTest, SettlingSignalIsProvedWithKItsPulseCount) {
  struct Case {
    unsigned n;
    const char* max;
    Verdict result;
    unsigned k;
  };
  const Verdict holds = Verdict::HOLDS, undecided = Verdict::UNDECIDED;
  const Case cases[] = {{1, "0", holds, 1}, {2, "0", holds, 2},     {4, "0", holds, 4},
                        {3, "3", holds, 3}, {4, "3", undecided, 3}, {6, "1", undecided, 1}};
  for (const Case& c : cases)
    for (const char* unroll : {"0", "4"}) {
      SCOPED_TRACE("n " + std::to_string(c.n) + " max " + c.max + " unroll " + unroll);
      test_support::GeneratedModel g = test_support::make_pulse(c.n, false);
      const LiveOutcome o =
          run_live(g.aig.get(), 0, {"-ic3-klive-max", c.max, "-ic3-unroll", unroll});
      EXPECT_EQ(o.result, c.result);
      EXPECT_EQ(o.stats.at(0), std::make_pair(std::string("live_reached_k"), std::to_string(c.k)));
      EXPECT_EQ(o.loop, -2);
      EXPECT_TRUE(o.trace.empty());
    }
}

// Justice properties of the generated families (with their fairness) and
// of pulses with an enable input, under several settings: the answer is
// that of the explicit-state search, and every lasso replays.
TEST(IC3LivenessTest, AgreesWithAnExplicitStateSearch) {
  std::vector<std::pair<std::string, test_support::Aiger>> models;
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      models.emplace_back(family + (safe ? " safe" : " unsafe"),
                          test_support::generate(family, 3, safe, true).aig);
  for (unsigned n : {1u, 2u, 3u})
    for (bool recurring : {true, false})
      models.emplace_back("pulse " + std::to_string(n) + (recurring ? " ring" : " line"),
                          test_support::make_pulse(n, recurring, true).aig);
  const std::vector<std::vector<std::string>> settings = {
      {},
      {"-ic3-unroll", "0", "-seed", "3"},
      {"-ic3-single-trans-solver", "0", "-ic3-unroll", "1"},
      {"-sat-solver", "minisat-core", "-cnf-algo", "1"},
      {"-live-single-fairness-encoding", "1"},
      {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-ctg", "1"}};
  unsigned violated = 0, held = 0;
  for (auto& [name, aig] : models) {
    const bool expected_violation = ExplicitGraph(aig.get()).fair_lasso(0);
    (expected_violation ? violated : held)++;
    for (const auto& args : settings) {
      std::string joined;
      for (const std::string& a : args)
        joined += " " + a;
      SCOPED_TRACE(name + joined);
      const unsigned index = aig->num_bad;
      const LiveOutcome o = run_live(aig.get(), index, args);
      ASSERT_EQ(o.result, expected_violation ? Verdict::VIOLATED : Verdict::HOLDS);
      if (expected_violation) {
        EXPECT_EQ(o.replay, "");
        EXPECT_EQ(o.foreign, 0u);
      }
    }
  }
  // Both answers occur.
  EXPECT_GT(violated, 0u);
  EXPECT_GT(held, 0u);
}

// Random circuits (uninitialised latches and constraints among them) with
// a justice property on their first bad literal, under a random fairness
// constraint half of the time: the answer is that of the explicit-state
// search, and every lasso replays.
TEST(IC3LivenessTest, RandomCircuitsAgreeWithAnExplicitStateSearch) {
  std::mt19937 rng(54);
  unsigned violated = 0, held = 0;
  for (int round = 0; round < 150; ++round) {
    std::string text;
    AigerPtr aig = random_justice_aig(rng, &text);
    ASSERT_TRUE(aig) << text;
    const bool expected = ExplicitGraph(aig.get()).fair_lasso(0);
    (expected ? violated : held)++;
    for (const char* unroll : {"0", "2"}) {
      SCOPED_TRACE(text + "unroll " + unroll);
      const LiveOutcome o = run_live(aig.get(), aig->num_bad, {"-ic3-unroll", unroll});
      ASSERT_EQ(o.result, expected ? Verdict::VIOLATED : Verdict::HOLDS);
      if (expected) {
        EXPECT_EQ(o.replay, "");
      }
    }
  }
  EXPECT_GT(violated, 10u);
  EXPECT_GT(held, 10u);
}

// The invariant of a liveness proof, over the model with its counter
// latches, checked by enumerating the model's states and inputs: it holds
// in the initial states, is kept by every step and implies the k-liveness
// property of the engine's counter. With a look-ahead the invariant may be
// completed by a run without one, which checks the same counter's property.
TEST(IC3LivenessTest, InvariantsOfProofsHoldByEnumeration) {
  std::vector<std::pair<std::string, test_support::Aiger>> models;
  for (unsigned n : {1u, 2u, 3u})
    models.emplace_back("line " + std::to_string(n), test_support::make_pulse(n, false).aig);
  for (unsigned n : {1u, 2u})
    models.emplace_back("enabled line " + std::to_string(n),
                        test_support::make_pulse(n, false, true).aig);
  for (const char* family : {"counter", "shift"})
    models.emplace_back(std::string(family) + " safe",
                        test_support::generate(family, 3, true, true).aig);
  unsigned completed = 0;
  for (auto& [name, aig] : models)
    for (const char* unroll : {"0", "1", "4"}) {
      SCOPED_TRACE(name + " unroll " + unroll);
      Options opts;
      opts.parse({"-ic3-unroll", unroll, "-verb", "1"});
      Model model(&opts);
      ASSERT_TRUE(model.init_from_aiger(aig.get()));
      IC3 ic3(opts, &model, aig->num_bad);
      testing::internal::CaptureStdout();
      const Verdict result = ic3.prove();
      Prover::Clauses inv;
      const bool has_invariant = ic3.get_final_invariant(&inv);
      const std::string out = testing::internal::GetCapturedStdout();
      ASSERT_EQ(result, Verdict::HOLDS);
      ASSERT_TRUE(has_invariant);
      if (out.find("completing final invariant with sub-IC3 call...") != std::string::npos)
        ++completed;
      EXPECT_EQ(invariant_fault(model, inv, ic3.get_klive_counter().prop), "");
    }
  EXPECT_GT(completed, 0u);
}

// Equal options and seed give equal liveness runs: answers, lassos, k and
// the query counters.
TEST(IC3LivenessTest, RunsAreReproducible) {
  std::vector<test_support::Aiger> models;
  models.push_back(test_support::generate("fifo", 3, false, true).aig);
  models.push_back(test_support::make_pulse(3, false, true).aig);
  for (auto& aig : models) {
    const std::vector<std::string> args = {"-ic3-unroll", "0", "-seed", "9"};
    const LiveOutcome a = run_live(aig.get(), aig->num_bad, args);
    const LiveOutcome b = run_live(aig.get(), aig->num_bad, args);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.loop, b.loop);
    for (const char* name : {"live_reached_k", "num_solve_calls", "num_added_cubes"})
      EXPECT_EQ(stat(a.stats, name), stat(b.stats, name)) << name;
  }
}

// The frame report of a liveness run ends each line with the bound k in
// parentheses; the statistics start with "live_reached_k" only for liveness.
TEST(IC3LivenessTest, FrameReportAndStatistics) {
  test_support::GeneratedModel g = test_support::make_pulse(2, false);
  testing::internal::CaptureStdout();
  const LiveOutcome o = run_live(g.aig.get(), 0, {"-verb", "1", "-ic3-unroll", "0"});
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(o.result, Verdict::HOLDS);
  EXPECT_NE(out.find(" (2)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(" (3)\n"), std::string::npos) << out;
  EXPECT_EQ(o.stats.at(1).first, "num_solve_calls");
  EXPECT_EQ(stat(o.stats, "live_reached_k"), "2");
}

} // namespace
