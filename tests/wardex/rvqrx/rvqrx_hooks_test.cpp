// The monitor commands' infinite-state flags through the full layer's hook
// slots, and the slots' defaults once the layer's commands are gone.
#include "rvqrx_fixture.h"

#include "wardex-lite/core/rvsynth/rvCmd.h"
#include "wardex/shell/cinit/WardexShell.h"
#include "wardex/shell/qrxRvCmd.h"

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

} // namespace
