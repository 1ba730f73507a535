// The incremental cone-of-influence commands through the shell: the
// refusals of the general and fixed commands, the readiness each engine
// needs, the -k warning with BDD verification, the results on a database
// without properties of the kind, and verdicts equal to the plain checks.
#include "../quorix/qrx_model_fixture.h"

#include "tessel/core/prob/prop/Prop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::string kModel = "MODULE main\nVAR a : 0..3; b : boolean;\n"
                           "ASSIGN init(a) := 0; next(a) := (a + 1) mod 4;\n"
                           "init(b) := FALSE; next(b) := !b;\n"
                           "INVARSPEC NAME ok := a < 4\nINVARSPEC NAME bad := a < 3\n"
                           "LTLSPEC NAME live := G F a = 0\nLTLSPEC NAME never := G b\n";

class ICoiCmdTest : public QrxModelTest {
public:
  Prop_ptr named(const char* name) { return prop(PropDbAccessor_prop_parse_name(props(), name)); }
  struct Case {
    const char* cmd;
    int result;
    const char* message;
  };
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(Cmd_CommandExecute(env, c.cmd), c.result) << c.cmd;
      const std::string out = printed();
      EXPECT_NE(out.find(c.message), std::string::npos) << c.cmd << "\n" << out;
    }
  }
};

TEST_F(ICoiCmdTest, RefusalsAndReadiness) {
  ASSERT_EQ(run(kModel, "go"), 0) << printed();
  printed();
  check({
      {"check_invar_inc_coi", 1, "Please select a verification engine using option \"-v\".\n"},
      {"check_invar_inc_coi -v bdd", 1, "Please select an execution engine using option \"-e\".\n"},
      {"check_invar_inc_coi -v xyz -e bdd", 1,
       "Undefined engine 'xyz', available engines are: bdd, sat, smt\n"},
      {"check_invar_inc_coi -v bdd -e sat", 1, "build_boolean_model"},
      {"check_invar_inc_coi -v smt -e bdd", 1, "SMT model not built. Use the 'go_qrx' command.\n"},
      {"qrx_check_invar_inc_coi", 1, "SMT model not built. Use the 'go_qrx' command.\n"},
      {"check_invar_inc_coi -v bdd -e bdd -I -u", 1, "usage: check_invar_inc_coi [-h] -v eng"},
      {"check_invar_inc_coi -v bdd -e bdd -k 2 -k 3", 1, "   -u              Use unsat-cores"},
      {"check_invar_inc_coi -v bdd -e bdd -k -2", 1, "\"-2\" is not valid"},
      {"check_invar_inc_coi -v bdd -e bdd -P nosuch", 1, "No property named \"nosuch\"\n"},
      {"check_invar_inc_coi -v bdd -e bdd -P live", 1,
       "Specified spec is not of the correct type\n"},
      {"check_invar_inc_coi_bdd -P live", 1, "Specified spec is not INVAR\n"},
      {"check_ltlspec_inc_coi_bdd -P ok", 1, "Specified spec is not LTL\n"},
      {"check_ltlspec_inc_coi_bmc -h", 1,
       "   -k <bound>    The bound to be used for SAT verification\n"},
      {"check_ltlspec_inc_coi -h", 1, "(Only with SMT exec)\n   -k <bound>"},
  });
  ASSERT_EQ(Cmd_CommandExecute(env, "go_bmc; go_qrx"), 0) << printed();
  printed();
  check({
      {"check_invar_inc_coi -v smt -e sat -u", 1,
       "Unsat-core or interpolant trace re-execution can only be used with SMT execution "
       "engine\n"},
      {"check_invar_inc_coi -v smt -e smt -i", 1,
       "** Options -u and -i are not currently supported.\n"},
      {"qrx_check_invar_inc_coi -u", 1, "** Options -u and -i are not currently supported.\n"},
      {"check_invar_inc_coi -v bdd -e bdd -k 10 -P ok", 0,
       "*** WARNING: given -k option will be ignored, since using BDD engine for verification "
       "***\n"},
  });
  EXPECT_EQ(Prop_get_status(named("ok")), Prop_True);
}

