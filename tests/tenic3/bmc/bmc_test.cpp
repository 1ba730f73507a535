// Bounded model checking: counterexample bounds, traces that replay on the
// AIGER record, lassos of justice properties, and the search limits, in
// every unrolling mode and with both solvers; on the generated model
// families, counterexamples at the bound berkeley-abc's bmc3 reports.
#include <gtest/gtest.h>

#include <algorithm>

#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "tenic3/bmc/BMC.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"

using tenic3::Verdict;

using tenic3::BMC;
using tenic3::Model;
using tenic3::Options;
using namespace tenic3_test;

namespace {

typedef tenic3::Prover::Trace Trace;

// A 2-bit counter counting up from 0; bad when it reaches 3.
const char* kCounterBad3 = "aag 6 0 2 0 4 1\n2 3\n4 11\n12\n6 4 3\n8 5 2\n10 7 9\n12 2 4\n";
// Input x, latch l := x; bad when l holds, under the constraint !x.
const char* kConstrained = "aag 2 1 1 0 0 1 1\n2\n4 2\n4\n3\n";
// A latch that stays 0; bad when it is 1.
const char* kSafe = "aag 1 0 1 0 0 1\n2 2\n2\n";
// A toggling latch that must be 1 infinitely often: violated by a lasso.
const char* kToggleJustice = "aag 1 0 1 0 0 0 0 1\n2 3\n1\n2\n";
// The counter above; justice: bit 0 and bit 1 infinitely often, fairness
// !bit 0 infinitely often.
const char* kCounterJustice =
    "aag 6 0 2 0 4 0 0 1 1\n2 3\n4 11\n2\n2\n4\n3\n6 4 3\n8 5 2\n10 7 9\n12 2 4\n";
// Input x, latch l := l | x: once l is set it stays set, so !l infinitely
// often needs x to stay false forever, which fairness x forbids.
const char* kNoLasso = "aag 3 1 1 0 1 0 0 1 1\n2\n4 7\n1\n5\n2\n6 3 5\n";

struct Config {
  const char* name;
  const char* incr_unroll;
  const char* solver;
  const char* non_incremental;
};

void PrintTo(const Config& c, std::ostream* os) {
  *os << c.name;
}

const Config kConfigs[] = {
    {"incremental minisat", "1", "minisat", "0"},
    {"incremental minisat-core", "1", "minisat-core", "0"},
    {"functional minisat", "0", "minisat", "0"},
    {"functional minisat-core", "0", "minisat-core", "0"},
    {"passes of 3", "1", "minisat", "3"},
    {"functional passes of 2", "0", "minisat-core", "2"},
};

Options options_for(const Config& c, int maxdepth = 0) {
  Options o;
  o.set("-bmc-incr-unroll", c.incr_unroll);
  o.set("-sat-solver", c.solver);
  o.set("-bmc-non-incremental", c.non_incremental);
  o.set("-maxdepth", std::to_string(maxdepth));
  return o;
}

std::string stat(BMC& bmc, const std::string& name) {
  for (auto& kv : bmc.get_stats())
    if (kv.first == name) return kv.second;
  return "<none>";
}

class BmcConfig : public ::testing::TestWithParam<Config> {};

TEST_P(BmcConfig, SafetyCounterexamplesReplay) {
  struct Case {
    const char* aag;
    int bound;
  } cases[] = {{kCounterBad3, 3}, {kConstrained, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aag);
    LoadedModel loaded = load_model(c.aag);
    AigerPtr& a = loaded.aig;
    Model& m = *loaded.model;
    BMC bmc(options_for(GetParam(), 6), &m, 0);
    Trace trace;
    EXPECT_EQ(bmc.get_counterexample_trace(&trace), -2);
    Verdict r = bmc.prove();
    if (c.bound < 0) {
      EXPECT_EQ(r, Verdict::UNDECIDED);
      EXPECT_EQ(bmc.get_counterexample_trace(&trace), -2);
      continue;
    }
    ASSERT_EQ(r, Verdict::VIOLATED);
    ASSERT_EQ(bmc.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), static_cast<size_t>(c.bound + 1));
    EXPECT_EQ(replay_safety(a.get(), a->bad[0].lit, trace), "");
  }
}

TEST_P(BmcConfig, JusticeLassosReplay) {
  for (const char* aag : {kToggleJustice, kCounterJustice}) {
    for (const char* mode : {"0", "1", "2"}) {
      SCOPED_TRACE(std::string(aag) + " encoding " + mode);
      AigerPtr a = read_aiger_text(aag);
      Options o = options_for(GetParam(), 12);
      o.set("-live-single-fairness-encoding", mode);
      Model m(&o);
      ASSERT_TRUE(m.init_from_aiger(a.get()));
      BMC bmc(o, &m, 0);
      ASSERT_EQ(bmc.prove(), Verdict::VIOLATED);
      Trace trace;
      int loop = bmc.get_counterexample_trace(&trace);
      ASSERT_GE(loop, 0);
      EXPECT_LT(loop, static_cast<int>(trace.size()));
      EXPECT_EQ(replay_lasso(a.get(), 0, trace, loop), "");
    }
  }
  LoadedModel loaded = load_model(kNoLasso);
  Model& m = *loaded.model;
  BMC bmc(options_for(GetParam(), 8), &m, 0);
  EXPECT_EQ(bmc.prove(), Verdict::UNDECIDED);
}

