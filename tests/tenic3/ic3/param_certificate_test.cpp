// The certificates of parametric proofs: the parametric engines' witness is
// the safe region over the parameters, not an invariant of the whole model,
// and reading it as one refused every such proof. Through the C interface
// every proof of paramic3 (plain, monotonic, bounded, layered) and of
// parambmcic3 must check, on a model without parameters, on generated
// parametric models and on a constrained pipeline design; a region over a
// latch that is not a parameter is refused.
#include "libs/aiger/aiger.h"
#include "support/aiger_models.h"
#include "support/tests_dir.h"
#include "tenic3/api/tenic3.h"
#include "tenic3/ic3/ParamIC3.h"
#include "tenic3/ic3/param_family.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/proof/ProofChecker.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Settings;

// prove, then check_witness when the property holds: (result, check).
std::pair<int, int> prove_and_check(aiger* aig, const Settings& settings) {
  tenic3_t* h = tenic3_new();
  EXPECT_EQ(tenic3_init(h, aig), 0);
  for (const auto& [name, value] : settings)
    EXPECT_EQ(tenic3_setopt(h, name.c_str(), value.c_str()), 0) << name;
  const int result = tenic3_prove(h, 0);
  const int checked = result == 0 ? tenic3_check_witness(h) : -2;
  if (checked == -1) ADD_FAILURE() << tenic3_last_error_message(h);
  tenic3_delete(h);
  return {result, checked};
}

const std::vector<Settings> kEngines = {
    {{"-a", "paramic3"}},
    {{"-a", "paramic3"}, {"-paramic3-monotonic", "1"}},
    {{"-a", "paramic3"}, {"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-atmost", "1"}},
    {{"-a", "paramic3"}, {"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-layering", "1"}},
    {{"-a", "paramic3"}, {"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-layering", "2"}},
    {{"-a", "parambmcic3"}, {"-parambmc-maxdepth", "4"}},
    {{"-a", "parambmcic3"}, {"-parambmc-maxdepth", "4"}, {"-paramic3-monotonic", "1"}},
};

std::string describe(const Settings& settings) {
  std::string s;
  for (const auto& [name, value] : settings)
    s += " " + name + " " + value;
  return s;
}

} // namespace

TEST(ParamCertificate, ParametricRegionReadAsAnInvariantRefusedTheProof) {
  // One latch that stays 0 and is bad when 1: safe without parameters.
  test_support::AigerBuilder b(0, 1);
  b.set_next(0, 0);
  test_support::Aiger trivial = b.finish(b.latch(0), false);
  test_support::Aiger mac = test_support::make_aiger();
  const std::string fixture = std::string(WARDEX_TESTS_DIR) +
                              "/tenic3/fixtures/lookahead_lifting_breaks_constraint_mac_stall.aig";
  ASSERT_EQ(aiger_open_and_read_from_file(mac.get(), fixture.c_str()), nullptr);
  int proofs = 0;
  for (const Settings& engine : kEngines) {
    SCOPED_TRACE(describe(engine));
    // Layered runs need parameters to end.
    const bool layered = describe(engine).find("layering") != std::string::npos;
    for (aiger* aig : {trivial.get(), mac.get()}) {
      if (layered) break;
      const auto [result, checked] = prove_and_check(aig, engine);
      ASSERT_EQ(result, 0);
      EXPECT_EQ(checked, 1);
      ++proofs;
    }
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      tenic3_test::ParamFamily f = tenic3_test::make_param_family(rng, 3, true);
      Settings s = engine;
      s.push_back({"-paramic3-params-list", f.params_list});
      const auto [result, checked] = prove_and_check(f.aig.get(), s);
      if (result != 0) continue; // a violation no valuation avoids
      EXPECT_EQ(checked, 1);
      ++proofs;
    }
  }
  EXPECT_GE(proofs, 20);
}

TEST(ParamCertificate, RegionOverALatchThatIsNoParameterIsRefused) {
  std::mt19937 rng(2);
  tenic3_test::ParamFamily f = tenic3_test::make_param_family(rng, 2, true);
  tenic3::Options o;
  tenic3::Model m(&o);
  ASSERT_TRUE(m.init_from_aiger(f.aig.get()));
  // The counter's first bit is a latch that changes: as a region it would
  // exclude initial states, not parameter valuations.
  const unsigned long counter_bit = m.aig_mgr->aig_var(f.aig->latches[0].lit / 2);
  tenic3::InvarProofChecker checker;
  checker.set_region(tenic3::AigManager::aig_not(counter_bit));
  EXPECT_THROW(checker.check(o, &m, 0, {{counter_bit}}), tenic3::ProofChecker::invalid);
}
