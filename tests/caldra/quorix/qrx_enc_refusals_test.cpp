// What the SMT encoding does with model parts it cannot translate as the
// solver reads them: integer division by a divisor that can be zero (a
// failure of the model, as in the Boolean encoding: compared with the BDD
// checker on finite models), clocks outside the untimed model, and a bare
// value of a symbolic enumeration. Each is a located user error, never an
// internal error.
#include "qrx_model_fixture.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DivisionCase {
  const char* name;
  const char* model;
  bool fails; // the model divides by zero
};

// Finite models, so that the BDD checker decides them too.
const DivisionCase kDivisionCases[] = {
    {"define", "MODULE main\nVAR n : 0..3;\nDEFINE d := 6 / n;\nINVARSPEC d != 7\n", true},
    {"next_assignment",
     "MODULE main\nVAR n : 0..3; x : 0..15;\nASSIGN init(x) := 0;\n"
     "next(x) := 6 / n;\nINVARSPEC x != 7\n",
     true},
    {"property", "MODULE main\nVAR n : 0..3;\nINVARSPEC 6 / n != 7\n", true},
    // The initial state satisfies the property, so that every check reaches
    // the transition.
    {"trans",
     "MODULE main\nVAR n : 0..3; x : 0..15;\nINIT x = 0\nTRANS next(x) = 6 / n\n"
     "INVARSPEC x != 7\n",
     true},
    {"nonzero_range",
     "MODULE main\nVAR n : 1..3; x : 0..15;\nASSIGN init(x) := 0;\n"
     "next(x) := 6 / n;\nINVARSPEC x != 7\n",
     false},
    // Guarded divisions: the condition around the division excludes a zero
    // divisor, so the division is never evaluated there (the whole relation
    // used to go through the Boolean encoding branch by branch, which found
    // the failure of the branch alone).
    {"guarded_next_ite",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nASSIGN init(x) := 0;\n"
     "next(x) := n != 0 ? 6 / n : 0;\nINVARSPEC x <= 6\n",
     false},
    {"guarded_next_case",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nASSIGN init(x) := 0;\n"
     "next(x) := case n != 0 : 6 / n; TRUE : 0; esac;\nINVARSPEC x <= 3\n",
     false},
    {"guarded_next_remainder",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nASSIGN init(x) := 0;\n"
     "next(x) := n != 0 ? 7 mod n : 0;\nINVARSPEC x <= 2\n",
     false},
    {"guarded_define_ite",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nDEFINE d := n != 0 ? 6 / n : 0;\n"
     "ASSIGN init(x) := 0; next(x) := d;\nINVARSPEC x <= 5\n",
     false},
    {"guarded_define_and",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nDEFINE ok := n != 0 & 6 / n >= 2;\n"
     "ASSIGN init(x) := 0; next(x) := ok ? 1 : 2;\nINVARSPEC x <= 2\n",
     false},
    {"guarded_define_and_right",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nDEFINE ok := 6 / n >= 2 & n != 0;\n"
     "ASSIGN init(x) := 0; next(x) := ok ? 1 : 2;\nINVARSPEC x <= 1\n",
     false},
    {"guarded_define_or",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nDEFINE ok := n = 0 | 6 / n >= 2;\n"
     "ASSIGN init(x) := 0; next(x) := ok ? 1 : 2;\nINVARSPEC x <= 1\n",
     false},
    {"guarded_trans_case",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nINIT x = 0\n"
     "TRANS case n != 0 : next(x) = 6 / n; TRUE : next(x) = 0; esac\nINVARSPEC x <= 6\n",
     false},
    {"guarded_trans_ite",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nINIT x = 0\n"
     "TRANS n != 0 ? next(x) = 6 / n : next(x) = 0\nINVARSPEC x <= 5\n",
     false},
    {"guarded_trans_and",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nINIT x = 0\n"
     "TRANS (n != 0 & next(x) = 6 / n) | (n = 0 & next(x) = 0)\nINVARSPEC x <= 6\n",
     false},
    {"guarded_trans_implies",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nINIT x = 0\n"
     "TRANS n != 0 -> next(x) = 6 / n\nINVARSPEC x <= 10\n",
     false},
    {"guarded_invar_case",
     "MODULE main\nVAR n : 0..3; x : 0..10;\n"
     "INVAR case n != 0 : x = 6 / n; TRUE : x = 0; esac\nINVARSPEC x <= 5\n",
     false},
    {"guarded_invar_or",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nINVAR n = 0 | x <= 6 / n\nINVARSPEC x <= 6\n", false},
    // Conditions that do not exclude the zero divisor.
    {"guard_missing_zero",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nASSIGN init(x) := 0;\n"
     "next(x) := n != 1 ? 6 / n : 0;\nINVARSPEC x <= 6\n",
     true},
    {"guard_beside_an_equivalence",
     "MODULE main\nVAR n : 0..3; x : 0..10;\nINIT x = 0\n"
     "TRANS (n != 0) <-> next(x) = 6 / n\nINVARSPEC x <= 6\n",
     true},
};

class QrxDivisionByZero : public QrxModelTest, public ::testing::WithParamInterface<DivisionCase> {
protected:
  // The verdict line, or "Division by zero" when the check stopped on it.
  std::string outcome(const std::string& commands) {
    const int status = run(GetParam().model, commands);
    const std::string out = printed();
    EXPECT_EQ(out.find("internal error"), std::string::npos) << out;
    if (out.find("Division by zero") != std::string::npos) {
      EXPECT_NE(status, 0) << out;
      return "Division by zero";
    }
    EXPECT_EQ(status, 0) << out;
    if (out.find("is true") != std::string::npos) return "true";
    if (out.find("is false") != std::string::npos) return "false";
    return "no verdict: " + out;
  }
};

TEST_P(QrxDivisionByZero, AgreesWithTheBddChecker) {
  const std::string bdd = outcome("go; check_invar");
  EXPECT_EQ(bdd == "Division by zero", GetParam().fails) << bdd;
  // IC3 decides; the BMC checks prove or refute within their bound, or
  // say neither (an induction that fails), never the other verdict.
  for (const char* commands :
       {"go_qrx; check_invar_ic3", "go_qrx; qrx_check_invar_bmc -a een-sorensson -k 4 -e",
        "go_bmc; check_invar_bmc -a een-sorensson -k 4 -e"}) {
    SCOPED_TRACE(commands);
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0) << printed();
    restart_printed();
    const std::string other = outcome(commands);
    if (std::string(commands).find("ic3") != std::string::npos || bdd == "Division by zero")
      EXPECT_EQ(other, bdd);
    else
      EXPECT_NE(other, bdd == "true" ? "false" : "true");
    EXPECT_EQ(other == "Division by zero", bdd == "Division by zero") << other;
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, QrxDivisionByZero, ::testing::ValuesIn(kDivisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

using QrxEncRefusals = QrxModelTest;

// An unbounded assigned variable keeps the relation out of the Boolean
// encoding: the divisor is still checked (x = 7 was the solver's choice for
// 6 / 0); a guarded division keeps its answer.
TEST_F(QrxEncRefusals, IntegerDivisionByAZeroRangeIsAFailure) {
  const char* unguarded = "MODULE main\nVAR n : 0..3; x : integer;\nASSIGN init(x) := 0;\n"
                          "next(x) := 6 / n;\nINVARSPEC x != 7\n";
  EXPECT_NE(run(unguarded, "go_qrx; check_invar_ic3"), 0);
  EXPECT_NE(printed().find("Division by zero"), std::string::npos) << printed();
  EXPECT_EQ(printed().find("is false"), std::string::npos) << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  restart_printed();
  const char* guarded = "MODULE main\nVAR n : 0..3; x : integer;\nASSIGN init(x) := 0;\n"
                        "next(x) := n = 0 ? 7 : 6 / n;\nINVARSPEC x != 7\n";
  EXPECT_EQ(run(guarded, "go_qrx; check_invar_ic3"), 0) << printed();
  EXPECT_NE(printed().find("is false"), std::string::npos) << printed();
}

TEST_F(QrxEncRefusals, ClockModelIsAUserErrorNotAnInternalError) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (!OptsHandler_is_option_registered(opts, "timed_enabled"))
    OptsHandler_register_bool_option(opts, "timed_enabled", false, true);
  OptsHandler_set_bool_option_value(opts, "timed_enabled", true);
  const char* timed = "@TIME_DOMAIN continuous\nMODULE main\nVAR c : clock; b : boolean;\n"
                      "INIT c = 0\nINVARSPEC c >= 0\n";
  EXPECT_NE(run(timed, "go_qrx"), 0);
  const std::string out = printed();
  EXPECT_EQ(out.find("internal error"), std::string::npos) << out;
  EXPECT_NE(out.find("cannot encode a clock outside the untimed model (use go_time and the timed "
                     "commands): c"),
            std::string::npos)
      << out;
}

TEST_F(QrxEncRefusals, SymbolicEnumerationValueIsAUserErrorNotUnknownLeaf) {
  model("MODULE main\nVAR e : {on, off}; b : boolean;\nASSIGN next(e) := b ? on : off;\n");
  restart_printed();
  node_ptr on = flat("on");
  EXPECT_NE(ErrorMgr_protect(TesselEnv_errors(env), [&] { QrxEnc_expr_to_term(enc(), on); }), 0);
  const std::string out = printed();
  EXPECT_EQ(out.find("internal error"), std::string::npos) << out;
  EXPECT_EQ(out.find("Unknown leaf"), std::string::npos) << out;
  EXPECT_NE(out.find("only inside a comparison: on"), std::string::npos) << out;
  // Inside a comparison the value has its encoding.
  restart_printed();
  EXPECT_EQ(
      ErrorMgr_protect(TesselEnv_errors(env), [&] { QrxEnc_expr_to_term(enc(), flat("e = on")); }),
      0)
      << printed();
}

} // namespace
