// IC3Smt against z3's Horn engine on the generated linear families over
// the integers and the rationals (counters, lock-step and two-counter
// systems, ticket mutual exclusion, Fischer's protocol, random systems),
// safe and unsafe, with the defaults and with each switch of the preimage,
// the generaliser, semantic subsumption and the core's CTG on its own.
// Every invariant passes z3 and the witness checker; z3 replays every
// trace. WARDEX_IC3SMT_SCALE=k runs k times as many random systems and
// larger sizes of the other families.
#include "qrx/ic3/smt/IC3Smt.h"

#include "qrx_ic3/smt/lin_horn_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using qrx::ic3::IC3Smt;
using qrx::ic3::OptionsManager;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::LinSystem;

using qrx_ic3_test::Instance;
using qrx_ic3_test::instances;
using qrx_ic3_test::Switch;
using qrx_ic3_test::z3_verdict;

const std::vector<Switch>& switches() {
  static const std::vector<Switch> all = {
      {"defaults", [](OptionsManager&) {}},
      {"preimage_use_qelim off",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_use_qelim = false; }, true},
      {"preimage_use_vts off",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_use_vts = false; }},
      {"preimage_diseq_mode 0",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_diseq_mode = 0; }},
      {"preimage_diseq_mode 1",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_diseq_mode = 1; }},
      {"preimage_diseq_mode 2",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_diseq_mode = 2; }},
      {"preimage_qelim_maxpivots 0",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_qelim_maxpivots = 0; }},
      {"cube_semsub off", [](OptionsManager& o) { o.ic3smt.cube_semsub = false; }},
      {"use_ctg", [](OptionsManager& o) { o.ic3core.use_ctg = true; }},
      {"cubegen_use_itp off",
       [](OptionsManager& o) { o.ic3smt.generalizer.cubegen_use_itp = false; }, false, true},
  };
  return all;
}

class IC3SmtHorn : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IC3SmtHorn, AgreesWithZ3AndItsWitnessesHold) {
  qrx_ic3_test::run_against_z3<IC3Smt>(instances(), switches()[GetParam()], 10);
}

INSTANTIATE_TEST_SUITE_P(Switches, IC3SmtHorn, ::testing::Range<std::size_t>(0, switches().size()));

} // namespace
