// Parametric IC3 against brute force: on generated parametric models, every
// reported region is bad (explicit-state search with the parameters fixed to
// any valuation inside it finds the bad state), and after a proof the
// blocking clauses exclude exactly the bad valuations (within the
// cardinality bound when one is set). Also the construction errors, the
// callbacks, and the probability of the regions against counting.
#include "tenic3/ic3/ParamIC3.h"
#include "tenic3/ic3/param_family.h"
#include "qrx_ic3/forked_run.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using tenic3::Verdict;

using tenic3::AigManager;
using tenic3::Options;
using tenic3::ParamIC3;
using tenic3::Prover;
using tenic3_test::clauses_hold;
using tenic3_test::make_param_run;
using tenic3_test::ParamFamily;
using tenic3_test::ParamRun;
using tenic3_test::Recorder;

namespace {

typedef std::vector<std::vector<unsigned long>> Clauses;

struct Mode {
  const char* name;
  bool monotone;
  std::vector<std::string> options;
  int bound; // completeness holds for valuations with at most this many false (-1: all)
};

// Every region reported is bad, the clauses keep every good valuation, and
// every bad valuation within the bound is excluded.
TEST(ParamIC3, RegionsAndSafeSpaceAgreeWithBruteForce) {
  const std::vector<Mode> modes = {
      {"plain", false, {}, -1},
      {"plain-no-cubegen", false, {"-ic3-cubegen", "0"}, -1},
      {"monotonic", true, {"-paramic3-monotonic", "1"}, -1},
      {"monotonic-not-preferred",
       true,
       {"-paramic3-monotonic", "1", "-paramic3-params-monotonic-preferred", "0"},
       -1},
      {"atmost-1", true, {"-paramic3-monotonic", "1", "-paramic3-monotonic-atmost", "1"}, 1},
      {"atmost-2-adder",
       true,
       {"-paramic3-monotonic", "1", "-paramic3-monotonic-atmost", "2", "-paramic3-card-adder", "1"},
       2},
      {"layering-1", true, {"-paramic3-monotonic", "1", "-paramic3-monotonic-layering", "1"}, -1},
      {"layering-2", true, {"-paramic3-monotonic", "1", "-paramic3-monotonic-layering", "2"}, -1},
      {"layering-atmost-2",
       true,
       {"-paramic3-monotonic", "1", "-paramic3-monotonic-layering", "1",
        "-paramic3-monotonic-atmost", "2"},
       2},
  };
  for (const Mode& mode : modes)
    for (unsigned seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(std::string(mode.name) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      ParamFamily f = tenic3_test::make_param_family(rng, 4, mode.monotone);
      const std::vector<char> bad = f.bad_points();
      Options o;
      o.set("-paramic3-params-list", f.params_list);
      for (std::size_t i = 0; i < mode.options.size(); i += 2)
        o.set(mode.options[i], mode.options[i + 1]);
      tenic3::Model m(&o);
      ASSERT_TRUE(m.init_from_aiger(f.aig.get()));
      const unsigned long constraint = m.constraint();
      std::unique_ptr<Prover> e(Prover::get("paramic3", o, &m, 0));
      ASSERT_NE(e, nullptr);
      Recorder rec;
      ASSERT_TRUE(e->set_param_region_callback(&rec));
      bool all_bad = true;
      for (char b : bad)
        all_bad = all_bad && b;
      // When every valuation is bad, blocking them all leaves no initial
      // state: a counterexample.
      ASSERT_EQ(e->prove(), all_bad && mode.bound < 0 ? Verdict::VIOLATED : Verdict::HOLDS);
      EXPECT_EQ(m.constraint(), constraint) << "the model's constraint is restored";
      Clauses clauses;
      ASSERT_TRUE(e->get_final_invariant(&clauses));
      const bool any_bad = tenic3_test::expect_synthesis(f, bad, rec.regions, clauses, mode.bound);
      EXPECT_TRUE(!any_bad || !rec.regions.empty());
      for (const auto& r : rec.regions)
        for (unsigned long l : r)
          EXPECT_TRUE(!mode.monotone || AigManager::aig_is_negated(l))
              << "monotonic regions list false parameters";
      const tenic3::Stats stats = e->get_stats();
      ASSERT_FALSE(stats.empty());
      EXPECT_EQ(stats.back().first, "num_bad_regions");
    }
}

TEST(ParamIC3, ViolationNoValuationAvoidsIsACounterexample) {
  for (const char* monotonic : {"0", "1"})
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::mt19937 rng(seed);
      ParamFamily f = tenic3_test::make_param_family(rng, 3, true, true);
      ParamRun s = make_param_run("paramic3", f, 0, {"-paramic3-monotonic", monotonic});
      EXPECT_EQ(s.e->prove(), Verdict::VIOLATED);
      Prover::Trace trace;
      EXPECT_EQ(s.e->get_counterexample_trace(&trace), -1);
      EXPECT_FALSE(trace.empty());
    }
}

// A layered run whose whole space is bad answers with the counterexample
// of the layer that found it, as the run without layers does.
TEST(ParamIC3, LayeredRunWithWholeSpaceBadGivesItsCounterexample) {
  for (const char* layering : {"1", "2"})
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string("layering ") + layering + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      ParamFamily f = tenic3_test::make_param_family(rng, 3, true, true);
      ParamRun s = make_param_run(
          "paramic3", f, 0, {"-paramic3-monotonic", "1", "-paramic3-monotonic-layering", layering});
      EXPECT_EQ(s.e->prove(), Verdict::VIOLATED);
      Prover::Trace trace;
      EXPECT_EQ(s.e->get_counterexample_trace(&trace), -1);
      EXPECT_FALSE(trace.empty());
    }
}

