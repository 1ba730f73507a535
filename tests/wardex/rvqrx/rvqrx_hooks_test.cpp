// The monitor commands' infinite-state flags through the full layer's hook
// slots, and the slots' defaults once the layer's commands are gone.
#include "rvqrx_fixture.h"

#include "wardex-lite/core/rvsynth/rvFront.h"
#include "wardex/shell/cinit/WardexShell.h"
#include "wardex/shell/qrxRvCmd.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cstdint>
#include <string>

namespace {

class RvQrxHooksTest : public RvQrxTest {
protected:
  void SetUp() override {
    RvQrxTest::SetUp();
    Wardex_init_cmd(env);
    model("MODULE main VAR x : integer;\nLTLSPEC G (x >= 0)\n");
    printed();
  }
  std::string exec(const std::string& command, int expected) {
    EXPECT_EQ(Cmd_CommandExecute(env, command.c_str()), expected) << command;
    return printed();
  }
};

TEST_F(RvQrxHooksTest, HeartbeatAnswersThroughTheHookAndItsResult) {
  EXPECT_EQ(exec("heartbeat -x -n 0 -c \"x = 1\"", 1), "There's no monitor built!\n");
  exec("build_monitor -x -n 0", 0);
  EXPECT_EQ(exec("heartbeat -x -n 0 -c \"x = 1\"", 0), "unknown\n");
  EXPECT_EQ(exec("heartbeat -x -n 0 -c \"x = -1\"", 0), "false\n");
  EXPECT_EQ(exec("heartbeat -x -R -n 0 -c \"x = 1\"", 0), "unknown\n");
}

// The build's -k and -b reach the SMT monitor as its settings; a monitor
// built again takes the new ones, the defaults when none is given; what is
// out of range is refused and changes nothing.
TEST_F(RvQrxHooksTest, SettingsGoThroughTheInterface) {
  exec("build_monitor -x -n 0 -k 7 -b 250", 0);
  RV_monitor_ptr m = RV_find_monitor(env, prop(0));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->settings().observation_budget_ms, 250);
  EXPECT_EQ(m->settings().search_depth, 7);
  EXPECT_FALSE(m->configure({.observation_budget_ms = 0, .search_depth = -1}));
  EXPECT_FALSE(m->configure({.observation_budget_ms = -1, .search_depth = -2}));
  EXPECT_EQ(m->settings().observation_budget_ms, 250);
  EXPECT_TRUE(m->configure({.observation_budget_ms = 40, .search_depth = -1}));
  EXPECT_EQ(m->settings().observation_budget_ms, 40);
  EXPECT_EQ(m->settings().search_depth, 7);
  exec("build_monitor -x -n 0", 0);
  EXPECT_EQ(m->settings().observation_budget_ms, QRXRV_DEFAULT_BUDGET_MS);
  EXPECT_EQ(m->settings().search_depth, 0);
  EXPECT_EQ(exec("heartbeat -x -n 0 -c \"x = -1\"", 0), "false\n");
}

TEST_F(RvQrxHooksTest, WithoutTheFullLayerTheFlagsAreUnknownOptions) {
  ASSERT_TRUE(QrxRV_quit_cmd(env));
  Wardex_lite_set_mode(true);
  const std::string beat = exec("heartbeat -x -n 0 -c \"x = 1\"", 1);
  EXPECT_EQ(beat.rfind("heartbeat: unknown option x\nusage: heartbeat [-h] \n", 0), 0u) << beat;
  const std::string build = exec("build_monitor -x -n 0", 1);
  EXPECT_EQ(build.rfind("build_monitor: unknown option -x\nusage: build_monitor [-h] \n", 0), 0u)
      << build;
  EXPECT_EQ(build.find("  -x \t\t"), std::string::npos) << build;
  EXPECT_NE(exec("go_monitor", 1).find("unknown command"), std::string::npos);
  // Back up: the usages list the infinite-state flags again.
  QrxRV_init_cmd(env);
  Wardex_lite_set_mode(false);
  EXPECT_NE(
      exec("build_monitor -h", 1).find("usage: build_monitor [-h] [-w] [-x] [-k length] [-b ms]\n"),
      std::string::npos);
  // The commands registered afresh reach the SMT monitor again.
  Wardex_reset_cmd(env);
  exec("build_monitor -x -n 0", 0);
  EXPECT_EQ(exec("heartbeat -x -n 0 -c \"x = -1\"", 0), "false\n");
}

