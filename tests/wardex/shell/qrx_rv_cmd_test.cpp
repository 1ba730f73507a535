// build_monitor -x through its hook: a monitor built again is the same
// monitor, with the budget of the latest build.
#include "../rvqrx/rvqrx_fixture.h"

#include "wardex/shell/qrxRvCmd.h"

namespace {

TEST_F(RvQrxTest, AMonitorBuiltAgainTakesTheBudgetOfThatBuild) {
  model("MODULE main VAR y : integer;\n"
        "ASSIGN init(y) := 0; next(y) := y + 1;\n"
        "LTLSPEC G (y >= 0)\n");
  ASSERT_EQ(qrx_rv_build_monitor_hook(env, prop(0), 0, 50, false, nullptr), 0) << printed();
  RV_monitor_ptr m = RV_lookup_monitor(env, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->settings().observation_budget_ms, 50);
  ASSERT_EQ(qrx_rv_build_monitor_hook(env, prop(0), 0, -1, false, nullptr), 0) << printed();
  EXPECT_EQ(RV_lookup_monitor(env, 0), m);
  EXPECT_EQ(m->settings().observation_budget_ms, QRXRV_DEFAULT_BUDGET_MS);
  ASSERT_EQ(qrx_rv_build_monitor_hook(env, prop(0), 0, 70, false, nullptr), 0) << printed();
  EXPECT_EQ(m->settings().observation_budget_ms, 70);
}

} // namespace