// Without parameters the engine answers like IC3, layered too: there the
// first layer is the whole space and the search ends with it (under a
// watchdog that only turns a search without end into a failure).
TEST(ParamIC3, WithoutParametersAnswersLikeIc3) {
  const std::vector<std::vector<std::string>> modes = {
      {},
      {"-paramic3-monotonic", "1", "-paramic3-monotonic-layering", "1"},
      {"-paramic3-monotonic", "1", "-paramic3-monotonic-layering", "2"},
  };
  for (std::size_t mode = 0; mode < modes.size(); ++mode)
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      ParamFamily f = tenic3_test::make_param_family(rng, 2, mode > 0);
      bool any_bad = false;
      for (char b : f.bad_points())
        any_bad = any_bad || b;
      f.params_list.clear();
      const int r = qrx_ic3_test::run_forked(120, [&] {
        ParamRun s = make_param_run("paramic3", f, 0, modes[mode]);
        return static_cast<int>(s.e->prove());
      });
      EXPECT_EQ(r, static_cast<int>(any_bad ? Verdict::VIOLATED : Verdict::HOLDS));
    }
}

TEST(ParamIC3, ConstructionErrorsCarryTheirTexts) {
  std::mt19937 rng(5);
  ParamFamily f = tenic3_test::make_param_family(rng, 2, false);
  const std::string p0 = std::to_string(f.param_var(0)), p1 = std::to_string(f.param_var(1));
  const std::string input = std::to_string(f.aig->inputs[0].lit / 2);
  const std::string counter_bit = std::to_string(f.aig->latches[0].lit / 2);
  struct Case {
    std::string params, probs, error;
  };
  const std::vector<Case> cases = {
      {p0 + " " + p0, "", "duplicate parameter"},
      {input, "", "parameter is not a state var"},
      {counter_bit, "", "parameter is not a frozen var"},
      {p0 + " " + p1, "0.5", "too few probabilities"},
      {p0 + " " + p1, "0.5 0.5 0.5", "too many probabilities"},
      {p0 + " " + p1, "1.5 0.5", "invalid probability value"},
      {p0 + " " + p1 + " x " + counter_bit, "", ""},
      {"", "0.5", ""},
  };
  for (const Case& c : cases) {
    Options o;
    o.set("-paramic3-params-list", c.params);
    o.set("-paramic3-params-prob", c.probs);
    tenic3::Model m(&o);
    ASSERT_TRUE(m.init_from_aiger(f.aig.get()));
    try {
      ParamIC3 e(o, &m, 0);
      EXPECT_EQ(c.error, "") << c.params << " / " << c.probs;
      if (c.params.find('x') != std::string::npos) {
        EXPECT_EQ(e.parameters().size(), 2u);
      }
    } catch (const Prover::error& err) {
      EXPECT_EQ(std::string(err.what()), c.error) << c.params << " / " << c.probs;
    }
  }
}

