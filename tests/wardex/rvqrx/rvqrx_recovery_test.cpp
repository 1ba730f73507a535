// The SMT monitor after failures: a tableau that cannot be built, side
// engines that cannot be set up, and IC3-IPA runs that end without a
// proof leave the monitor in a state the next build or heartbeat recovers
// from.
#include "rvqrx_fixture.h"

#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <string>
#include <vector>

namespace {

TEST_F(RvQrxTest, FailedTableauBuildStoresNothingAndACorrectedPropertyBuilds) {
  model("MODULE main VAR x : integer;\nLTLSPEC G (x >= 0)\n");
  // The identifier is declared nowhere: flattening the tableau fails.
  Prop_ptr bad = Prop_create_partial(env, parse("G zz_undeclared"), Prop_Ltl);
  const int unwound = ErrorMgr_protect(
      TesselEnv_errors(env), [&] { QrxRV_build_monitor_from_prop(bad, 0, false, nullptr); });
  EXPECT_NE(unwound, 0);
  EXPECT_NE(printed().find("An error occured during tableau construction.\n"), std::string::npos);
  EXPECT_EQ(RV_find_monitor(env, bad), nullptr);
  EXPECT_EQ(RV_find_monitor(env, prop(0)), nullptr);
  QrxRV_monitor_ptr m = build(0, 0);
  EXPECT_EQ(RV_find_monitor(env, prop(0)), m);
  EXPECT_EQ(beat("x = 1"), "unknown\n");
  EXPECT_EQ(beat("x = -1"), "false\n");
  Prop_destroy(bad);
}

} // namespace
