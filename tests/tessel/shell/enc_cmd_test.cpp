// The encoding commands through the shell: printing a predicate's models or
// formula, over and over, leaves no node cells behind.
#include "../bmc/bmc_env_fixture.h"

#include "tessel/core/node/NodeMgr.h"

#include <string>

namespace {

using EncCmdTest = BmcEnvTest<>;

TEST_F(EncCmdTest, PrintFormulaLeavesNothingBehind) {
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..7; b : boolean;\n"
                   "ASSIGN init(x) := 0; next(x) := (x + 1) mod 8;\n"));
  ASSERT_EQ(0, Cmd_CommandExecute(env, "go"));
  // Lone names and constants among them: the parser wraps what it reads in
  // a shared context.
  const char* commands[] = {"print_formula -v \"x < 3 | !b\"", "print_formula b",
                            "print_formula -f \"x < 3 | !b\"", "print_formula -f b",
                            "print_formula -v \"b & x = 2\"",  "print_formula TRUE",
                            "print_formula \"x >= 5\"",        "print_formula -v \"(b)\""};
  auto run = [&](int i) {
    const char* command = commands[i % 8];
    ASSERT_EQ(0, Cmd_CommandExecute(env, command)) << command;
  };
  for (int i = 0; i < 16; ++i)
    run(i);
  EXPECT_EQ(std::string::npos, printed().find("rror"));
  const auto nodes = NodeMgr_get_memory_in_use(TesselEnv_nodes(env));
  // Several chunks' worth of cells, even at one cell lost in eight runs.
  for (int i = 0; i < 40000; ++i)
    run(i);
  EXPECT_EQ(nodes, NodeMgr_get_memory_in_use(TesselEnv_nodes(env)));
}

} // namespace