// A callback that refuses the first region stops a single run with
// Interrupted, the region left unnegated; a layered run answers 1.
TEST(ParamIC3, RefusingCallbackStopsTheSearch) {
  std::mt19937 rng(2);
  ParamFamily f = tenic3_test::make_param_family(rng, 3, true);
  for (const char* layering : {"0", "1"}) {
    ParamRun s = make_param_run(
        "paramic3", f, 0, {"-paramic3-monotonic", "1", "-paramic3-monotonic-layering", layering});
    ParamIC3& e = static_cast<ParamIC3&>(*s.e);
    Recorder rec;
    rec.stop_after = 1;
    e.set_param_region_callback(&rec);
    if (std::string(layering) == "0") {
      try {
        e.prove();
        FAIL() << "no interruption";
      } catch (const ParamIC3::Interrupted& i) {
        EXPECT_EQ(i.by_callback, 1);
      }
      ASSERT_FALSE(e.clauses.empty());
      EXPECT_EQ(e.clauses.back(), rec.regions.front());
    } else {
      EXPECT_EQ(e.prove(), Verdict::HOLDS);
      Clauses clauses;
      e.get_final_invariant(&clauses);
      EXPECT_TRUE(clauses.empty()) << "an interrupted layer hands nothing on";
    }
    EXPECT_EQ(rec.regions.size(), 1u);
  }
}

// A stand-alone engine hands out an irredundant clause list; a layered one
// its clauses as found. The frame report shows the count and sizes.
TEST(ParamIC3, FinalClausesAndFrameReport) {
  std::mt19937 rng(4);
  ParamFamily f = tenic3_test::make_param_family(rng, 2, true);
  for (const char* layering : {"0", "1"}) {
    ParamRun s = make_param_run(
        "paramic3", f, 0, {"-paramic3-monotonic", "1", "-paramic3-monotonic-layering", layering});
    ParamIC3& e = static_cast<ParamIC3&>(*s.e);
    const unsigned long a = s.m->aig_mgr->aig_var(static_cast<int>(f.param_var(0)));
    const unsigned long b = s.m->aig_mgr->aig_var(static_cast<int>(f.param_var(1)));
    e.clauses = {{AigManager::aig_not(a), AigManager::aig_not(b)}, {AigManager::aig_not(a)}};
    Clauses out;
    ASSERT_TRUE(e.get_final_invariant(&out));
    if (std::string(layering) == "0") {
      EXPECT_EQ(out, Clauses({{AigManager::aig_not(a)}}));
    } else {
      EXPECT_EQ(out, e.clauses);
    }
  }
  ParamRun s = make_param_run("paramic3", f, 0, {"-paramic3-monotonic", "1"});
  ParamIC3& e = static_cast<ParamIC3&>(*s.e);
  e.num_bad_regions = 3;
  e.min_region_size = 1;
  e.max_region_size = 2;
  testing::internal::CaptureStdout();
  e.print_frames_extra();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " [3<1,2>]");
  ParamRun plain = make_param_run("paramic3", f, 0, {});
  static_cast<ParamIC3&>(*plain.e).num_bad_regions = 3;
  testing::internal::CaptureStdout();
  static_cast<ParamIC3&>(*plain.e).print_frames_extra();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " [3]");
}

