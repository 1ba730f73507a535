// Liveness by shoal reachability: agreement with k-liveness, liveness to
// safety and BMC on the generated justice families, lassos that replay on
// the record, and the statistics and options that change the search.
#include <gtest/gtest.h>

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
        ASSERT_NE(klive.result, 2);
        EXPECT_EQ(l2s.result, klive.result);
        if (klive.result == 1) {
          EXPECT_NE(bmc.result, 0);
        }
        if (bmc.result == 0) {
          EXPECT_EQ(klive.result, 0);
        }
        for (const std::vector<std::string>& args : rlive_settings()) {
          std::string label;
          for (const std::string& a : args)
            label += a + " ";
          SCOPED_TRACE(label);
          const Answer r = prove_with(g.aig.get(), "rlive", args);
          EXPECT_EQ(r.result, klive.result);
          ++decided;
          if (r.result == 0) {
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
      ASSERT_EQ(r.result, expected ? 0 : 1);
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
