// Core start-up, shut-down and reset: the order of the add-on pairs around
// the shell tables, what a reset keeps and what it rebuilds, the reset
// command's usage, and the value names the options take from their packages.
#include "tessel/core/bmc/bmc.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Starts, resets and stops the core with small tables of init and quit functions, and checks the
// name converters behind the options. Each recording function logs its number and whether the
// environment holds the shell's command table under this key, so one list shows both call order
// and shell lifetime. The fixture prepares the identity data and an environment, each test starts
// the core itself, and tear-down stops whatever is still running. The converter tests need no
// environment.
constexpr const char* kCommandTable = "__cmd_cmd_table__";

// What the add-on functions saw, in call order.
std::vector<std::string> calls;

// The template number gives each add-on its own plain function, as the pair table needs function
// pointers that carry no state. addon_init<2> logs "init2+shell" when the command table exists.
template <int N> void addon_init(TesselEnv_ptr env) {
  calls.push_back("init" + std::to_string(N) +
                  (TesselEnv_get_value(env, kCommandTable) != nullptr ? "+shell" : "-shell"));
}
// Here "+shell" means that the quit function ran while the command table was still in place.
template <int N> void addon_quit(TesselEnv_ptr env) {
  calls.push_back("quit" + std::to_string(N) +
                  (TesselEnv_get_value(env, kCommandTable) != nullptr ? "+shell" : "-shell"));
}

// The framework started with the framework's commands as its only add-on.
class CoreTest : public testing::Test {
protected:
  TesselEnv_ptr env = nullptr;

  void SetUp() override {
    // The list is global, so entries from an earlier test must be dropped.
    calls.clear();
    TesselCore_init_data();
    TesselShell_init_data();
    env = TesselEnv_create();
  }
  void TearDown() override {
    if (env != nullptr) {
      // Some tests stop the core themselves; the flag keeps it from being stopped twice. The
      // environment must be destroyed after the core, which still uses it while stopping.
      if (TesselEnv_get_flag(env, TESSEL_CORE_INIT_FLAG)) TesselCore_quit(env);
      TesselEnv_destroy(env);
    }
    TesselCore_free_data();
  }
  void start_with_commands() {
    // Each row is an init function followed by its quit function.
    FP_V_E pairs[1][2] = {{CInit_init_cmd, CInit_quit_cmd}};
    TesselCore_init(env, pairs, 1);
    // Keep the error stream of the commands out of the test log.
    StreamMgr_set_error_stream(STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER)),
                               std::tmpfile());
  }
};

TEST_F(CoreTest, AddOnsStartAfterTheShellAndStopInReverseBeforeIt) {
  FP_V_E pairs[3][2] = {{addon_init<1>, addon_quit<1>},
                        {addon_init<2>, addon_quit<2>},
                        {addon_init<3>, addon_quit<3>}};
  TesselCore_init(env, pairs, 3);
  EXPECT_TRUE(TesselEnv_get_flag(env, TESSEL_CORE_INIT_FLAG));
  EXPECT_NE(TesselEnv_get_value(env, TESSEL_CORE_INIT_FUNS), nullptr);
  TesselCore_quit(env);
  // Stopping the core leaves the environment alive, so its flag and values can still be read here.
  EXPECT_FALSE(TesselEnv_get_flag(env, TESSEL_CORE_INIT_FLAG));
  EXPECT_EQ(calls, (std::vector<std::string>{"init1+shell", "init2+shell", "init3+shell",
                                             "quit3+shell", "quit2+shell", "quit1+shell"}));
  EXPECT_EQ(TesselEnv_get_value(env, TESSEL_CORE_INIT_FUNS), nullptr);
  // Shut-down released the identity record too.
  EXPECT_EQ(TesselCore_get_tool_name(), nullptr);
}

TEST_F(CoreTest, WithoutAddOnsNoTableIsStoredAndKeepingCoreDataKeepsTheIdentity) {
  TesselCore_init(env, nullptr, 0);
  EXPECT_EQ(TesselEnv_get_value(env, TESSEL_CORE_INIT_FUNS), nullptr);
  // The true argument keeps the identity record, which a plain quit releases.
  TesselCore_quit_extended(env, true);
  EXPECT_STREQ(TesselCore_get_tool_name(), "Tessel");
  EXPECT_TRUE(calls.empty());
}

