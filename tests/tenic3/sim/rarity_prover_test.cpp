// The rarity engine made by the factory: violations of the shallow unsafe
// generated models found with traces that replay on the AIGER record (also
// through the C interface), no violation on the safe ones, the answers and
// statistics of constrained models and liveness properties, the key order
// of its statistics, and the recoding of relational encodings.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/api/tenic3.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/model/relenc_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sim/rarity_fixture.h"

using tenic3::Verdict;

using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

const std::vector<std::string> kStatKeys = {"performed_relenc_optimization",
                                            "relenc_optimization_time",
                                            "reached_depth",
                                            "reached_round",
                                            "restart_num",
                                            "simulate_time",
                                            "update_scores_time",
                                            "compute_counterexample_time",
                                            "check_for_counterexample_time",
                                            "reached_number_of_restarts",
                                            "prove_time",
                                            "memory_used_mb"};

std::vector<std::string> keys(const tenic3::Stats& stats) {
  std::vector<std::string> out;
  for (const auto& kv : stats)
    out.push_back(kv.first);
  return out;
}

TEST(RarityProverTest, FindsTheViolationsOfShallowGeneratedModels) {
  for (const std::string& family : test_support::model_families())
    for (unsigned n : {2u, 3u, 4u})
      for (bool safe : {false, true}) {
        SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe" : " unsafe"));
        test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
        const RarityRun r = run_rarity(g.aig.get(), {"-rarity-round-num", "20"});
        EXPECT_EQ(keys(r.stats), kStatKeys);
        if (safe) {
          EXPECT_EQ(r.result, Verdict::UNDECIDED);
          EXPECT_EQ(r.loop, -2);
          EXPECT_EQ(r.stat("reached_round"), "19");
          continue;
        }
        ASSERT_EQ(r.result, Verdict::VIOLATED);
        EXPECT_EQ(r.loop, -1);
        EXPECT_EQ(replay_rarity(g.aig.get(), g.aig->bad[0].lit, r.trace), "");
        EXPECT_EQ(std::to_string(r.trace.size() - 1), r.stat("reached_depth"));
        // No path shorter than the first frame of the bad state.
        EXPECT_GE(r.trace.size(), static_cast<size_t>(g.bad_frame) + 1);
        EXPECT_EQ(r.stat("performed_relenc_optimization"), "0");
      }
}

TEST(RarityProverTest, ConstrainedModelsAndLivenessAreNotSimulated) {
  // A constraint (the input) and bad = !input.
  LoadedModel constrained = load_model("aag 1 1 0 0 0 1 1\n2\n3\n2\n");
  // A justice property over a toggling latch.
  LoadedModel live = load_model("aag 1 0 1 0 0 0 0 1 0\n2 3\n1\n2\n");
  ASSERT_EQ(live.model->properties().size(), 1u);
  ASSERT_EQ(live.model->properties()[0].kind, tenic3::Property::LIVENESS);
  for (auto [what, model, simulated] :
       {std::make_tuple("constraint", constrained.model.get(), false),
        std::make_tuple("liveness", live.model.get(), true)}) {
    SCOPED_TRACE(what);
    Options o;
    std::unique_ptr<Prover> p(Prover::get("rarity", o, model, 0));
    ASSERT_NE(p, nullptr);
    // The engine reports no bound.
    struct Bounds : Prover::SearchBoundCallback {
      void on_bound(unsigned) const override { ADD_FAILURE() << "bound reported"; }
    } bounds;
    EXPECT_FALSE(p->set_search_bound_callback(&bounds));
    EXPECT_EQ(p->prove(), Verdict::UNDECIDED);
    Prover::Trace trace{{1}};
    EXPECT_EQ(p->get_counterexample_trace(&trace), -2);
    Prover::Clauses invariant{{7}};
    EXPECT_FALSE(p->get_final_invariant(&invariant));
    EXPECT_EQ(invariant, Prover::Clauses{{7}});
    const tenic3::Stats stats = p->get_stats();
    if (!simulated) {
      EXPECT_TRUE(stats.empty());
      continue;
    }
    EXPECT_EQ(keys(stats), kStatKeys);
    EXPECT_EQ(stats[2].second, "0");  // reached_depth
    EXPECT_EQ(stats[3].second, "-1"); // reached_round
  }
}

