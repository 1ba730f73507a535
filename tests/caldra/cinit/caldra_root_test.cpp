// The extended checker's package root: the order of its packages and of
// its command steps, the help table, "-ewa", and a reset of the commands.
#include "../compile/caldra_env_fixture.h"

#include "caldra/shell/cinit/caldraShell.h"
#include "caldra/shell/quorix/quorixCmd.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/opt/opt.h"
#include "tessel/shell/cmd/cmd.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the tables that make up the extended checker's package root, and then the commands and
// help texts that a live environment builds from them. The table tests need no environment and
// read the global arrays with their counts. The fixture tests switch the extended commands on and
// look at what help lookup and command lookup return. The last one takes the commands down and
// puts them back inside one environment, so it depends on quit and reset undoing each other.
class CaldraRootTest : public CaldraEnvTest {
protected:
  // Set in the constructor because gtest runs it before SetUp, so the choice already stands when
  // the environment is prepared.
  CaldraRootTest() { extended_commands = true; }
};

// Whether the names keep the order of the list, each present once.
::testing::AssertionResult in_fixed_order(const std::vector<std::string>& names,
                                          const std::vector<std::string>& order) {
  // Index of the first entry of the order that has not been passed yet.
  std::size_t at = 0;
  for (const std::string& n : names) {
    // The search starts behind the last match, so a name that comes too early in the order, or
    // comes twice, is not found. With the order A, B, C the names A, C pass, while C, A and A, A
    // both fail on the second name.
    auto it = std::find(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), n);
    if (it == order.end()) return ::testing::AssertionFailure() << n << " out of order";
    // The + 1 steps past the match itself. Without it a repeated name would match the same entry
    // again.
    at = static_cast<std::size_t>(it - order.begin()) + 1;
  }
  return ::testing::AssertionSuccess();
}

