// qrx_check_ltlspec_sbmc_inc through the shell: the result of each misuse
// with its message, the refusal before the SMT model exists (a formula
// given with -p is not added), the bound taken from bmc_length, and a
// second run over all properties checking only those still unchecked.
#include "../qrx_model_fixture.h"

#include "tessel/core/prob/prop/Prop.h"

#include <gtest/gtest.h>

namespace {

const std::string kModel =
    "MODULE main\nVAR a : boolean;\nASSIGN init(a) := FALSE; next(a) := !a;\n"
    "LTLSPEC NAME p1 := G F a\nINVARSPEC NAME inv := a | !a\n"
    "LTLSPEC NAME p2 := G a\n";

class QrxSbmcCmdTest : public QrxModelTest {
public:
  Prop_ptr named(const char* name) { return prop(PropDbAccessor_prop_parse_name(props(), name)); }
};

TEST_F(QrxSbmcCmdTest, RefusedBeforeTheSmtModel) {
  ASSERT_EQ(run(kModel, ""), 0) << printed();
  const int before = PropDbAccessor_get_size(props());
  for (const char* cmd : {"qrx_check_ltlspec_sbmc_inc", "qrx_check_ltlspec_sbmc_inc -p \"G a\""}) {
    EXPECT_EQ(Cmd_CommandExecute(env, cmd), 1) << cmd;
    EXPECT_NE(printed().find("SMT model not built. Use the 'go_qrx' command.\n"),
              std::string::npos);
  }
  EXPECT_EQ(PropDbAccessor_get_size(props()), before);
}

TEST_F(QrxSbmcCmdTest, MisusesFailWithTheirMessages) {
  model(kModel);
  printed();
  struct Case {
    const char* args;
    const char* message;
  };
  const std::string invar = "-n " + std::to_string(PropDbAccessor_prop_parse_name(props(), "inv"));
  const Case cases[] = {
      {"-h", "usage: qrx_check_ltlspec_sbmc_inc [-h | -n idx"},
      {"-k 3 -k 4", "Option -k cannot be specified more than once.\n"},
      {"-k -1", "\"-1\" is not valid"},
      {"-k abc", "\"abc\" is not valid"},
      {"-n 0 -P p1", "It is not possible to specify multiple properties"},
      {"-P nosuch", "No property named \"nosuch\" in the property database \n"},
      {invar.c_str(), "type is Invar, but type LTL was expected"},
      {"-k 2 extra", "You specified one or more invalid options.\n\n"},
      {"-x", ""}, // the scanner's message goes to the process's error stream
  };
  for (const Case& c : cases) {
    const std::string cmd = std::string("qrx_check_ltlspec_sbmc_inc ") + c.args;
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 1) << cmd;
    const std::string out = printed();
    EXPECT_NE(out.find(c.message), std::string::npos) << cmd << "\n" << out;
  }
  for (const char* cmd : {"_qrx_check_ltlspec_sbmc", "_qrx_gen_ltlspec_sbmc"}) {
    EXPECT_EQ(Cmd_CommandExecute(env, cmd), 1) << cmd;
    EXPECT_NE(printed().find("not yet implemented"), std::string::npos) << cmd;
  }
  EXPECT_EQ(Prop_get_status(named("p1")), Prop_Unchecked);
}

TEST_F(QrxSbmcCmdTest, BoundFromBmcLengthAndUncheckedPropertiesOnly) {
  model(kModel);
  ASSERT_EQ(Cmd_CommandExecute(env, "set bmc_length 3"), 0);
  printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "qrx_check_ltlspec_sbmc_inc"), 0);
  std::string out = printed();
  // G F a holds up to bound 3; G a fails at once.
  EXPECT_NE(out.find("-- no counterexample found with bound 3\n-- terminating with bound 3.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(Prop_get_status(named("p1")), Prop_Unchecked);
  EXPECT_EQ(Prop_get_status(named("p2")), Prop_False);
  ASSERT_EQ(Cmd_CommandExecute(env, "qrx_check_ltlspec_sbmc_inc -k 1"), 0);
  out = printed();
  EXPECT_EQ(out.find("is false"), std::string::npos) << out;
  EXPECT_NE(out.find("-- terminating with bound 1.\n"), std::string::npos) << out;
}

} // namespace