INSTANTIATE_TEST_SUITE_P(Modes, BmcConfig, ::testing::ValuesIn(kConfigs),
                         [](const ::testing::TestParamInfo<Config>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

struct Bounds : tenic3::Prover::SearchBoundCallback {
  mutable std::vector<unsigned> seen;
  void on_bound(unsigned b) const override { seen.push_back(b); }
};

// On a safe model: which bounds are checked (the callback hears each one
// that is, the progress lines name them) and the depth reached, for the
// limits and the pass size.
TEST(Bmc, SearchLimits) {
  struct Case {
    const char* maxdepth;
    const char* mindepth;
    const char* passes;
    const char* reached;
    std::vector<unsigned> checked;
    std::string progress;
  } cases[] = {
      {"10", "0", "0", "11", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, ""},
      {"8", "5", "0", "9", {5, 6, 7, 8}, ""},
      {"10",
       "0",
       "4",
       "12",
       {},
       "checking until bound 4\nchecking until bound 8\nchecking until bound 12\n"},
  };
  for (unsigned b : cases[0].checked)
    cases[0].progress += "checking bound " + std::to_string(b) + "\n";
  for (unsigned b : cases[1].checked)
    cases[1].progress += "checking bound " + std::to_string(b) + "\n";
  LoadedModel loaded = load_model(kSafe);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.maxdepth) + " " + c.mindepth + " " + c.passes);
    Options o;
    o.set("-maxdepth", c.maxdepth);
    o.set("-bmc-mindepth", c.mindepth);
    o.set("-bmc-non-incremental", c.passes);
    o.set("-verb", "1");
    BMC bmc(o, loaded.model.get(), 0);
    Bounds cb;
    EXPECT_TRUE(bmc.set_search_bound_callback(&cb));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(bmc.prove(), Verdict::UNDECIDED);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.progress);
    EXPECT_EQ(stat(bmc, "reached_depth"), c.reached);
    EXPECT_EQ(cb.seen, c.checked);
  }
}

// With a minimum depth above the counterexample's bound, the search still
// finds the shortest counterexample it checks.
TEST(Bmc, MinimumDepthSkipsShorterBounds) {
  LoadedModel loaded = load_model(kCounterBad3);
  AigerPtr& a = loaded.aig;
  Model& m = *loaded.model;
  Options o;
  o.set("-bmc-mindepth", "5");
  o.set("-maxdepth", "9");
  BMC bmc(o, &m, 0);
  // The counter wraps: 3 again at bound 7.
  ASSERT_EQ(bmc.prove(), Verdict::VIOLATED);
  Trace trace;
  bmc.get_counterexample_trace(&trace);
  EXPECT_EQ(trace.size(), 8u);
  EXPECT_EQ(replay_safety(a.get(), a->bad[0].lit, trace), "");
}

TEST(Bmc, StepwiseSearchAndHiddenVariables) {
  LoadedModel loaded = load_model(kCounterBad3);
  AigerPtr& a = loaded.aig;
  Model& m = *loaded.model;
  Options o;
  BMC bmc(o, &m, 0);
  for (int k = 0; k < 3; ++k)
    EXPECT_NE(bmc.prove_step(), Verdict::VIOLATED) << k;
  EXPECT_EQ(bmc.prove_step(), Verdict::VIOLATED);
  EXPECT_EQ(bmc.bound(), 4);
  EXPECT_EQ(bmc.prove_step(), Verdict::VIOLATED); // stays found, trace unchanged
  Trace trace, hidden;
  ASSERT_EQ(bmc.get_counterexample_trace(&trace), -1);
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(replay_safety(a.get(), a->bad[0].lit, trace), "");
  // Hiding bit 0 (given negated: the sign does not matter) keeps bit 1.
  std::vector<unsigned long> hide = {tenic3::AigManager::aig_not(m.statevars()[0])};
  ASSERT_EQ(bmc.get_counterexample_trace(&hidden, &hide), -1);
  for (size_t i = 0; i < trace.size(); ++i) {
    ASSERT_EQ(hidden[i].size(), 1u);
    EXPECT_EQ(tenic3::AigManager::aig_positive(hidden[i][0]), m.statevars()[1]);
  }
}

