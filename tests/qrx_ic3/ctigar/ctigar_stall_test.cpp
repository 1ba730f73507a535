// CTIGAR refining at every drop of the failure count on the random integer
// family case "random int 4b", run in a forked child under an alarm.
#include "qrx/ic3/ctigar/CTIGAR.h"

#include "qrx_ic3/forked_run.h"
#include "qrx_ic3/smt/lin_horn_cases.h"

#include <gtest/gtest.h>

namespace {

// The initial-state check over congruence predicates gave the main solver
// an integer query on which splits alone went on without end. The answer
// agrees with z3's verdict, or there is none (the frame bound).
TEST(CTIGARStall, RefiningAtEveryStepEndsOnTheRandomIntegerCase) {
  for (const qrx_ic3_test::Instance& in : qrx_ic3_test::instances()) {
    if (in.name != "random int 4b") continue;
    const int r = qrx_ic3_test::run_forked(20, [&in] {
      qrx_ic3_test::LinSystem s(in.reals);
      in.family->make(s, in.size, in.safe);
      qrx::ic3::OptionsManager opts;
      opts.ctigar.refine_max_steps = 0;
      opts.ic3core.max_frames = 40;
      qrx::Logger logger;
      qrx::ic3::CTIGAR prover(&logger, &s.model, &opts);
      return static_cast<int>(prover.prove(0));
    });
    const int verdict = qrx_ic3_test::z3_verdict(in);
    ASSERT_TRUE(r == 0 || r == 1 || r == 2) << r;
    if (verdict != 2 && r != 2) {
      EXPECT_EQ(r, verdict == 1 ? 0 : 1);
    }
    return;
  }
  FAIL() << "no case random int 4b";
}

} // namespace
