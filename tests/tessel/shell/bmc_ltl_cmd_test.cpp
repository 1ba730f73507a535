// The LTL and PSL commands of bounded model checking before any model is
// there: usages, the shared flag checks (bound, loopback, repeated flags,
// words left over), the model check, and the refusals of the tableau test.
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/bmc/bmcCmdLtl.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/opt/optCmd.h"

#include "../utils/streams_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test_streams::Sink;

// Sends LTL and PSL command lines through the shell's dispatcher in an environment that has no
// model, and checks the result and the text on the error stream. SetUp brings up the core, then
// the shell, then the commands, and points both streams at the sinks; TearDown puts the streams
// back first and then shuts the parts down, the environment last. run() empties both sinks before
// each line, so an expected text belongs to that line alone.
class BmcLtlCmdTest : public ::testing::Test {
protected:
  void SetUp() override {
    env = TesselEnv_create();
    CInit_init(env);
    Cmd_Init(env);
    Cmd_init_cmd(env);
    Opt_Cmd_init(env);
    Bmc_AddCmdLtl(env);
    streams = TesselEnv_streams(env);
    StreamMgr_set_output_stream(streams, out.file);
    StreamMgr_set_error_stream(streams, err.file);
  }
  void TearDown() override {
    StreamMgr_reset_output_stream(streams);
    StreamMgr_reset_error_stream(streams);
    Bmc_Cmd_quitLtl(env);
    Cmd_quit_cmd(env);
    Cmd_End(env);
    CInit_end(env);
    TesselEnv_destroy(env);
  }
  int run(const char* line) {
    out.text.clear();
    err.text.clear();
    return Cmd_CommandExecute(env, line);
  }

  Sink out, err;
  TesselEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
};

TEST_F(BmcLtlCmdTest, UsagesAndFlagChecks) {
  EXPECT_EQ(run("check_ltlspec_bmc -h"), 1);
  // rfind with start 0 can match at position 0 or not at all, so this tests the beginning of the
  // text.
  EXPECT_EQ(err.text.rfind("\nusage: check_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P "
                           "\"name\"] [-k max_length] [-l loopback]\n\t\t\t [-o <filename>]\n",
                           0),
            0u)
      << err.text;
  EXPECT_NE(err.text.find("  -o filename\tGenerates dimacs output file too. <filename> may "
                          "contain patterns.\n\n"),
            std::string::npos);
  // The first row gives no -k, yet the message reports length=10: that is the bound in force, and
  // a loopback equal to it is refused.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"check_ltlspec_bmc -l 10", "Error: length=10 and loopback=10 are not compatible.\n"},
      {"check_ltlspec_bmc_onepb -k 3 -l -4",
       "Error: length=3 and loopback=-4 are not compatible.\n"},
      {"gen_ltlspec_bmc -k 1 -k 2", "Option -k cannot be specified more than once.\n"},
      {"check_ltlspec_bmc_inc -l 1 -l 2", "Option -l cannot be specified more than once.\n"},
      {"check_ltlspec_bmc -k x", "Error: string \"x\" is not valid. An integer was expected.\n"},
      {"check_ltlspec_bmc -l y", "Error: string \"y\" is not valid. An integer was expected.\n"},
      {"check_ltlspec_bmc -k 2 extra", "You specified one or more invalid options.\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.line), 1) << c.line;
    // The whole text is compared, so a refused flag must also end the command before it complains
    // about the missing model.
    EXPECT_EQ(err.text, c.message) << c.line;
  }
  // A loopback below the bound is accepted whatever the order of -k and -l;
  // then the model is missing.
  for (const char* line : {"check_ltlspec_bmc -l 10 -k 11", "check_ltlspec_bmc -k 11 -l 10"}) {
    // With -l first, the loopback 10 meets the bound 10 that holds without -k. The pair can be
    // judged once all flags are read, when the bound is 11.
    EXPECT_EQ(run(line), 1);
    EXPECT_EQ(err.text.find("compatible"), std::string::npos) << err.text;
    EXPECT_NE(err.text, "");
  }
}

TEST_F(BmcLtlCmdTest, PslFlagsThatExcludeEachOther) {
  for (const char* line : {"check_pslspec_bmc -m -o f", "check_pslspec_bmc -o f -m",
                           "check_pslspec_bmc_inc -g", "check_pslspec_bmc extra"}) {
    EXPECT_EQ(run(line), 1) << line;
    // This prefix also matches the usage of check_pslspec_bmc_inc, so one search serves both
    // commands.
    EXPECT_NE(err.text.find("usage: check_pslspec_bmc"), std::string::npos) << line << err.text;
  }
  // A refused line must leave the output stream where it was, even if -m or -o had been read.
  EXPECT_EQ(StreamMgr_get_output_stream(streams), out.file);
}

TEST_F(BmcLtlCmdTest, TableauTestRefusals) {
  // Even -h gets this refusal: the loopback setting is looked at before the flags. Setting
  // bmc_loopback to 0 gets past it and uncovers the next check.
  EXPECT_EQ(run("_bmc_test_tableau -h"), 1);
  EXPECT_EQ(err.text, "Error: the case 'all loops' is not implemented yet.\n"
                      "Please set the variable 'bmc_loopback' to another value.\n\n");
  ASSERT_EQ(run("set bmc_loopback 0"), 0);
  EXPECT_EQ(run("_bmc_test_tableau"), 1);
  EXPECT_EQ(err.text, "Please call bmc_setup before use this command.\n");
}

} // namespace
