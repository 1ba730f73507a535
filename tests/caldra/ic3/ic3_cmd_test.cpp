// The IC3 commands through the shell: misuses with their messages and
// results, the engine chosen by the model (the verbose lines), the -g
// warning on the SMT path, write_vmt_model's property selection and
// read_vmt_model's refusals, and the BMC add-on's commands.
#include "../quorix/qrx_model_fixture.h"

#include "caldra/shell/bmc/bmcAddonCmd.h"

#include "tessel/core/prob/prop/Prop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The unbounded integer makes this an infinite-state model. x counts 0, 1, 2, 3, so pos holds, low
// fails at x = 3, and live holds because x stays above 2 from then on.
const std::string kCounter = "MODULE main\nVAR x : integer;\nASSIGN init(x) := 0;\n"
                             "next(x) := x + 1;\nINVARSPEC NAME pos := x >= 0\n"
                             "INVARSPEC NAME low := x < 3\nLTLSPEC NAME live := G F x > 2\n";
// A single boolean that flips at each step: finite-state, with both properties true.
const std::string kFinite = "MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE;\n"
                            "next(b) := !b;\nINVARSPEC NAME taut := b | !b\n"
                            "LTLSPEC NAME often := G F b\n";

class Ic3CmdTest : public QrxModelTest {
public:
  Prop_ptr named(const char* name) { return prop(PropDbAccessor_prop_parse_name(props(), name)); }
  // `message` need only occur somewhere in the output, while `result` must match exactly.
  struct Case {
    const char* cmd;
    int result;
    const char* message;
  };
  // Runs the cases in order in one environment, so what a command changes is seen by the later
  // ones. The output is taken after each command, which ties a message to the command that printed
  // it.
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(Cmd_CommandExecute(env, c.cmd), c.result) << c.cmd;
      const std::string out = printed();
      EXPECT_NE(out.find(c.message), std::string::npos) << c.cmd << "\n" << out;
    }
  }
};

TEST_F(Ic3CmdTest, CheckingCommandsRefuseMisuse) {
  model(kCounter);
  // Drops what loading the model printed, so that the first case is judged on its own output.
  printed();
  check({
      {"check_invar_ic3 -O 3 -v 1", 1, "Error option -O requires as argument 0, 1 or 2\n"},
      {"check_invar_ic3 -v -1", 1, "Error option -v requires an argument greater or equal to 0\n"},
      {"check_invar_ic3 -m 0", 1, "Error option -m requires an argument greater or equal to 1\n"},
      {"check_invar_ic3 -n 0 -n 1", 1, "usage: check_invar_ic3 [-h] [-d] [-i] \n"},
      {"check_invar_ic3 -P nosuch", 1, "No property named \"nosuch\"\n"},
      {"check_invar_ic3 -P live", 1, "Only Invar properties are allowed\n"},
      {"check_invar_ic3 -k x", 1, "\"x\" is not valid"},
      {"check_invar_ic3 -h", 1, "according to FMCAD'13\n"},
      {"check_ltlspec_ic3 -K 3", 1, "usage: check_ltlspec_ic3 [-h] [-v <num>]"},
      {"check_ltlspec_ic3 -K 2", 1, "Error: -K 2 is available only for finite-state models\n"},
      {"check_ltlspec_ic3 -O 3", 1, "Error option -O requires as argument 0, 1 or 2\n"},
      {"check_ltlspec_ic3 -P low", 1, "Only LTL properties are allowed\n"},
      {"check_property_as_invar_ic3 -k 2", 1, "usage: check_property_as_invar_ic3"},
      {"check_property_as_invar_ic3 -h", 1,
       "[-n number | -L \"invar-expr\" | -I \"ltl-expr\" | -P \"name\"]"},
      {"check_invar_ic3 extra", 1, "usage: check_invar_ic3"},
  });
  // A refused command must stop before it checks anything, so no property may have received a
  // verdict.
  for (const char* name : {"pos", "low", "live"})
    EXPECT_EQ(Prop_get_status(named(name)), Prop_Unchecked) << name;
}

TEST_F(Ic3CmdTest, EngineChosenByTheModel) {
  model(kCounter);
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 1"), 0);
  printed();
  check({{"check_invar_ic3 -g -P low", 0,
          "Checking invariant properties via internal qrxic3 library\n"}});
  ASSERT_EQ(Prop_get_status(named("low")), Prop_False);
  check({{"check_invar_ic3 -g -P pos", 0,
          "Warning: ignoring option -g which works only with finite domains\n"}});
  // A new environment is needed, because the first one already holds a model.
  TearDown();
  SetUp();
  ASSERT_EQ(run(kFinite, "go; go_bmc; go_qrx; set verbose_level 1"), 0) << printed();
  printed();
  // On a finite model the plain command goes to the AIG library, while -i selects the SMT engine.
  // This is also why -K 2 is refused in the last case although the model itself is finite.
  check(
      {{"check_invar_ic3 -P taut", 0,
        "Checking invariant properties via internal tenic3 library\n"},
       {"check_ltlspec_ic3 -F -k 5 -i", 0, "Checking LTL properties via internal qrxic3 library\n"},
       {"check_ltlspec_ic3 -K 2 -i", 1,
        "Error: -K 2 is available only for finite-state models\n"}});
  EXPECT_EQ(Prop_get_status(named("taut")), Prop_True);
}

