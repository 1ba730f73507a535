// Engines by algorithm name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tenic3/bmc/BMC.h"
#include "tenic3/bmc/ParamBMC.h"
#include "tenic3/ic3/AbsIC3.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/ParamBMCIC3.h"
#include "tenic3/ic3/ParamIC3.h"
#include "tenic3/itp/ItpMc.h"
#include "tenic3/live/L2S.h"
#include "tenic3/live/RLive.h"
#include "tenic3/live/ParamIC3L2S.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sim/RaritySimulationProver.h"

using tenic3::Verdict;

using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

// Checks which engine class each algorithm name gives, all over one tiny model and one set of
// options. The bmc, ic3 and aic3 engines are also run, and their verdicts compared. The loop then
// walks the names the prover lists and, branch by branch, expects a given class, an exception or a
// null pointer. Names outside that list come last and must give null.
TEST(ProverFactory, MakesBmcAndNamesTheRest) {
  // A latch that stays 0; bad when it is 1.
  LoadedModel loaded = load_model("aag 1 0 1 0 0 1\n2 2\n2\n");
  Model& m = *loaded.model;
  Options o;
  o.set("-maxdepth", "10");

  std::unique_ptr<Prover> bmc(Prover::get("bmc", o, &m, 0));
  // A null engine fails here too, since dynamic_cast of null is null; the assertion then ends the
  // test before prove() is called through it.
  ASSERT_NE(dynamic_cast<tenic3::BMC*>(bmc.get()), nullptr);
  // A bounded search that finds no violation proves nothing about greater depths, so the answer
  // stays open.
  EXPECT_EQ(bmc->prove(), Verdict::UNDECIDED);
  tenic3::Stats stats = bmc->get_stats();
  ASSERT_FALSE(stats.empty());
  // The first figure reads one more than the -maxdepth of 10.
  EXPECT_EQ(stats[0], std::make_pair(std::string("reached_depth"), std::string("11")));

  // The latch never becomes 1: IC3 proves it.
  std::unique_ptr<Prover> ic3(Prover::get("ic3", o, &m, 0));
  ASSERT_NE(dynamic_cast<tenic3::IC3*>(ic3.get()), nullptr);
  EXPECT_EQ(ic3->prove(), Verdict::HOLDS);

  // So does IC3 over the localisation abstraction.
  std::unique_ptr<Prover> aic3(Prover::get("aic3", o, &m, 0));
  ASSERT_NE(dynamic_cast<tenic3::AbsIC3*>(aic3.get()), nullptr);
  EXPECT_EQ(aic3->prove(), Verdict::HOLDS);

  // The other listed names are engines not built yet: no engine, no
  // exception, as for a name outside the list.
  for (const std::string& name : Prover::getnames()) {
    // Without the entry for ind, that name would fall through to the null check at the end of the
    // loop.
    if (name == "bmc" || name == "ic3" || name == "ind" || name == "aic3") continue;
    // Must come before the prefix test below, which would hold l2s-paramic3 to the L2S class.
    if (name == "paramic3" || name == "parambmc" || name == "parambmcic3" ||
        name == "l2s-paramic3") {
      std::unique_ptr<Prover> p(Prover::get(name, o, &m, 0));
      Prover* e = p.get();
      const bool made = name == "paramic3"      ? dynamic_cast<tenic3::ParamIC3*>(e) != nullptr
                        : name == "parambmc"    ? dynamic_cast<tenic3::ParamBMC*>(e) != nullptr
                        : name == "parambmcic3" ? dynamic_cast<tenic3::ParamBMCIC3*>(e) != nullptr
                                                : dynamic_cast<tenic3::ParamIC3L2S*>(e) != nullptr;
      EXPECT_TRUE(made) << name;
      continue;
    }
    if (name == "itp") {
      std::unique_ptr<Prover> p(Prover::get(name, o, &m, 0));
      EXPECT_NE(dynamic_cast<tenic3::ItpMc*>(p.get()), nullptr);
      continue;
    }
    // The other interpolation engines need a proof-producing back end from
    // the start.
    if (name == "itps" || name == "dar" || name == "avy") {
      EXPECT_THROW(Prover::get(name, o, &m, 0), Prover::error) << name;
      continue;
    }
    if (name == "rlive") {
      std::unique_ptr<Prover> p(Prover::get(name, o, &m, 0));
      EXPECT_NE(dynamic_cast<tenic3::RLive*>(p.get()), nullptr) << name;
      continue;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (name.rfind("l2s-", 0) == 0) {
      std::unique_ptr<Prover> p(Prover::get(name, o, &m, 0));
      EXPECT_NE(dynamic_cast<tenic3::L2S*>(p.get()), nullptr) << name;
      continue;
    }
    if (name == "rarity") {
      std::unique_ptr<Prover> p(Prover::get(name, o, &m, 0));
      EXPECT_NE(dynamic_cast<tenic3::RaritySimulationProver*>(p.get()), nullptr);
      continue;
    }
    // A listed name with no branch above must give null, so one that starts to return an engine
    // fails here until it gets a branch.
    EXPECT_EQ(Prover::get(name, o, &m, 0), nullptr) << name;
  }
  // Names match by exact case, and the l2s- prefix alone, or before bmc, rlive, rarity or another
  // l2s- name, makes no engine.
  for (const char* name : {"", "IC3", "l2s-", "l2s-bmc", "l2s-rlive", "l2s-rarity", "l2s-l2s-ic3"})
    EXPECT_EQ(Prover::get(name, o, &m, 0), nullptr) << name;
}

} // namespace