// Plain TEST, without the fixture: the tables are static data and can be read before any
// environment exists.
TEST(CaldraRootTables, PackagesAndCommandStepsKeepTheirFixedOrder) {
  const std::vector<std::string> packages = {"CaldraCompilePkg",
                                             "Aig",
                                             "Automata",
                                             "BaPsl",
                                             "GR",
                                             "CaldraHrc",
                                             "Invgen",
                                             "Quorix",
                                             "CaldraProbPkg",
                                             "Bmc_Addon",
                                             "Cegar",
                                             "Cores",
                                             "ICoiMc",
                                             "Ic3",
                                             "Qe",
                                             "AbsBmc",
                                             "Abstraction",
                                             "Dizuz",
                                             "Simp",
                                             "SugarTessel",
                                             "Sym2ex",
                                             "Trace_Executor",
                                             "Vidori",
                                             "Ltlmc",
                                             "Invmc",
                                             "Ctp",
                                             "Kltl",
                                             "Param",
                                             "CaldraNodePkg",
                                             "WffAtExprRewriterPkg",
                                             "TimePkg"};
  std::vector<std::string> present;
  for (int i = 0; i < caldra_packages_count; ++i)
    present.push_back(caldra_packages[i].name);
  // Equality fixes the set as well as the order. An added, dropped or repeated package fails here,
  // whereas the order check further down would accept any subset in the right sequence.
  EXPECT_EQ(present, (std::vector<std::string>{"CaldraCompilePkg",
                                               "Aig",
                                               "Automata",
                                               "BaPsl",
                                               "GR",
                                               "CaldraHrc",
                                               "Invgen",
                                               "Quorix",
                                               "CaldraProbPkg",
                                               "Bmc_Addon",
                                               "Cegar",
                                               "Cores",
                                               "ICoiMc",
                                               "Ic3",
                                               "Qe",
                                               "AbsBmc",
                                               "Abstraction",
                                               "Dizuz",
                                               "Simp",
                                               "SugarTessel",
                                               "Sym2ex",
                                               "Trace_Executor",
                                               "Vidori",
                                               "Ltlmc",
                                               "Invmc",
                                               "Ctp",
                                               "Kltl",
                                               "Param",
                                               "CaldraNodePkg",
                                               "WffAtExprRewriterPkg",
                                               "TimePkg"}));
  EXPECT_TRUE(in_fixed_order(present, packages));

  std::vector<std::string> init, quit;
  for (int i = 0; i < caldra_init_cmd_steps_count; ++i)
    init.push_back(caldra_init_cmd_steps[i].name);
  for (int i = 0; i < caldra_quit_cmd_steps_count; ++i)
    quit.push_back(caldra_quit_cmd_steps[i].name);
  // The help step comes after the steps named for single commands, with only the option step
  // behind it. A command that brings its own help keeps it, as a later test checks.
  EXPECT_EQ(init, (std::vector<std::string>{"Aig_init_cmd",         "Crmc_Cmd_init",
                                            "cores_cmd_init",       "GR_init_cmd",
                                            "VidoriCmd_init",       "Invgen_init_cmd",
                                            "HrcAddon_init_cmd",    "AbsBmc_init_cmd",
                                            "Abstraction_init_cmd", "Bmc_Addon_init_cmd",
                                            "Cegar_init_cmd",       "Ic3_init_cmd",
                                            "ICoiMc_init_cmd",      "Quorix_init_cmd",
                                            "PatternsPkg_init_cmd", "PSynth_init_cmd",
                                            "Kltl_init_cmd",        "Dizuz_init_cmd",
                                            "Simp_init_cmd",        "SugarTessel_init_cmd",
                                            "Sym2ex_init_cmd",      "Trace_Executor_init_cmd",
                                            "Ltlmc_init_cmd",       "Invmc_init_cmd",
                                            "Ebrmc_init_cmd",       "Ctp_init_cmd",
                                            "Qe_init_cmd",          "Caldra_time_init_cmd",
                                            "caldra_cmd_help_init", "Caldra_init_cmd_opt"}));
  // This is not the init list reversed. The help and time steps move to the front, and most of the
  // others keep their init order. It has 27 entries against 30, since Invmc_init_cmd,
  // Ebrmc_init_cmd and Caldra_init_cmd_opt have no counterpart here.
  EXPECT_EQ(quit, (std::vector<std::string>{
                      "caldra_cmd_help_deinit", "Caldra_time_quit_cmd", "Aig_quit_cmd",
                      "Crmc_Cmd_quit",          "cores_cmd_quit",       "GR_quit_cmd",
                      "VidoriCmd_quit",         "Invgen_quit_cmd",      "HrcAddon_quit_cmd",
                      "AbsBmc_quit_cmd",        "Abstraction_quit_cmd", "Bmc_Addon_quit_cmd",
                      "Cegar_quit_cmd",         "Ic3_quit_cmd",         "ICoiMc_quit_cmd",
                      "Quorix_quit_cmd",        "Kltl_quit_cmd",        "PSynth_quit_cmd",
                      "PatternsPkg_quit_cmd",   "Dizuz_quit_cmd",       "Simp_quit_cmd",
                      "SugarTessel_quit_cmd",   "Sym2ex_quit_cmd",      "Trace_Executor_quit_cmd",
                      "Ltlmc_quit_cmd",         "Ctp_quit_cmd",         "Qe_quit_cmd"}));
}

TEST(CaldraRootTables, HelpTableHasItsRowsInOrder) {
  // An ASSERT, because the rows below are read by fixed index up to 87, which is valid only with
  // at least 88 rows. Adding or removing a row means changing this count and perhaps the indices.
  ASSERT_EQ(caldra_command_help_count, 88);
  // Samples from the start, middle and end, so a row inserted or lost between them shifts a name
  // and is noticed. Rows 5 and 6 name the same command on purpose: both must stay, and their order
  // decides which text is shown.
  const struct {
    int row;
    const char* name;
  } rows[] = {{0, "qrx_encode_variables"},   {5, "qrx_check_invar_bmc"},
              {6, "qrx_check_invar_bmc"},    {9, "optional"},
              {53, "_normalize_predidcate"}, {87, "extract_core_ltlspec"}};
  for (const auto& r : rows)
    EXPECT_STREQ(caldra_command_help[r.row].name, r.name) << r.row;
  for (int i = 0; i < caldra_command_help_count; ++i) {
    const CaldraCommandHelp& row = caldra_command_help[i];
    // A row may have no text. It still counts as a row, but there is nothing to check in it.
    if (row.text == nullptr) continue;
    // rfind with position 0 can match only at the very start, so this is a prefix test. The row
    // for qrx_simulate has to begin with "Command qrx_simulate:".
    EXPECT_EQ(std::string(row.text).rfind(std::string("Command ") + row.name + ":", 0), 0u)
        << row.name;
    EXPECT_NE(std::string(row.text).find("usage: "), std::string::npos) << row.name;
  }
}

