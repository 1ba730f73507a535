// Parameter synthesis with implicit abstraction on liveness properties of
// systems without parameters, where it decides what IC3 with implicit
// abstraction decides: k-liveness (counter, stage variables, the maximum
// K) and liveness to safety against the explicit lasso search and the
// families known by construction; z3 replays every lasso it confirms.
#include "qrx/ic3/param/IC3SmtParam.h"

#include "qrx_ic3/smt/live_families.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qrx::ic3::IC3SmtAbsParam;
using qrx::ic3::OptionsManager;

// The prover as the prover selection makes it: layering and its bound from
// the options.
class ParamAbsProver : public IC3SmtAbsParam {
public:
  ParamAbsProver(qrx::Logger* logger, qrx::ic3::ModelManager* model, OptionsManager* opts)
      : IC3SmtAbsParam(logger, model, opts, qrx::l_Undef, -1) {}
};

const std::vector<qrx_ic3_test::LiveConfig>& configs() {
  static const std::vector<qrx_ic3_test::LiveConfig> all = [] {
    std::vector<qrx_ic3_test::LiveConfig> c = qrx_ic3_test::live_configs();
    c.push_back(
        {"liveness to safety", [](OptionsManager& o, unsigned) { o.live.mode = 1; }, false});
    return c;
  }();
  return all;
}

class IC3SmtAbsParamLive : public testing::TestWithParam<std::size_t> {};

TEST_P(IC3SmtAbsParamLive, AgreesWithTheExplicitLassoSearchAndTheFamiliesAndZ3ReplaysTheLassos) {
  qrx_ic3_test::check_config<ParamAbsProver>(configs()[GetParam()], 104, 16, 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, IC3SmtAbsParamLive,
                         testing::Range<std::size_t>(0, configs().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return qrx_ic3_test::test_name(configs()[info.param].name);
                         });

} // namespace