// The probability of the union of the regions, on a BDD, against counting
// over every valuation.
TEST(ParamIC3, RegionProbabilityAgreesWithCounting) {
  std::mt19937 rng(9);
  ParamFamily f = tenic3_test::make_param_family(rng, 5, false);
  for (int round = 0; round < 20; ++round) {
    std::vector<double> probs;
    std::string prob_text;
    for (unsigned i = 0; i < 5; ++i) {
      probs.push_back((rng() % 101) / 100.0);
      prob_text += std::to_string(probs.back()) + " ";
    }
    ParamRun s = make_param_run("paramic3", f, 0, {"-paramic3-params-prob", prob_text});
    ParamIC3& e = static_cast<ParamIC3&>(*s.e);
    tenic3::Model& m = *s.m;
    const unsigned n = 1 + rng() % 4;
    for (unsigned k = 0; k < n; ++k) {
      std::vector<unsigned long> clause;
      for (unsigned i = 0; i < 5; ++i)
        if (rng() % 3 == 0) {
          const unsigned long x = m.aig_mgr->aig_var(static_cast<int>(f.param_var(i)));
          clause.push_back((rng() & 1) ? AigManager::aig_not(x) : x);
        }
      e.clauses.push_back(clause);
    }
    double expected = 0;
    for (unsigned a = 0; a < 32; ++a) {
      if (clauses_hold(f, a, e.clauses)) continue;
      double w = 1;
      for (unsigned i = 0; i < 5; ++i)
        w *= ((a >> i) & 1u) ? probs[i] : 1 - probs[i];
      expected += w;
    }
    EXPECT_NEAR(e.compute_current_prob(), expected, 1e-9) << "round " << round;
  }
}

TEST(ParamIC3, RegionProbabilityCases) {
  std::mt19937 rng(4);
  ParamFamily f = tenic3_test::make_param_family(rng, 2, true);
  ParamRun s = make_param_run("paramic3", f, 0, {"-paramic3-params-prob", "0.9 0.8"});
  ParamIC3& e = static_cast<ParamIC3&>(*s.e);
  tenic3::Model& m = *s.m;
  const unsigned long a = m.aig_mgr->aig_var(static_cast<int>(f.param_var(0)));
  const unsigned long b = m.aig_mgr->aig_var(static_cast<int>(f.param_var(1)));
  EXPECT_EQ(e.compute_current_prob(), 0.0) << "no region";
  e.clauses = {{a}};
  EXPECT_NEAR(e.compute_current_prob(), 0.1, 1e-12);
  e.clauses = {{a}, {b}};
  EXPECT_NEAR(e.compute_current_prob(), 0.28, 1e-12);
  e.clauses = {{}};
  EXPECT_EQ(e.compute_current_prob(), 1.0) << "a region with no literal";
  // The error test.
  e.current_prob = 0.28;
  e.missing_prob = 0.3;
  EXPECT_FALSE(e.reached_prob_threshold()) << "an error bound of 0 never holds";
}

// Reaching the bound on the probability error ends the layers with 1 and
// says so.
TEST(ParamIC3, ProbabilityErrorBoundEndsLayering) {
  // Cut sets {a} and {b, c}: the first layer finds one region, the second
  // is needed for the other.
  ParamFamily f = tenic3_test::make_param_family_with(4, {{3, {-1}}, {5, {-2, -3}}});
  ParamRun s = make_param_run("paramic3", f, 0,
                              {"-paramic3-params-prob", "0.9 0.9 0.9 0.9",
                               "-paramic3-params-prob-err", "1000", "-paramic3-monotonic", "1",
                               "-paramic3-monotonic-layering", "1", "-verb", "1"});
  ParamIC3& e = static_cast<ParamIC3&>(*s.e);
  testing::internal::CaptureStdout();
  const Verdict r = e.prove();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, Verdict::HOLDS);
  EXPECT_NE(out.find("lprob: current = 1.0000000000e-01"), std::string::npos) << out;
  EXPECT_NE(out.find("reached bound on the probability error (1000.000)"), std::string::npos)
      << out;
  EXPECT_EQ(e.num_bad_regions, 1u) << "the second layer never ran";
  EXPECT_NE(out.find("final probability = "), std::string::npos) << out;
}

} // namespace
