// Parametric BMC (generic and layering modes), the combined BMC/IC3 engine
// and parameter synthesis under liveness to safety, against brute force on
// generated parametric models: every reported region is bad and the final
// safe space holds exactly the good valuations.
#include "tenic3/bmc/ParamBMC.h"
#include "tenic3/ic3/ParamBMCIC3.h"
#include "tenic3/ic3/param_family.h"
#include "tenic3/live/ParamIC3L2S.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using tenic3::Verdict;

using tenic3::AigManager;
using tenic3::Options;
using tenic3::Prover;
using tenic3_test::make_param_run;
using tenic3_test::ParamFamily;
using tenic3_test::ParamRun;
using tenic3_test::Recorder;

namespace {

typedef std::vector<std::vector<unsigned long>> Clauses;

std::string stat(const tenic3::Stats& stats, const std::string& name) {
  for (const auto& [n, v] : stats)
    if (n == name) return v;
  return "<none>";
}

// Parametric BMC deep enough to reach every target (at most 6) finds every
// bad valuation; the regions' sizes add up in the statistics.
TEST(ParamBMC, GenericModeAgreesWithBruteForce) {
  struct Mode {
    const char* name;
    bool monotone;
    std::vector<std::string> options;
    int bound;
  };
  const std::vector<Mode> modes = {
      {"plain", false, {}, -1},
      {"monotonic", true, {"-paramic3-monotonic", "1"}, -1},
      {"atmost-1", true, {"-paramic3-monotonic", "1", "-paramic3-monotonic-atmost", "1"}, 1},
      {"functional-unrolling", false, {"-bmc-incr-unroll", "0"}, -1},
  };
  for (const Mode& mode : modes)
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(mode.name) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      ParamFamily f = tenic3_test::make_param_family(rng, 4, mode.monotone);
      std::vector<std::string> options = mode.options;
      options.insert(options.end(), {"-parambmc-maxdepth", "7"});
      ParamRun r = make_param_run("parambmc", f, 0, options);
      Recorder rec;
      ASSERT_TRUE(r.e->set_param_region_callback(&rec));
      ASSERT_EQ(r.e->prove(), Verdict::UNDECIDED);
      Clauses clauses;
      ASSERT_TRUE(r.e->get_final_invariant(&clauses));
      tenic3_test::expect_synthesis(f, f.bad_points(), rec.regions, clauses, mode.bound);
      const tenic3::Stats stats = r.e->get_stats();
      EXPECT_EQ(stat(stats, "num_bad_regions"), std::to_string(clauses.size()));
      unsigned sum = 0;
      std::istringstream card(stat(stats, "regions_cardinalities"));
      std::string entry;
      while (card >> entry)
        sum += static_cast<unsigned>(std::stoul(entry.substr(entry.find(':') + 1)));
      EXPECT_EQ(sum, clauses.size());
    }
}

// Violations in the initial states: bound 0 is checked again after each
// region (parametric BMC) and the initial check blocks them (parametric
// IC3); no bad valuation is reported twice.
TEST(ParamBMC, BadInitialStatesAreBlockedOneByOne) {
  ParamFamily f = tenic3_test::make_param_family_with(3, {{0, {-1}}, {2, {1, -2}}});
  const std::vector<char> bad = f.bad_points();
  for (const char* algorithm : {"parambmc", "paramic3"})
    for (const char* incremental : {"1", "0"}) {
      SCOPED_TRACE(std::string(algorithm) + " incremental " + incremental);
      ParamRun r = make_param_run(algorithm, f, 0,
                                  {"-parambmc-maxdepth", "4", "-bmc-incr-unroll", incremental});
      Recorder rec;
      r.e->set_param_region_callback(&rec);
      EXPECT_EQ(r.e->prove(),
                std::string(algorithm) == "parambmc" ? Verdict::UNDECIDED : Verdict::HOLDS);
      Clauses clauses;
      r.e->get_final_invariant(&clauses);
      tenic3_test::expect_synthesis(f, bad, rec.regions, clauses, -1);
      // No valuation is reported twice.
      for (unsigned a = 0; a < bad.size(); ++a) {
        unsigned holding = 0;
        for (const auto& region : rec.regions)
          holding += tenic3_test::cube_holds(f, a, region) ? 1 : 0;
        EXPECT_LE(holding, 1u) << "valuation " << a;
      }
    }
}

// A violation that no valuation avoids, or a callback refusing the first
// region, ends the search with a counterexample; the refused region stays
// unnegated as the only entry.
TEST(ParamBMC, StopsWithACounterexample) {
  std::mt19937 rng(3);
  ParamFamily always = tenic3_test::make_param_family(rng, 3, true, true);
  ParamRun r = make_param_run("parambmc", always, 0, {"-paramic3-monotonic", "1"});
  EXPECT_EQ(r.e->prove(), Verdict::VIOLATED);
  Prover::Trace trace;
  EXPECT_EQ(r.e->get_counterexample_trace(&trace), -1);
  EXPECT_FALSE(trace.empty());

  ParamFamily f = tenic3_test::make_param_family_with(2, {{3, {-1}}});
  ParamRun refused = make_param_run("parambmc", f, 0, {});
  Recorder rec;
  rec.stop_after = 1;
  refused.e->set_param_region_callback(&rec);
  EXPECT_EQ(refused.e->prove(), Verdict::VIOLATED);
  Clauses clauses;
  refused.e->get_final_invariant(&clauses);
  ASSERT_EQ(clauses.size(), 1u);
  EXPECT_EQ(clauses[0], rec.regions[0]);
  EXPECT_EQ(refused.e->get_counterexample_trace(&trace), -1);
}