// The heartbeat command as a user types it at the prompt, naming its
// property, over a counter with a new value at every heartbeat, the
// transient nodes released after each: the unshared nodes in use stay as
// they are and the shared ones within what the belief holds, as they do
// when the monitor is served. The lookup of the name left its parsed
// identifier behind at every heartbeat.
class RvQrxPromptTest : public RvQrxTest {
protected:
  void SetUp() override {
    RvQrxTest::SetUp();
    Wardex_init_cmd(env);
  }
};

TEST_F(RvQrxPromptTest, HeartbeatsNamingTheirPropertyLeaveNoNodeBehind) {
  QrxRV_set_release_nodes(env, 0);
  model("MODULE main VAR n : integer; x : integer;\nINIT n = 0\nTRANS next(n) = n + 1\n"
        "LTLSPEC NAME p := G (x >= 0)\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "build_monitor -x -P p"), 0) << printed();
  printed();
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  auto unshared = [&] { return NodeMgr_get_node_count(nodes) - NodeMgr_get_shared_count(nodes); };
  const int n = 90;
  std::uint64_t warm = 0, warm_unshared = 0;
  for (int i = 0; i < n; ++i) {
    if (i == n / 3) {
      warm = NodeMgr_get_node_count(nodes);
      warm_unshared = unshared();
    }
    const std::string beat = "heartbeat -x -P p -c \"n = " + std::to_string(i) +
                             " & x = " + std::to_string(i % 7) + "\"";
    ASSERT_EQ(Cmd_CommandExecute(env, beat.c_str()), 0) << beat;
    ASSERT_EQ(printed(), "unknown\n") << beat;
  }
  EXPECT_EQ(unshared(), warm_unshared) << "over " << n - n / 3 << " heartbeats";
  EXPECT_LE(NodeMgr_get_node_count(nodes), warm + 10) << "over " << n - n / 3 << " heartbeats";
  ASSERT_EQ(Cmd_CommandExecute(env, "heartbeat -x -P p -c \"n = 90 & x = -1\""), 0);
  EXPECT_EQ(printed(), "false\n");
}

// A real variable fixed by each observation to a value never seen before,
// an integer literal the fold makes a real numeral of, or a fraction the
// observation spells: the numerals go with the heartbeat too.
class RvQrxNewRealValuesTest : public RvQrxPromptTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(RvQrxNewRealValuesTest, LeaveNoStringBehind) {
  const bool fractions = std::string(GetParam()) == "fractions";
  QrxRV_set_release_nodes(env, 0);
  // Appended piece by piece: g++ 12 warns (wrongly) on one long sum of
  // string literals.
  std::string text = "MODULE main VAR x : real; b : boolean;\nIVAR u : boolean; d : real;\n";
  text += "INIT x = 0\nTRANS next(b) = u\n";
  text += fractions ? "TRANS next(x) = x + d\n" : "TRANS next(x) = x + (b ? 1 : 2)\n";
  text += "LTLSPEC NAME p := G (b -> F !b)\n";
  model(text);
  ASSERT_EQ(Cmd_CommandExecute(env, "build_monitor -x -P p"), 0) << printed();
  printed();
  UStringMgr_ptr strings = TesselEnv_strings(env);
  const int n = 60;
  std::uint64_t warm = 0;
  for (int i = 0; i < n; ++i) {
    if (i == n / 3) warm = UStringMgr_get_count(strings);
    const std::string value = !fractions ? std::to_string(2 * i)
                              : i == 0   ? "0"
                                         : std::to_string(i) + ".5";
    const std::string beat = "heartbeat -x -P p -c \"x = " + value + "\"";
    ASSERT_EQ(Cmd_CommandExecute(env, beat.c_str()), 0) << beat;
    ASSERT_EQ(printed(), "unknown\n") << beat;
  }
  EXPECT_LE(UStringMgr_get_count(strings), warm + 2) << "over " << n - n / 3 << " heartbeats";
}

INSTANTIATE_TEST_SUITE_P(Values, RvQrxNewRealValuesTest,
                         ::testing::Values("integer literals", "fractions"), [](const auto& info) {
                           return std::string(info.param)[0] == 'i' ? "IntegerLiterals"
                                                                    : "Fractions";
                         });

} // namespace
