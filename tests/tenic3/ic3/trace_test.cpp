// Counterexample traces of IC3's blocking search: replayed in ternary
// simulation, every step lists the latch values that the recorded first
// state and inputs determine, and the trace replays on the record in the
// test simulator, listed latch values included.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/ic3/explicit_state.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

using tenic3::AigManager;
using tenic3_test::ExplicitGraph;
using tenic3_test::replay_safety;

namespace {

TEST(IC3TraceTest, ReplayedStepsListTheDeterminedLatchValues) {
  for (const std::string& family : test_support::model_families())
    for (unsigned n : {3u, 5u})
      for (const char* unroll : {"0", "2", "4"}) {
        SCOPED_TRACE(family + " " + std::to_string(n) + " unroll " + unroll);
        test_support::GeneratedModel g = test_support::generate(family, n, false, false);
        tenic3::Options opts;
        opts.parse({"-ic3-unroll", unroll});
        tenic3::Model model(&opts);
        ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
        tenic3::IC3 ic3(opts, &model, 0);
        ASSERT_EQ(ic3.prove(), Verdict::VIOLATED);
        tenic3::Prover::Trace trace;
        ASSERT_EQ(ic3.get_counterexample_trace(&trace), -1);
        ASSERT_EQ(static_cast<int>(trace.size()), g.bad_frame + 1);
        EXPECT_EQ(replay_safety(g.aig.get(), g.aig->bad[0].lit, trace), "");
        // Every latch of these circuits starts at a constant.
        unsigned listed = 0;
        for (unsigned long l : trace[0])
          if (model.is_statevar(AigManager::aig_positive(l))) ++listed;
        EXPECT_EQ(listed, g.aig->num_latches);
        for (std::size_t i = 1; i < trace.size(); ++i) {
          unsigned latches = 0;
          for (unsigned long l : trace[i])
            if (model.is_statevar(AigManager::aig_positive(l))) ++latches;
          EXPECT_GT(latches, 0u) << "step " << i;
        }
        // A second call gives the same trace.
        tenic3::Prover::Trace again;
        EXPECT_EQ(ic3.get_counterexample_trace(&again), -1);
        EXPECT_EQ(again, trace);
      }
}

// Random circuits with uninitialised latches and constraints: the answer
// is that of the explicit-state search; every trace replays on the record
// (listed latch values included) and every invariant holds by enumeration,
// with and without look-ahead.
TEST(IC3TraceTest, RandomCircuitsAgreeWithAnExplicitStateSearch) {
  std::mt19937 rng(1754);
  unsigned unsafe = 0, safe = 0;
  for (int round = 0; round < 150; ++round) {
    const std::string text =
        tenic3_test::random_aag(rng, 1 + rng() % 2, 2 + rng() % 3, 5 + rng() % 6);
    tenic3_test::AigerPtr aig = tenic3_test::read_aiger_text(text);
    const bool expected = ExplicitGraph(aig.get()).reaches_bad(0);
    (expected ? unsafe : safe)++;
    for (const char* unroll : {"0", "2", "4"}) {
      SCOPED_TRACE(text + "unroll " + unroll);
      tenic3::Options opts;
      opts.parse({"-ic3-unroll", unroll});
      tenic3::Model model(&opts);
      ASSERT_TRUE(model.init_from_aiger(aig.get()));
      tenic3::IC3 ic3(opts, &model, 0);
      ASSERT_EQ(ic3.prove(), expected ? Verdict::VIOLATED : Verdict::HOLDS);
      tenic3::Prover::Trace trace;
      tenic3::Prover::Clauses inv;
      if (expected) {
        ASSERT_EQ(ic3.get_counterexample_trace(&trace), -1);
        EXPECT_EQ(replay_safety(aig.get(), aig->bad[0].lit, trace), "");
      } else {
        ASSERT_TRUE(ic3.get_final_invariant(&inv));
        EXPECT_EQ(tenic3_test::invariant_fault(model, inv, model.properties()[0].formula), "");
      }
    }
  }
  EXPECT_GT(unsafe, 10u);
  EXPECT_GT(safe, 10u);
}

} // namespace