TEST(RarityProverTest, ConstrainedModelThroughTheCInterface) {
  test_support::Aiger aig = read_aiger_text("aag 1 1 0 0 0 1 1\n2\n3\n2\n");
  tenic3_t* h = tenic3_new();
  ASSERT_EQ(tenic3_init(h, aig.get()), 0);
  ASSERT_EQ(tenic3_setopt(h, "-a", "rarity"), 0);
  EXPECT_EQ(tenic3_prove(h, 0), 2);
  char** stats = tenic3_stats(h);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats[0], nullptr);
  tenic3_free(stats);
  tenic3_delete(h);
}

TEST(RarityProverTest, CounterexamplesThroughTheCInterfaceReplay) {
  for (const std::string& family : test_support::model_families()) {
    SCOPED_TRACE(family);
    test_support::GeneratedModel g = test_support::generate(family, 3, false, false);
    tenic3_t* h = tenic3_new();
    ASSERT_EQ(tenic3_init(h, g.aig.get()), 0);
    ASSERT_EQ(tenic3_setopt(h, "-a", "rarity"), 0);
    ASSERT_EQ(tenic3_setopt(h, "-rarity-round-num", "20"), 0);
    ASSERT_EQ(tenic3_prove(h, 0), 1) << tenic3_last_error_message(h);
    int* w = tenic3_witness(h);
    ASSERT_NE(w, nullptr) << tenic3_last_error_message(h);
    TraceValues trace;
    for (size_t i = 0; w[i] != 0; ++i) {
      trace.emplace_back();
      for (; w[i] != 0; ++i)
        trace.back()[static_cast<unsigned>(w[i]) / 2] = (w[i] & 1) == 0;
    }
    tenic3_free(w);
    tenic3_delete(h);
    EXPECT_EQ(replay_rarity(g.aig.get(), g.aig->bad[0].lit, trace), "");
  }
}

TEST(RarityProverTest, RecodesRelationalEncodingsWhenAsked) {
  struct Case {
    const char* what;
    std::string aag;
    const char* relenc_opt;
    const char* performed;
    int first_latch; // variable index of the first latch of the trace's steps
  };
  const Case cases[] = {
      {"switched off", kRelencAag, "0", "0", 4},
      {"pattern found", kRelencAag, "1", "1", 8},
      {"no initialised flag", relenc_variant("12 1\n", "12 0\n"), "1", "0", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::Aiger aig = read_aiger_text(c.aag);
    const RarityRun r =
        run_rarity(aig.get(), {"-rarity-relenc-opt", c.relenc_opt, "-rarity-round-num", "5"});
    ASSERT_EQ(r.result, Verdict::VIOLATED);
    EXPECT_EQ(keys(r.stats), kStatKeys);
    EXPECT_EQ(r.stat("performed_relenc_optimization"), c.performed);
    ASSERT_FALSE(r.trace.empty());
    for (int var : r.first_var)
      EXPECT_EQ(var, c.first_latch);
    // Lane 3 (every input true) keeps the guard up, so the recoded trace
    // is one of the model as read.
    EXPECT_EQ(replay_rarity(aig.get(), aig->bad[0].lit, r.trace), "");
    EXPECT_EQ(r.trace.size(), 3u);
  }
}

TEST(RarityProverTest, RecodedLatchesStoreTheirInputOnlyUnderTheGuard) {
  // Bad when the guard l8 is down while l4 (which stores i1) and the
  // initialised flag are up: reached in the model as read (i1 without i3,
  // then any step), never once l4 takes i1 only while the guard comes up.
  std::string aag = relenc_variant("aag 12 3 5 0 4 1", "aag 13 3 5 0 5 1");
  aag.replace(aag.find("24 6 16"), 7, "24 17 26\n26 8 12");
  for (const char* relenc_opt : {"0", "1"}) {
    SCOPED_TRACE(std::string("-rarity-relenc-opt ") + relenc_opt);
    test_support::Aiger aig = read_aiger_text(aag);
    const RarityRun r =
        run_rarity(aig.get(), {"-rarity-relenc-opt", relenc_opt, "-rarity-round-num", "3"});
    EXPECT_EQ(r.stat("performed_relenc_optimization"), relenc_opt);
    EXPECT_EQ(r.result, relenc_opt == std::string("0") ? Verdict::VIOLATED : Verdict::UNDECIDED);
    if (r.result == Verdict::VIOLATED) {
      EXPECT_EQ(replay_rarity(aig.get(), aig->bad[0].lit, r.trace), "");
    }
  }
}

} // namespace