TEST_F(ICoiCmdTest, ResultsWithoutPropertiesOfTheKind) {
  ASSERT_EQ(run("MODULE main\nVAR b : boolean;\nASSIGN next(b) := !b;\n", "go"), 0) << printed();
  printed();
  EXPECT_EQ(Cmd_CommandExecute(env, "check_ltlspec_inc_coi_bdd"), 0);
  EXPECT_EQ(Cmd_CommandExecute(env, "check_invar_inc_coi_bdd"), 1);
  EXPECT_EQ(Cmd_CommandExecute(env, "check_invar_inc_coi -v bdd -e bdd"), 1);
}

// The verdicts of every command equal those of the BDD checks (for a false
// LTL property, unless it is left unchecked).
TEST_F(ICoiCmdTest, VerdictsEqualThePlainChecks) {
  const char* const commands[] = {"check_invar_inc_coi -v bdd -e bdd -P %s",
                                  "check_invar_inc_coi -v sat -e sat -k 8 -P %s",
                                  "check_invar_inc_coi -v smt -e smt -k 8 -P %s",
                                  "check_invar_inc_coi_bdd -I -P %s",
                                  "check_invar_inc_coi_bmc -k 8 -P %s",
                                  "qrx_check_invar_inc_coi -k 8 -P %s",
                                  "check_ltlspec_inc_coi -v bdd -e bdd -P %s",
                                  "check_ltlspec_inc_coi_bdd -P %s",
                                  "check_ltlspec_inc_coi_bmc -k 8 -P %s"};
  for (const char* pattern : commands) {
    const bool ltl = std::string(pattern).find("ltlspec") != std::string::npos;
    for (const char* name :
         ltl ? std::vector<const char*>{"live", "never"} : std::vector<const char*>{"ok", "bad"}) {
      TearDown();
      SetUp();
      ASSERT_EQ(run(kModel, "go; go_bmc; go_qrx"), 0) << printed();
      char cmd[128];
      std::snprintf(cmd, sizeof(cmd), pattern, name);
      printed();
      EXPECT_EQ(Cmd_CommandExecute(env, cmd), 0) << cmd << printed();
      const Prop_Status got = Prop_get_status(named(name));
      const std::string plain = std::string(ltl ? "check_ltlspec -P " : "check_invar -P ") + name;
      TearDown();
      SetUp();
      ASSERT_EQ(run(kModel, "go"), 0) << printed();
      ASSERT_EQ(Cmd_CommandExecute(env, plain.c_str()), 0) << plain;
      const Prop_Status expected = Prop_get_status(named(name));
      // A false LTL property may stay unchecked when its counterexample cannot
      // be replayed; a verdict never contradicts the plain check.
      if (ltl && got == Prop_Unchecked && expected == Prop_False) continue;
      EXPECT_EQ(got, expected) << cmd;
    }
  }
}

// A lasso found on the cone of G b does not close on the whole model, where
// a (outside the cone) counts on: the plain method replays it on the cone
// at its fixpoint, which has every run of the model over its variables, so
// the property is false, as check_ltlspec says, with each executor.
TEST_F(ICoiCmdTest, LassosOfTheConeNeedNotCloseOnTheWholeModel) {
  for (const char* cmd : {"check_ltlspec_inc_coi -v bdd -e bdd -P never",
                          "check_ltlspec_inc_coi -v bdd -e sat -P never",
                          "check_ltlspec_inc_coi -v sat -e bdd -k 8 -P never",
                          "check_ltlspec_inc_coi -v bdd -e bdd -p \"G (b -> X !b)\"",
                          "check_ltlspec_inc_coi -v bdd -e bdd -p \"F G b\""}) {
    TearDown();
    SetUp();
    ASSERT_EQ(run(kModel, "go; go_bmc"), 0) << printed();
    printed();
    EXPECT_EQ(Cmd_CommandExecute(env, cmd), 0) << cmd;
    const std::string out = printed();
    EXPECT_EQ(out.find("Inconsistent loopback"), std::string::npos) << cmd << "\n" << out;
    const bool holds = std::string(cmd).find("X !b") != std::string::npos;
    EXPECT_NE(out.find(holds ? "is true" : "is false"), std::string::npos) << cmd << "\n" << out;
  }
}

} // namespace
