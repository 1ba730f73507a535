// Liveness to safety: in every encoding and around several engines, a
// recurring signal gives a lasso that replays on the record and a settling
// signal is proved, in agreement with IC3's k-liveness on the generated
// justice models; what it leaves undecided, and the bound callback it hands
// to the engine it wraps.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/ic3/explicit_state.h"
#include "tenic3/live/L2S.h"
#include "tenic3/live/live_run.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

using tenic3::L2S;
using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

typedef LiveAnswer Answer;

// Proves property prop of the record with the engine, the options given as
// switches.
Answer prove_with(aiger* aig, unsigned prop, const std::string& engine,
                  const std::vector<std::string>& args) {
  return prove_live(aig, prop, engine, args);
}

const char* const kEncodings[] = {"0", "1", "2"};
const char* const kEngines[] = {"l2s-ic3", "l2s-ind"};

// A ring of n stages holding one token: the signal recurs every n steps.
TEST(L2STest, RecurringSignalGivesALassoThatReplays) {
  for (unsigned n : {1u, 3u})
    for (bool enable : {false, true}) {
      test_support::GeneratedModel g = test_support::make_pulse(n, true, enable);
      for (const char* kind : kEncodings)
        for (const char* engine : {"l2s-ic3", "l2s-ind", "l2s-aic3", "ic3"}) {
          SCOPED_TRACE(std::to_string(n) + (enable ? " enabled" : "") + " kind " + kind + " " +
                       engine);
          Answer r = prove_with(g.aig.get(), 0, engine, {"-l2s-kind", kind, "-maxdepth", "20"});
          ASSERT_EQ(r.result, Verdict::VIOLATED);
          EXPECT_EQ(r.replay, "");
          EXPECT_GE(r.loop, 0);
        }
    }
}

// A line of n stages filled with zeros: the signal settles, the property
// holds. K-induction may leave it undecided, never refute it.
TEST(L2STest, SettlingSignalIsProved) {
  for (unsigned n : {1u, 3u}) {
    test_support::GeneratedModel g = test_support::make_pulse(n, false);
    for (const char* kind : kEncodings) {
      SCOPED_TRACE(std::to_string(n) + " kind " + kind);
      EXPECT_EQ(prove_with(g.aig.get(), 0, "l2s-ic3", {"-l2s-kind", kind}).result, Verdict::HOLDS);
      EXPECT_EQ(prove_with(g.aig.get(), 0, "l2s-aic3", {"-l2s-kind", kind}).result, Verdict::HOLDS);
      EXPECT_NE(
          prove_with(g.aig.get(), 0, "l2s-ind", {"-l2s-kind", kind, "-maxdepth", "12"}).result,
          Verdict::VIOLATED);
    }
  }
}

// On the generated families' justice properties the answers agree with
// IC3's k-liveness wherever both decide.
TEST(L2STest, AgreesWithKLiveness) {
  int decided = 0;
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      for (unsigned n : {3u, 4u}) {
        SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe" : " unsafe"));
        test_support::GeneratedModel g = test_support::generate(family, n, safe);
        ASSERT_EQ(g.aig->num_justice, 1u);
        const Answer klive =
            prove_with(g.aig.get(), 1, "ic3", {"-ic3-klive-max", "0", "-maxdepth", "30"});
        for (const char* engine : kEngines)
          for (const char* kind : kEncodings) {
            SCOPED_TRACE(std::string(engine) + " kind " + kind);
            const Answer r =
                prove_with(g.aig.get(), 1, engine, {"-l2s-kind", kind, "-maxdepth", "20"});
            if (r.result == Verdict::UNDECIDED || klive.result == Verdict::UNDECIDED) continue;
            ++decided;
            EXPECT_EQ(r.result, klive.result);
            if (r.result == Verdict::VIOLATED) {
              EXPECT_EQ(r.replay, "");
            }
          }
      }
  EXPECT_GT(decided, 10);
}

// The loop check compares the justice cone's latches only: a toggling
// justice latch loops every 2 steps, a ring of three latches outside its
// cone every 3. The lasso handed out is repeated until the whole state
// closes, and replays.
TEST(L2STest, LassoClosesOnLatchesOutsideTheJusticeCone) {
  AigerPtr aig = read_aiger_text("aag 4 0 4 0 0 0 0 1 0\n2 3\n4 8 1\n6 4\n8 6\n1\n2\n");
  for (const char* kind : kEncodings)
    for (const char* engine : {"l2s-ic3", "l2s-ind", "l2s-aic3"}) {
      SCOPED_TRACE(std::string(engine) + " kind " + kind);
      Answer r = prove_with(aig.get(), 0, engine, {"-l2s-kind", kind, "-maxdepth", "20"});
      ASSERT_EQ(r.result, Verdict::VIOLATED);
      EXPECT_EQ(r.replay, "");
      EXPECT_GE(r.loop, 0);
    }
}