// The layering mode finds the regions with fewest false parameters first,
// for every depth up to the bound at once.
TEST(ParamBMC, LayeringModeFindsSmallestCutSetsFirst) {
  ParamFamily f = tenic3_test::make_param_family_with(4, {{5, {-1, -2}}, {3, {-3}}, {6, {-4, -2}}});
  Options o;
  o.set("-paramic3-params-list", f.params_list);
  o.set("-paramic3-monotonic", "1");
  o.set("-paramic3-monotonic-layering", "1");
  o.set("-parambmc-maxdepth", "7");
  tenic3::Model m(&o);
  ASSERT_TRUE(m.init_from_aiger(f.aig.get()));
  tenic3::ParamBMC bmc(o, &m, 0, true);
  Recorder rec;
  bmc.set_param_region_callback(&rec);
  EXPECT_EQ(bmc.prove(), Verdict::UNDECIDED);
  ASSERT_EQ(rec.regions.size(), 3u);
  EXPECT_EQ(rec.regions[0].size(), 1u);
  Clauses clauses;
  bmc.get_final_invariant(&clauses);
  tenic3_test::expect_synthesis(f, f.bad_points(), rec.regions, clauses, -1);
}

// BMC finds the shallow regions, parametric IC3 the rest; when BMC finds
// them all, plain IC3 proves the rest and no parametric IC3 runs.
TEST(ParamBMCIC3, SynthesisesWithBmcThenIc3) {
  struct Mode {
    const char* name;
    std::vector<std::string> options;
  };
  const std::vector<Mode> modes = {
      {"shallow-bmc", {"-parambmc-maxdepth", "3"}},
      {"layered", {"-parambmc-maxdepth", "3", "-paramic3-monotonic-layering", "1"}},
      {"deep-bmc", {"-parambmc-maxdepth", "7"}},
  };
  for (const Mode& mode : modes)
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(mode.name) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      ParamFamily f = tenic3_test::make_param_family(rng, 4, true);
      std::vector<std::string> options = mode.options;
      options.insert(options.end(), {"-paramic3-monotonic", "1"});
      ParamRun r = make_param_run("parambmcic3", f, 0, options);
      const unsigned long constraint = r.m->constraint();
      Recorder rec;
      ASSERT_TRUE(r.e->set_param_region_callback(&rec));
      const std::vector<char> bad = f.bad_points();
      bool all_bad = true;
      for (char b : bad)
        all_bad = all_bad && b;
      ASSERT_EQ(r.e->prove(), all_bad ? Verdict::VIOLATED : Verdict::HOLDS);
      EXPECT_EQ(r.m->constraint(), constraint) << "the model's constraint is restored";
      if (all_bad) continue;
      Clauses clauses;
      ASSERT_TRUE(r.e->get_final_invariant(&clauses));
      tenic3_test::expect_synthesis(f, bad, rec.regions, clauses, -1);
      bool ic3_ran = false;
      for (const auto& [name, value] : r.e->get_stats())
        ic3_ran = ic3_ran || name.rfind("ic3_", 0) == 0;
      EXPECT_FALSE(std::string(mode.name) == "deep-bmc" && ic3_ran);
    }
}

// Liveness: "bad infinitely often" fails exactly for the valuations under
// which the counter can keep passing a target whose condition holds.
TEST(ParamIC3L2S, SynthesisesForALivenessProperty) {
  unsigned with_bad = 0;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    ParamFamily f = tenic3_test::make_param_family(rng, 3, false, false, 2, true);
    const std::vector<char> bad = f.bad_points(true);
    bool all_bad = true;
    for (char b : bad)
      all_bad = all_bad && b;
    ParamRun r = make_param_run("l2s-paramic3", f, 1, {});
    Recorder rec;
    EXPECT_FALSE(r.e->set_param_region_callback(&rec)) << "the callback is refused";
    ASSERT_EQ(r.e->prove(), all_bad ? Verdict::VIOLATED : Verdict::HOLDS);
    if (all_bad) continue;
    Clauses clauses;
    ASSERT_TRUE(r.e->get_final_invariant(&clauses));
    with_bad += tenic3_test::expect_synthesis(f, bad, {}, clauses, -1) ? 1 : 0;
    EXPECT_TRUE(rec.regions.empty());
  }
  EXPECT_GE(with_bad, 3u) << "too few models with bad valuations to tell";
  // On a safety property the engine answers 2 and has no clauses.
  std::mt19937 rng(1);
  ParamFamily f = tenic3_test::make_param_family(rng, 3, false, false, 2, true);
  ParamRun r = make_param_run("l2s-paramic3", f, 0, {});
  EXPECT_EQ(r.e->prove(), Verdict::UNDECIDED);
  Clauses clauses;
  EXPECT_FALSE(r.e->get_final_invariant(&clauses));
}

} // namespace
