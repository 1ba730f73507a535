// Stabilising-constraint extraction: which signals are found monotonic or
// fixed, what the constraint is made of, and how each encoding rewrites the
// property. Answers after extraction are compared with the engines' answers
// on the property as loaded in the C interface's differential test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tenic3/aig/AigManager.h"
#include "tenic3/live/LiveConstraintExtractor.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"

using tenic3::AigManager;
using tenic3::LiveConstraintExtractor;
using tenic3::Model;
using tenic3::Options;
using namespace tenic3_test;

namespace {

Options with(const std::vector<std::string>& args) {
  Options o;
  o.parse(args);
  return o;
}

// Input i (2); a (4) next 1; b (6) next 0; c (8) toggles; justice i.
// Once a and b are known monotonic their two frames are equal, so the
// constant next state fixes them too.
const char* const kRisingFalling = "aag 4 1 3 0 0 0 0 1 0\n2\n4 1\n6 0\n8 9\n1\n2\n";

TEST(LiveConstraintExtractorTest, MonotonicLatchesMakeTheConstraint) {
  LoadedModel l = load_model(kRisingFalling);
  Model& m = *l.model;
  LiveConstraintExtractor x(with({"-simpl-live-extract", "1"}), &m);
  const unsigned long a = m.statevars()[0], b = m.statevars()[1];
  const unsigned long s = x.extract_stabilizing_constraint(0);
  EXPECT_EQ(s, m.aig_mgr->aig_and(a, AigManager::aig_not(b)));
  ASSERT_EQ(x.constraints().size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    const LiveConstraintExtractor::Constraint& c = x.constraints()[k];
    EXPECT_EQ(c.kind, k < 2 ? 0 : 1);
    EXPECT_EQ(c.guard, k < 2 ? 0 : AigManager::aig_not(m.properties()[0].formula));
    EXPECT_TRUE(c.lit == a || c.lit == AigManager::aig_not(b)) << m.aig_mgr->aig2str(c.lit);
  }
}

TEST(LiveConstraintExtractorTest, EdgeCases) {
  struct Case {
    const char* what;
    const char* model;
    std::vector<std::string> args;
    size_t constraints;
    bool unchanged; // the property keeps its formula and the model its latches
  };
  const Case cases[] = {
      {"no latches", "aag 1 1 0 0 0 0 0 1 0\n2\n1\n2\n", {"-simpl-live-extract", "1"}, 0, true},
      {"one candidate",
       kRisingFalling,
       {"-simpl-live-extract", "1", "-simpl-live-extract-max", "1"},
       2,
       false},
      {"a toggling latch only",
       "aag 1 0 1 0 0 0 0 1 0\n2 3\n1\n2\n",
       {"-simpl-live-extract", "1"},
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedModel l = load_model(c.model);
    Model& m = *l.model;
    const unsigned long formula = m.properties()[0].formula;
    const size_t latches = m.statevars().size(), inputs = m.inputs().size();
    LiveConstraintExtractor x(with(c.args), &m);
    x(0);
    EXPECT_LE(x.constraints().size(), c.constraints);
    if (c.constraints > 0) {
      EXPECT_FALSE(x.constraints().empty());
    }
    EXPECT_EQ(m.properties()[0].formula == formula, c.unchanged);
    EXPECT_EQ(m.statevars().size() == latches && m.inputs().size() == inputs, c.unchanged);
  }
}

// Encoding 0 adds a fresh input and two latches each time; 1 conjoins the
// constraint to the justice signal; 2 to every fairness condition.
TEST(LiveConstraintExtractorTest, Encodings) {
  for (const char* encoding : {"0", "1", "2"}) {
    SCOPED_TRACE(std::string("encoding ") + encoding);
    LoadedModel l = load_model(kRisingFalling);
    Model& m = *l.model;
    const unsigned long justice = AigManager::aig_not(m.properties()[0].formula);
    for (int round = 1; round <= 2; ++round) {
      LiveConstraintExtractor x(
          with({"-simpl-live-extract", "1", "-live-extract-encoding", encoding}), &m);
      x(0);
      const unsigned long s =
          m.aig_mgr->aig_and(m.statevars()[0], AigManager::aig_not(m.statevars()[1]));
      const unsigned long now = AigManager::aig_not(m.properties()[0].formula);
      if (std::string(encoding) == "0") {
        EXPECT_EQ(m.statevars().size(), 3u + 2u * round);
        EXPECT_EQ(m.inputs().size(), 1u + round);
        EXPECT_NE(x.monitor_ok(), 0u);
        EXPECT_NE(x.monitor_started(), 0u);
        break;
      }
      EXPECT_EQ(m.statevars().size(), 3u);
      if (round == 1) {
        EXPECT_EQ(now, m.aig_mgr->aig_and(justice, s));
      }
      ASSERT_EQ(x.fairness().size(), 1u);
      EXPECT_EQ(x.fairness()[0].first, now);
    }
  }
}

} // namespace