TEST_F(Ic3CmdTest, VmtCommands) {
  model(kCounter);
  printed();
  // The first refusals concern the choice of property: two selectors together or an unknown name.
  // The later read_vmt_model case reports the loaded model yet returns 0, unlike the usage errors
  // around it.
  check({
      {"write_vmt_model -P low -i \"x > 0\"", 1, "usage: write_vmt_model"},
      {"write_vmt_model -n 0 -l \"G x >= 0\"", 1,
       "It is not possible to specify multiple properties"},
      {"write_vmt_model -P nosuch", 1, "No property named \"nosuch\"\n"},
      {"write_vmt_model -o /nonexistent-dir/m.vmt", 1,
       "Cannot open file /nonexistent-dir/m.vmt!\n"},
      {"write_vmt_model -h", 1, "usage: write_vmt_model [-h] [-o <filename>]"},
      {"write_vmt_model -P low", 0, ":invar-property 0"},
      {"read_vmt_model -i m.vmt", 0, "A model has already been read\n"},
      {"read_vmt_model -x", 1, "usage: read_vmt_model [-h] [-i <filename>]\n"},
  });
}

TEST_F(Ic3CmdTest, ReadVmtRefusesAMissingFile) {
  printed();
  // No model is loaded in this test, so the command gets as far as looking for its input file.
  check({{"read_vmt_model -i /nonexistent-dir/m.vmt", 1, "No such file or directory"},
         {"read_vmt_model", 1, "No input file specified.\n"}});
}

TEST_F(Ic3CmdTest, BmcAddonCommands) {
  ASSERT_EQ(run(kFinite, "go; go_bmc"), 0) << printed();
  printed();
  // Calls the command function directly with a hand-built argument vector, the command name first.
  // `words` is taken by value, so the strings that argv points into live until the call returns.
  auto itp = [&](std::vector<std::string> words) {
    words.insert(words.begin(), "check_invar_bmc_itp");
    std::vector<char*> argv;
    // By reference: pointers into loop copies would dangle after each round.
    for (std::string& w : words)
      argv.push_back(w.data());
    return CommandCheckInvarBmcItp(env, static_cast<int>(argv.size()), argv.data());
  };
  const std::string often = std::to_string(PropDbAccessor_prop_parse_name(props(), "often"));
  EXPECT_EQ(itp({"-n", often}), 1);
  EXPECT_NE(printed().find("type is LTL, but type Invar was expected"), std::string::npos);
  EXPECT_EQ(itp({"-a", "mcmillan3"}), 1);
  const std::string out = printed();
  EXPECT_NE(out.find("Algorithm \"mcmillan3\" does not exist.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("usage: check_invar_bmc_itp [-h]"), std::string::npos) << out;
  // The last -a wins. Without a solver that logs proofs every interpolating
  // algorithm refuses, those of the AIG library as the SAT interface's do;
  // the AIG library's falsification answers.
  EXPECT_EQ(itp({"-a", "nosuch2", "-P", "taut"}), 1);
  printed();
  for (const char* alg : {"itp_seq", "mcmillan2", "itp_seq2", "avy"}) {
    // The order of the two options is the point: if the first -a counted, falsification2 would run
    // and return 0, as it does in the reversed call below.
    EXPECT_EQ(itp({"-a", "falsification2", "-a", alg, "-k", "4", "-P", "taut"}), 1) << alg;
    EXPECT_NE(printed().find("no proof generation available for solver"), std::string::npos) << alg;
  }
  EXPECT_EQ(itp({"-a", "mcmillan2", "-a", "falsification2", "-k", "4", "-P", "taut"}), 0)
      << printed();
  // The re-registered LTL command answers as the framework's.
  EXPECT_EQ(Cmd_CommandExecute(env, "check_ltlspec_bmc -k 3"), 0);
  // The bound in the message is the 3 given with -k; `often` holds, so no counterexample can turn
  // up.
  EXPECT_NE(printed().find("-- no counterexample found with bound 3"), std::string::npos);
  CommandDescr_t* descr = Cmd_CommandGet(env, "check_ltlspec_bmc");
  ASSERT_NE(descr, nullptr);
  EXPECT_TRUE(descr->reentrant);
}

} // namespace
