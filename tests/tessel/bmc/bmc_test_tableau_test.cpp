// The tableau self-test's files: the header and numbered properties of the
// single mode, the two files of the cross comparison, the restart after a
// reset, and an output that cannot be opened.
#include "be_model_fixture.h"
#include "tessel/core/bmc/bmcTest.h"
#include "tessel/core/node/NodeType.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char* kModel = "MODULE main\nVAR a : boolean; b : boolean;\n";

// The self-test writes files with fixed names into the current directory, so each test moves into
// a temporary directory of its own and the relative names used below resolve there.
class BmcTestTableauTest : public BeModelTest {
protected:
  BmcTestTableauTest() {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("wardex_tt_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  ~BmcTestTableauTest() override {
    TesselEnv_remove_value(env, ENV_BE_FSM);
    // Leave the directory before deleting it; some platforms refuse to remove the current
    // directory.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
  bool setup() {
    if (!build(kModel)) return false;
    TesselEnv_set_value(env, ENV_BE_FSM, fsm);
    // The property counter and the output file carry over between calls, so a reset is needed for
    // numbering to start at 0.
    Bmc_TestReset(env);
    return true;
  }
  // A file that cannot be opened reads as an empty string.
  static std::string read(const char* name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir, previous;
};

TEST_F(BmcTestTableauTest, SingleModeNumbersThePropertiesOfOneFile) {
  ASSERT_TRUE(setup());
  node_ptr g = NodeMgr_find_node(nodes, OP_GLOBAL, name("a"), Nil);
  ASSERT_EQ(Bmc_Test_test_tableau(env, g, 0, -1, 1, false, false, 2, Bmc_Utils_GetNoLoopback()), 0);
  // With Nil in place of a formula, the call generates one with the given top operator, here over
  // random variables.
  ASSERT_EQ(Bmc_Test_test_tableau(env, Nil, BMC_TEST_OP_UNTIL, -1, 1, false, false, 2, 1), 0);
  const std::string text = read("Bmc_TestTableau.smv");
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // premise is FALSE because G has no witness on a loop-free path.
  EXPECT_EQ(text.rfind("MODULE main\nVAR\np0: boolean;\np1: boolean;\n\n\n-- Property 0 (k=2, l=X, "
                       "max_depth=-1, max_conns=1): \nLTLSPEC \n(FALSE -> G(p0))\n\n",
                       0),
            0u)
      << text;
  // The second property: the tableau under the loop condition, implying a U b
  // for two random variables.
  EXPECT_NE(text.find("-- Property 1 (k=2, l=1, max_depth=-1, max_conns=1): \nLTLSPEC \n(("),
            std::string::npos)
      << text;
  // For k = 2 and l = 1 the outer X skips to the loop start, and the inner X compares states one
  // loop length apart, k - l = 1. The pattern stops at "p" because the variables are random.
  EXPECT_NE(text.find("& X(G(((p0 <-> X(p0)) & (p1 <-> X(p1)))))) -> (p"), std::string::npos)
      << text;
  // After a reset the file starts again.
  Bmc_TestReset(env);
  ASSERT_EQ(Bmc_Test_test_tableau(env, g, 0, -1, 1, false, false, 0, Bmc_Utils_GetNoLoopback()), 0);
  EXPECT_EQ(read("Bmc_TestTableau.smv").find("-- Property 1"), std::string::npos);
}

TEST_F(BmcTestTableauTest, CrossComparisonWritesBothFiles) {
  ASSERT_TRUE(setup());
  node_ptr f = NodeMgr_find_node(nodes, OP_FUTURE, name("b"), Nil);
  ASSERT_EQ(Bmc_Test_test_tableau(env, f, 0, -1, 1, false, true, 3, Bmc_Utils_GetNoLoopback()), 0);
  ASSERT_EQ(Bmc_Test_test_tableau(env, f, 0, -1, 1, false, true, 3, 2), 0);
  const std::string bmc = read("Bmc_TestTableau_BMC.smv");
  const std::string bdd = read("Bmc_TestTableau_BDD.smv");
  const std::string first =
      "-- Property 0 (k=3, l=X, max_depth=-1, max_conns=1): \nLTLSPEC \nF(p1)";
  EXPECT_NE(bmc.find(first), std::string::npos) << bmc;
  EXPECT_NE(bdd.find(first), std::string::npos) << bdd;
  // The search starts at Property 1, since Property 0 contains the same formula text.
  EXPECT_NE(bmc.find("LTLSPEC \nF(p1)\n\n", bmc.find("Property 1")), std::string::npos) << bmc;
  // Only the BDD file carries the loop condition as a premise. With k = 3 and l = 2 it has two
  // outer X, again with a loop of length 1.
  EXPECT_NE(bdd.find("LTLSPEC \n(X(X(G(((p0 <-> X(p0)) & (p1 <-> X(p1)))))) -> F(p1))"),
            std::string::npos)
      << bdd;
}

TEST_F(BmcTestTableauTest, AnOutputThatCannotBeOpenedIsNamed) {
  ASSERT_TRUE(setup());
  // A directory that already has the output's name makes opening it for writing fail.
  std::filesystem::create_directory("Bmc_TestTableau.smv");
  node_ptr g = NodeMgr_find_node(nodes, OP_GLOBAL, name("a"), Nil);
  EXPECT_EQ(Bmc_Test_test_tableau(env, g, 0, -1, 1, false, false, 1, 0), 1);
  EXPECT_NE(errors_text().find("Error: cannot open file \"Bmc_TestTableau.smv\" for writing"),
            std::string::npos);
}

} // namespace
