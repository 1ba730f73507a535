// The initial check of IC3: on the generated families it fails exactly when
// the bad state is first reached within K steps, with a trace of that many
// steps plus one that replays on the AIGER record to the bad state.
#include <gtest/gtest.h>

#include <string>

#include "support/aiger_models.h"
#include "tenic3/ic3/ic3_test_access.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"

using tenic3::Verdict;

using tenic3::IC3;
using tenic3::Model;
using tenic3::Options;
using namespace tenic3_test;

namespace {

TEST(IC3InitCheckTest, AgreesWithTheKnownBadFrame) {
  int failures = 0;
  for (const std::string& family : test_support::model_families())
    for (bool safe : {false, true})
      for (unsigned n : {3u, 5u})
        for (int k : {-1, 0, 2, 4})
          for (bool simple : {false, true}) {
            SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe" : " unsafe") +
                         " unroll " + std::to_string(k) + (simple ? " simple cnf" : ""));
            test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
            Options opts;
            opts.parse({"-ic3-unroll", std::to_string(k), "-cnf-algo", simple ? "1" : "0"});
            Model model(&opts);
            ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
            IC3 ic3(opts, &model, 0);
            ASSERT_TRUE(ic3.initialize());
            const bool fails = g.bad_frame >= 0 && g.bad_frame <= std::max(k, 0);
            ASSERT_EQ(ic3.check_init(), !fails);
            if (!fails) {
              EXPECT_TRUE(tenic3::IC3TestAccess::trace(ic3).empty());
              EXPECT_EQ(tenic3::IC3TestAccess::trace_loop(ic3), -2);
              continue;
            }
            ++failures;
            EXPECT_EQ(tenic3::IC3TestAccess::trace(ic3).size(),
                      static_cast<size_t>(g.bad_frame) + 1);
            EXPECT_TRUE(tenic3::IC3TestAccess::trace_final(ic3));
            EXPECT_EQ(tenic3::IC3TestAccess::trace_loop(ic3), -1);
            EXPECT_EQ(
                replay_safety(g.aig.get(), g.aig->bad[0].lit, tenic3::IC3TestAccess::trace(ic3)),
                "");
            for (const auto& step : tenic3::IC3TestAccess::trace(ic3))
              EXPECT_TRUE(std::is_sorted(step.begin(), step.end(), IC3::cube_lt));
          }
  EXPECT_GT(failures, 8);
}

// A latch reset to 0 that is bad while 0: the check fails in the initial
// state itself, also without unrolling.
TEST(IC3InitCheckTest, InitiallyViolated) {
  for (const char* k : {"0", "4"}) {
    Options opts;
    opts.parse({"-ic3-unroll", k});
    LoadedModel l = load_model("aag 1 0 1 0 0 1\n2 3\n3\n", &opts);
    IC3 ic3(opts, l.model.get(), 0);
    ic3.initialize();
    EXPECT_FALSE(ic3.check_init());
    ASSERT_EQ(tenic3::IC3TestAccess::trace(ic3).size(), 1u);
    EXPECT_EQ(
        tenic3::IC3TestAccess::trace(ic3)[0],
        std::vector<unsigned long>{tenic3::AigManager::aig_not(l.model->aig_mgr->aig_var(1))});
  }
}

// A state that violates the property under the constraint, from which the
// constraint cannot hold one step later (latch l reset 0, next true; bad
// always; constraint !l): the check fails at step 0 whatever the look-ahead,
// and so does the whole run.
TEST(IC3InitCheckTest, ViolationNeedsTheConstraintOnlyUpToItsStep) {
  const char* aag = "aag 1 0 1 0 0 1 1\n2 1\n1\n3\n";
  for (const char* k : {"0", "1", "4"}) {
    SCOPED_TRACE(std::string("unroll ") + k);
    Options opts;
    opts.parse({"-ic3-unroll", k});
    LoadedModel l = load_model(aag, &opts);
    IC3 ic3(opts, l.model.get(), 0);
    ic3.initialize();
    EXPECT_FALSE(ic3.check_init());
    ASSERT_EQ(tenic3::IC3TestAccess::trace(ic3).size(), 1u);
    EXPECT_EQ(replay_safety(l.aig.get(), l.aig->bad[0].lit, tenic3::IC3TestAccess::trace(ic3)), "");
    IC3 run(opts, l.model.get(), 0);
    EXPECT_EQ(run.prove(), Verdict::VIOLATED);
  }
}

} // namespace
