// CTIGAR refining at every drop of the failure count on the random integer
// family case "random int 4b", run in a forked child under an alarm.
#include "qrx/ic3/ctigar/CTIGAR.h"

#include "qrx_ic3/forked_run.h"
#include "qrx_ic3/smt/lin_horn_cases.h"

#include <gtest/gtest.h>

namespace {

// Disabled: the main solver gets a query from the initial-state check over
// congruence predicates on which the integer solver's branch and bound
// does not come back, so the run never ends.
TEST(CTIGARStall, DISABLED_RefiningAtEveryStepEndsOnTheRandomIntegerCase) {
  const int r = qrx_ic3_test::run_forked(20, [] {
    for (const qrx_ic3_test::Instance& in : qrx_ic3_test::instances()) {
      if (in.name != "random int 4b") continue;
      qrx_ic3_test::LinSystem s(in.reals);
      in.family->make(s, in.size, in.safe);
      qrx::ic3::OptionsManager opts;
      opts.ctigar.refine_max_steps = 0;
      opts.ic3core.max_frames = 40;
      qrx::Logger logger;
      qrx::ic3::CTIGAR prover(&logger, &s.model, &opts);
      return static_cast<int>(prover.prove(0));
    }
    return 3;
  });
  // No verdict (2) is an answer too; the unsafe case must not be called safe.
  EXPECT_TRUE(r == 1 || r == 2) << r;
}

} // namespace