TEST_F(CoreTest, ResetRunsThePairsAgainAndKeepsOptionsAndCommands) {
  // The first pair records its calls; the second supplies the commands, among them the reset run
  // below.
  FP_V_E pairs[2][2] = {{addon_init<1>, addon_quit<1>}, {CInit_init_cmd, CInit_quit_cmd}};
  TesselCore_init(env, pairs, 2);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  ASSERT_TRUE(set_output_word_format(opts, 16));
  ASSERT_EQ(Cmd_CommandExecute(env, "alias greet echo -o /dev/null hello"), 0);
  // Drops the init1 entry of the start, so that the list holds only what the reset does.
  calls.clear();

  ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  // The command pair logs nothing, so a full quit and init round leaves just these two entries.
  EXPECT_EQ(calls, (std::vector<std::string>{"quit1+shell", "init1+shell"}));
  // The handler must be the same object, otherwise the pointer held here would dangle after a
  // reset.
  EXPECT_EQ(OptsHandler_get_instance(env), opts);
  EXPECT_EQ(get_output_word_format(opts), 16);
  EXPECT_TRUE(Cmd_CommandDefined(env, "reset"));
  EXPECT_EQ(Cmd_CommandExecute(env, "greet"), 0);
  // The options of the model packages are registered again, not twice.
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "parser_is_lax"));
  // The length was not changed in this test, so the registered default is expected.
  EXPECT_EQ(get_bmc_pb_length(opts), 10);
}

TEST_F(CoreTest, ResetRefusesOptionsAndWordsWithoutResetting) {
  FP_V_E pairs[2][2] = {{addon_init<1>, addon_quit<1>}, {CInit_init_cmd, CInit_quit_cmd}};
  TesselCore_init(env, pairs, 2);
  StreamMgr_set_error_stream(STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER)),
                             std::tmpfile());
  calls.clear();
  EXPECT_EQ(Cmd_CommandExecute(env, "reset -h"), 1);
  EXPECT_EQ(Cmd_CommandExecute(env, "reset now"), 1);
  // An empty list proves that both refused calls returned before any quit function ran.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  // One quit and one init from the recording pair.
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(CoreTest, BmcOptionsAreRegisteredOnceWithTheirDefaults) {
  start_with_commands();
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  ASSERT_TRUE(set_bmc_pb_length(opts, 12));
  // Start-up has already registered these options, so a second registration must leave the 12 set
  // above untouched.
  Bmc_init_opt(env);
  EXPECT_EQ(get_bmc_pb_length(opts), 12);
  EXPECT_STREQ(get_bmc_pb_loop(opts), "*");
  EXPECT_FALSE(opt_bmc_mode(opts));
  EXPECT_FALSE(OptsHandler_is_option_public(opts, "bmc_mode"));
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "bmc_dimacs_filename"), "@f_k@k_l@l_n@n");
}

TEST(ConvertersTest, ReorderingMethodsRoundTripAndOtherTextsGiveOne) {
  // 1 and 20 are left out because they have no name: converting them to text ends the process, as
  // the death test shows.
  const int methods[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21};
  for (int m : methods)
    EXPECT_EQ(StringConvertToDynOrderType(DynOrderTypeConvertToString(m)), m) << m;
  EXPECT_STREQ(DynOrderTypeConvertToString(10), "window4");
  EXPECT_STREQ(DynOrderTypeConvertToString(14), "group_sift");
  // Unknown text and null both give 1, which is not the number of any named method and so cannot
  // be mistaken for one.
  EXPECT_EQ(StringConvertToDynOrderType("Sift"), 1);
  EXPECT_EQ(StringConvertToDynOrderType(nullptr), 1);
}

TEST(ConvertersTest, NamesOfOrdersHeuristicsAlgorithmsAndSolvers) {
  const char* orders[] = {"inputs_before",    "inputs_after",    "topological",
                          "inputs_before_bi", "inputs_after_bi", "topological_bi"};
  // The position in the array is the number of the order.
  for (int i = 0; i < 6; ++i)
    EXPECT_STREQ(Enc_vars_ord_to_string(i), orders[i]);
  EXPECT_STREQ(Enc_bdd_static_order_heuristics_to_string(0), "none");
  EXPECT_STREQ(Enc_bdd_static_order_heuristics_to_string(1), "basic");
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(0), "EL_bwd");
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(1), "EL_fwd");
  // This converter answers an unknown number with a text, unlike those in the death test, which
  // end the process.
  EXPECT_STREQ(Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(2), "Unknown");
  // Solver names match in any letter case and come back in their canonical spelling; an unknown
  // name gives null.
  EXPECT_STREQ(Sat_NormalizeSatSolverName("mINIsAT"), "MiniSat");
  EXPECT_EQ(Sat_NormalizeSatSolverName("zchaff"), nullptr);
  char* all = Sat_GetAvailableSolversString();
  // Each name is followed by a blank, hence the trailing one, and the caller frees the string.
  EXPECT_STREQ(all, "MiniSat ");
  std::free(all);
}

TEST(ConvertersDeathTest, NumbersOutsideTheTablesStop) {
  // Each statement runs in a child process, so its exit with code 4 does not end the test run; the
  // pattern is matched against the child's error output.
  EXPECT_EXIT(DynOrderTypeConvertToString(1), testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(DynOrderTypeConvertToString(20), testing::ExitedWithCode(4), "reached invalid code");
  // Valid orders are 0 to 5, so 6 is the first number past the table; -1 below tests the lower
  // side.
  EXPECT_EXIT(Enc_vars_ord_to_string(6), testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(Enc_bdd_static_order_heuristics_to_string(-1), testing::ExitedWithCode(4),
              "reached invalid code");
}

} // namespace