// Latches added to the model while a stepwise lasso search runs (as
// k-liveness adds its counters) only observe it: the lasso closes over the
// latches the search started with, and the trace does not list the new ones.
TEST(Bmc, StepwiseLassoSearchOverAGrowingModel) {
  for (const char* incremental : {"0", "1"}) {
    SCOPED_TRACE(std::string("incremental ") + incremental);
    LoadedModel loaded = load_model(kCounterJustice);
    Model& m = *loaded.model;
    Options o;
    o.set("-bmc-incr-unroll", incremental);
    BMC bmc(o, &m, 0);
    std::vector<unsigned long> added;
    // An observer: true until bit 0 of the counter is first false.
    auto add_observer = [&m, &added] {
      const unsigned long v = m.aig_mgr->aig_var(m.next_var_index++);
      m.add_aiger_latch(v, m.aig_mgr->aig_true(), m.aig_mgr->aig_and(v, m.statevars()[0]));
      added.push_back(v);
    };
    add_observer();
    Verdict r = Verdict::UNDECIDED;
    while (r != Verdict::VIOLATED && bmc.bound() < 12) {
      r = bmc.prove_step();
      add_observer();
    }
    ASSERT_EQ(r, Verdict::VIOLATED);
    Trace trace;
    const int loop = bmc.get_counterexample_trace(&trace);
    EXPECT_EQ(replay_lasso(loaded.aig.get(), 0, trace, loop), "");
    for (const auto& step : trace)
      for (unsigned long l : step)
        EXPECT_EQ(std::count(added.begin(), added.end(), tenic3::AigManager::aig_positive(l)), 0);
  }
}

// The frame bmc3 reports for the record's first output, or -1 when none is
// asserted within `frames` (or it explored every reachable state); -2 when
// its answer cannot be read.
int abc_bmc3_frame(const std::string& abc, const std::string& file, int frames) {
  test_support::RunResult r = test_support::run_program(
      {abc, "-c", "read " + file + "; bmc3 -F " + std::to_string(frames)});
  std::smatch m;
  if (std::regex_search(r.output, m, std::regex("asserted in frame ([0-9]+)")))
    return std::stoi(m[1]);
  if (r.output.find("No output asserted") != std::string::npos ||
      r.output.find("Explored all reachable states") != std::string::npos)
    return -1;
  return -2;
}

TEST(BmcGenerated, CounterexampleBoundsAgreeWithAbc) {
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) GTEST_SKIP() << "berkeley-abc is not installed";
  test_support::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const std::string& family : test_support::model_families()) {
    for (unsigned n : {3u, 5u, 7u}) {
      for (bool safe : {false, true}) {
        SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe" : " unsafe"));
        test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
        const std::string file = dir.path() + "/" + family + std::to_string(n) + ".aig";
        ASSERT_TRUE(aiger_open_and_write_to_file(g.aig.get(), file.c_str()));
        const int limit = 12;
        const int frame = abc_bmc3_frame(abc, file, limit);
        ASSERT_NE(frame, -2) << "unreadable answer of berkeley-abc";
        for (const char* incr : {"1", "0"}) {
          Model m(nullptr);
          ASSERT_TRUE(m.init_from_aiger(file));
          Options o;
          o.set("-bmc-incr-unroll", incr);
          o.set("-maxdepth", std::to_string(limit - 1));
          BMC bmc(o, &m, 0);
          if (frame < 0) {
            EXPECT_EQ(bmc.prove(), Verdict::UNDECIDED);
            continue;
          }
          ASSERT_EQ(bmc.prove(), Verdict::VIOLATED);
          Trace trace;
          ASSERT_EQ(bmc.get_counterexample_trace(&trace), -1);
          EXPECT_EQ(static_cast<int>(trace.size()), frame + 1);
          EXPECT_EQ(replay_safety(g.aig.get(), g.aig->bad[0].lit, trace), "");
        }
      }
    }
  }
}

// The justice property (the bad state infinitely often under the family's
// fairness) of an unsafe model is violated by a lasso that replays on the
// record; a safe model has none within the bound.
TEST(BmcGenerated, JusticeLassos) {
  for (const std::string& family : test_support::model_families()) {
    for (bool safe : {false, true}) {
      SCOPED_TRACE(family + (safe ? " safe" : " unsafe"));
      test_support::GeneratedModel g = test_support::generate(family, 3, safe, true);
      Model m(nullptr);
      ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
      ASSERT_EQ(m.properties().size(), 2u);
      Options o;
      o.set("-maxdepth", "20");
      BMC bmc(o, &m, 1);
      const Verdict r = bmc.prove();
      if (safe) {
        EXPECT_EQ(r, Verdict::UNDECIDED);
        continue;
      }
      ASSERT_EQ(r, Verdict::VIOLATED);
      Trace trace;
      const int loop = bmc.get_counterexample_trace(&trace);
      EXPECT_EQ(replay_lasso(g.aig.get(), 0, trace, loop), "");
    }
  }
}

} // namespace