// The expected strings are exact, line breaks included, so a change to the layout of a help text
// has to be made here too.
TEST_F(CaldraRootTest, HelpShowsTheRowsTextAndTheLaterOfTwoRows) {
  EXPECT_STREQ(cmd_help_get(env, "qrx_simulate"), "Command qrx_simulate:\n\nusage: qrx_simulate");
  EXPECT_STREQ(cmd_help_get(env, "optional"),
               "Command optional: optional\n\nusage: optional optional\n\noptional Side "
               "Effects: required");
  // Rows naming one command twice: the later row's text.
  for (const char* twice : {"qrx_check_invar_bmc", "check_ltlspec_inc_coi"}) {
    // The loop does not stop at a match, so each further row of that name overwrites the pointer
    // and the last one remains.
    const char* later = nullptr;
    for (int i = 0; i < caldra_command_help_count; ++i)
      if (std::string(caldra_command_help[i].name) == twice) later = caldra_command_help[i].text;
    // Compares pointers, not characters: the lookup has to hand out the table's own text, and two
    // rows with equal wording would still be told apart.
    EXPECT_EQ(cmd_help_get(env, twice), later) << twice;
  }
  // A command with its own help keeps it.
  ASSERT_NE(cmd_help_get(env, "read_aiger_model"), nullptr);
  // The string is built from the returned pointer, which must not be null. The ASSERT before it
  // ends the test in that case.
  EXPECT_NE(std::string(cmd_help_get(env, "read_aiger_model")).find("AIGER"), std::string::npos);
}

// Being defined does not show which version of a command is installed, so for go and go_bmc the
// function pointers are compared as well.
TEST_F(CaldraRootTest, GoAndGoBmcAreTheExtendedOnes) {
  for (const char* name :
       {"go", "go_bmc", "go_qrx", "qrx_encode_variables", "_write_quorix_model", "_normalize_expr"})
    EXPECT_TRUE(Cmd_CommandDefined(env, name)) << name;
  // Both descriptors are checked for null before their command_fp is read.
  CommandDescr_t* go = Cmd_CommandGet(env, "go");
  CommandDescr_t* go_bmc = Cmd_CommandGet(env, "go_bmc");
  ASSERT_NE(go, nullptr);
  ASSERT_NE(go_bmc, nullptr);
  EXPECT_EQ(go->command_fp, CommandGoExtended);
  EXPECT_EQ(go_bmc->command_fp, CommandGoBmcExtended);
}

TEST_F(CaldraRootTest, ResetOfTheCommandsPutsBackWhatItRemoved) {
  // Called by hand in the middle of the test, so the environment lives on without these commands
  // until the reset.
  Caldra_quit_cmd(env);
  // Null is the sign that a command has no help. Checking it here shows that the texts found after
  // the reset were really put back and had not just stayed.
  EXPECT_EQ(cmd_help_get(env, "qrx_simulate"), nullptr);
  EXPECT_EQ(cmd_help_get(env, "qrx_encode_variables"), nullptr);
  Caldra_reset_cmd(env);
  EXPECT_STREQ(cmd_help_get(env, "qrx_simulate"), "Command qrx_simulate:\n\nusage: qrx_simulate");
  // Goes through the whole table, not only the two names looked up above. Rows without text are
  // passed over, as they promise no help.
  for (int i = 0; i < caldra_command_help_count; ++i) {
    if (caldra_command_help[i].text != nullptr) {
      EXPECT_NE(cmd_help_get(env, caldra_command_help[i].name), nullptr);
    }
  }
  EXPECT_TRUE(Cmd_CommandDefined(env, "go_qrx"));
  EXPECT_TRUE(Cmd_CommandDefined(env, "read_aiger_model"));
  // The reset has to bring back the extended go, not merely some command of that name.
  EXPECT_EQ(Cmd_CommandGet(env, "go")->command_fp, CommandGoExtended);
}

} // namespace