// Random circuits (uninitialised latches, constraints and latches outside
// the justice cone among them): l2s-ic3 answers as the explicit-state
// search, l2s-ind never contradicts it, and every lasso replays.
TEST(L2STest, RandomCircuitsAgreeWithAnExplicitStateSearch) {
  std::mt19937 rng(98);
  unsigned violated = 0;
  for (int round = 0; round < 40; ++round) {
    std::string text;
    AigerPtr aig = random_justice_aig(rng, &text);
    ASSERT_TRUE(aig) << text;
    const bool expected = ExplicitGraph(aig.get()).fair_lasso(0);
    violated += expected;
    for (const char* kind : kEncodings)
      for (const char* engine : kEngines) {
        SCOPED_TRACE(text + engine + " kind " + kind);
        const Answer r =
            prove_with(aig.get(), aig->num_bad, engine, {"-l2s-kind", kind, "-maxdepth", "8"});
        if (std::string(engine) == "l2s-ic3") {
          ASSERT_EQ(r.result, expected ? Verdict::VIOLATED : Verdict::HOLDS);
        } else if (r.result != Verdict::UNDECIDED) {
          ASSERT_EQ(r.result, expected ? Verdict::VIOLATED : Verdict::HOLDS);
        }
        if (r.result == Verdict::VIOLATED) {
          EXPECT_EQ(r.replay, "");
        }
      }
  }
  EXPECT_GT(violated, 5u);
}

// The step case of k-induction compared every latch of the copy, the FIFO's
// data bits and their shadows included, and past depth 22 its simple paths
// became a pigeonhole query. With the loop check on the justice cone the
// answer at depth 23 comes as at the depths before.
TEST(L2STest, KInductionPastTheCliffDepth) {
  test_support::GeneratedModel g = test_support::generate("fifo", 2, true);
  for (const char* kind : kEncodings) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(prove_with(g.aig.get(), 1, "l2s-ind", {"-l2s-kind", kind, "-maxdepth", "23"}).result,
              Verdict::UNDECIDED);
  }
}

// Encoding 2 detects the loop on the current state: the wrapped engine's
// trace has one step more than the lasso, the step that repeats the loop
// start. Encodings 0 and 1 detect it one step early.
TEST(L2STest, LassoLengthByEncoding) {
  test_support::GeneratedModel g = test_support::make_pulse(3, true);
  for (const char* kind : kEncodings) {
    SCOPED_TRACE(kind);
    Options o;
    o.set("-l2s-kind", kind);
    Model m(&o);
    ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
    L2S l2s("bmc", o, &m, 0);
    ASSERT_EQ(l2s.prove(), Verdict::VIOLATED);
    Prover::Trace trace;
    const int loop = l2s.get_counterexample_trace(&trace);
    EXPECT_EQ(trace.size(), 3u);
    EXPECT_EQ(loop, 0);
    EXPECT_EQ(replay_lasso(g.aig.get(), 0, trace, loop), "");
  }
}

// Nothing to reduce: a safety property, an unknown encoding. The answer is
// 2, with no trace and no statistics; no invariant is ever given.
TEST(L2STest, LeavesUndecidedWhatItCannotReduce) {
  test_support::GeneratedModel g = test_support::generate("counter", 3, false);
  struct Case {
    unsigned prop;
    const char* kind;
  };
  for (const Case& c : {Case{0, "0"}, Case{1, "3"}, Case{1, "-1"}}) {
    SCOPED_TRACE(std::to_string(c.prop) + " kind " + c.kind);
    Options o;
    // The option refuses encodings outside 0-2; a C++ caller sets the field.
    o.l2s_kind = std::stoi(c.kind);
    Model m(&o);
    ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
    L2S l2s("ic3", o, &m, c.prop);
    EXPECT_EQ(l2s.prove(), Verdict::UNDECIDED);
    Prover::Trace trace;
    EXPECT_EQ(l2s.get_counterexample_trace(&trace), -2);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(l2s.get_stats().empty());
  }
  // A proof gives statistics but no invariant.
  test_support::GeneratedModel settling = test_support::make_pulse(2, false);
  Options o;
  Model m(&o);
  ASSERT_TRUE(m.init_from_aiger(settling.aig.get()));
  L2S l2s("ic3", o, &m, 0);
  EXPECT_EQ(l2s.prove(), Verdict::HOLDS);
  Prover::Clauses inv;
  EXPECT_FALSE(l2s.get_final_invariant(&inv));
  EXPECT_FALSE(l2s.get_stats().empty());
}

// The bound callback installed on L2S reaches the engine it wraps.
TEST(L2STest, HandsTheBoundCallbackToTheWrappedEngine) {
  BoundRecorder bounds;
  test_support::GeneratedModel g = test_support::make_pulse(2, false);
  Options o;
  o.set("-maxdepth", "3");
  Model m(&o);
  ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
  std::unique_ptr<Prover> p(Prover::get("l2s-ind", o, &m, 0));
  EXPECT_TRUE(p->set_search_bound_callback(&bounds));
  EXPECT_NE(p->prove(), Verdict::VIOLATED);
  EXPECT_FALSE(bounds.seen.empty());
  EXPECT_EQ(bounds.seen.front(), 0u);
}

} // namespace
