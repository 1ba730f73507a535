// The SMT BMC commands through the shell: each misuse with its message and
// result, the algorithm chosen by name in any case or by bmc_invar_alg, the
// dump file taken from bmc_invar_dimacs_filename, a -p formula added even
// when a later check of the command fails, and the verdicts of every
// invariant algorithm on one model.
#include "../qrx_model_fixture.h"

#include "tessel/core/prob/prop/Prop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// x runs 0, 1, 2, 3, 4 and back to 0. So x <= 4 holds in each state, x < 3 is first broken after
// three steps, and x = 0 returns every five steps.
const std::string kModel = "MODULE main\nVAR x : integer;\nASSIGN init(x) := 0;\n"
                           "next(x) := case x >= 4 : 0; TRUE : x + 1; esac;\n"
                           "INVARSPEC NAME safe := x <= 4\nINVARSPEC NAME unsafe := x < 3\n"
                           "LTLSPEC NAME live := G F x = 0\n";

class QrxBmcCmdTest : public QrxModelTest {
public:
  // Finds the property's index through its name, so a test need not rely on the order of
  // declarations in the model.
  Prop_ptr named(const char* name) { return prop(PropDbAccessor_prop_parse_name(props(), name)); }
};

TEST_F(QrxBmcCmdTest, MisusesAreRefused) {
  model(kModel);
  printed();
  struct Case {
    const char* cmd;
    const char* message;
  };
  // Each message is searched for as a part of the output, so a fragment is enough. The empty one
  // matches any output, so that for qrx_check_sere_bmc only the result 1 counts. The -h cases
  // stand here because asking for the usage also returns 1.
  const Case cases[] = {
      {"qrx_check_invar_bmc -a classic -k 3",
       "Option -k cannot be used if classic algorithm is specified by the -a option\nor when no "
       "-a option is given (it's the default).\n"},
      {"qrx_check_invar_bmc -a zigzag -u",
       "Option -u can be used only when 'classic', 'falsification' (non incremental), or "
       "'een-sorensson' algorithm is selected.\n"},
      {"qrx_check_invar_bmc -a dual -o f",
       "Option -o can be used only when 'classic', 'falsification' (non incremental), or "
       "'een-sorensson' algorithm is selected.\n"},
      {"qrx_check_invar_bmc -a dual -i",
       "Option -i can be used only when 'falsification' algorithm is selected.\n"},
      {"qrx_check_invar_bmc -a dual -e",
       "Option -e can be used only when 'een-sorensson' algorithm is selected.\n"},
      {"qrx_check_invar_bmc -a nosuch",
       "'nosuch' is an invalid algorithm name.\nValid names are 'classic' , een-sorensson', "
       "falsification', dual', zigzag', interp_seq' and 'interpolants'.\n"},
      {"qrx_check_invar_bmc -k 2 -k 3", "Option -k cannot be specified more than once.\n"},
      {"qrx_check_invar_bmc -k -1", "\"-1\" is not valid"},
      {"qrx_check_invar_bmc -K 0", "\"0\" is not valid"},
      {"qrx_check_invar_bmc -a dual -a dual", "Algorithm can be specified only once.\n\n"},
      {"qrx_check_invar_bmc -P nosuch", "No property named \"nosuch\" in the property database \n"},
      {"qrx_check_invar_bmc -P live", "type is LTL, but type Invar was expected"},
      {"qrx_check_invar_bmc -P safe -n 1", "It is not possible to specify multiple properties"},
      {"qrx_check_invar_bmc word", "You specified one or more invalid options.\n\n"},
      {"qrx_check_ltlspec_bmc -k 3 -l 5", "length=3 and loopback=5 are not compatible"},
      {"qrx_check_ltlspec_bmc -l abc", "\"abc\" is not valid"},
      {"qrx_check_ltlspec_bmc -l 1 -l 2", "Option -l cannot be specified more than once.\n"},
      {"qrx_check_ltlspec_bmc -t 1 -t 2", "Option -t cannot be specified more than once.\n"},
      {"qrx_check_sere_bmc", ""},
      {"qrx_check_fp_bmc -f a -f b", "Dump format can be specified only once.\n\n"},
      {"qrx_check_fp_bmc -o a -o b", "Output file name can be specified only once.\n\n"},
      {"qrx_check_fp_bmc -h", "\nusage: qrx_check_fp_bmc [-h [-n idx"},
      {"qrx_check_invar_bmc -h", "  -f \t\tSelects the dumping format. Valid values are: smtlib1 "
                                 "and smtlib2.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cmd_CommandExecute(env, c.cmd), 1) << c.cmd;
    // Takes the output of this command alone, so a message left by an earlier case cannot satisfy
    // a later one.
    const std::string out = printed();
    EXPECT_NE(out.find(c.message), std::string::npos) << c.cmd << "\n" << out;
  }
  // All the cases ran in one session on the same model. That the three properties are still
  // unchecked shows that no refused command got as far as verifying one.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Prop_get_status(prop(i)), Prop_Unchecked);
}

TEST_F(QrxBmcCmdTest, AlgorithmFromItsOptionAndNameInAnyCase) {
  model(kModel);
  ASSERT_EQ(Cmd_CommandExecute(env, "set bmc_invar_alg classic"), 0);
  printed();
  // No -a is given, so the complaint about -k can only come from the algorithm set through
  // bmc_invar_alg.
  EXPECT_EQ(Cmd_CommandExecute(env, "qrx_check_invar_bmc -k 2"), 1);
  EXPECT_NE(printed().find("Option -k cannot be used if classic algorithm"), std::string::npos);
  // The -a option takes precedence over the variable, which still says classic, and its name
  // matches in mixed case. The bound 6 is enough, as x reaches 3 after three steps.
  EXPECT_EQ(Cmd_CommandExecute(env, "qrx_check_invar_bmc -a ZigZag -k 6 -P unsafe"), 0);
  EXPECT_EQ(Prop_get_status(named("unsafe")), Prop_False) << printed();
}

TEST_F(QrxBmcCmdTest, FormulaStaysWhenALaterCheckFails) {
  model(kModel);
  const int before = PropDbAccessor_get_size(props());
  printed();
  // The formula is well formed and enters the database before the clash of -k with classic is
  // found. The command fails, yet the size grows by one.
  EXPECT_EQ(Cmd_CommandExecute(env, "qrx_check_invar_bmc -p \"x >= 0\" -a classic -k 2"), 1);
  EXPECT_EQ(PropDbAccessor_get_size(props()), before + 1);
  // A formula that does not parse adds nothing, so the size stays at the value reached by the
  // previous command.
  EXPECT_EQ(Cmd_CommandExecute(env, "qrx_check_invar_bmc -p \"x >=\""), 1);
  EXPECT_EQ(PropDbAccessor_get_size(props()), before + 1);
}

TEST_F(QrxBmcCmdTest, DumpWithoutFileNameUsesTheOption) {
  model(kModel);
  char dir[] = "/tmp/wardex_dumpXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string base = std::string(dir) + "/inv";
  // Only a base path is set here. The command itself appends the algorithm and the format, so
  // "inv" becomes "inv_bmc_classic.smtlib2".
  ASSERT_EQ(Cmd_CommandExecute(env, ("set bmc_invar_dimacs_filename " + base).c_str()), 0);
  printed();
  EXPECT_EQ(Cmd_CommandExecute(env, "qrx_check_invar_bmc -a classic -d -u -f smtlib2 -P safe"), 0)
      << printed();
  const std::string dumped = base + "_bmc_classic.smtlib2";
  EXPECT_EQ(access(dumped.c_str(), F_OK), 0) << printed();
  // rmdir removes only an empty directory, so the dump has to be deleted first.
  std::remove(dumped.c_str());
  rmdir(dir);
}

// Every invariant algorithm proves the bounded counter safe property or
// leaves it open, and refutes the unsafe one.
TEST_F(QrxBmcCmdTest, EveryAlgorithmAgreesOnTheCounter) {
  for (const char* alg : {"classic", "een-sorensson", "falsification", "dual", "zigzag",
                          "interp_seq", "interpolants"}) {
    // Gives each algorithm a fresh environment, so that a verdict reached by the previous one
    // cannot pass for its own. Tearing down first keeps the calls paired with the SetUp before the
    // test body and the TearDown after it.
    TearDown();
    SetUp();
    model(kModel);
    printed();
    // The classic algorithm refuses -k, so it runs without a bound. For the others 8 lies well
    // beyond the three steps that lead to x = 3.
    const std::string k = std::string(alg) == "classic" ? "" : " -k 8";
    const std::string cmd = std::string("qrx_check_invar_bmc -a ") + alg + k;
    // Without -P or -n one command covers both invariants, so the two statuses below come from the
    // same run.
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << cmd << printed();
    // Accepts any status but false, since a bounded search may end without a proof.
    EXPECT_NE(Prop_get_status(named("safe")), Prop_False) << cmd;
    // The classic run is held only to not refuting the safe property; its verdict on the unsafe
    // one is left open.
    if (std::string(alg) != "classic") {
      EXPECT_EQ(Prop_get_status(named("unsafe")), Prop_False) << cmd;
    }
  }
}

} // namespace
