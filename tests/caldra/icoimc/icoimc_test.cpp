// Incremental cone-of-influence checking: on models with variables outside
// the property's cone, with a reduced cone that admits a spurious
// counterexample and with real counterexamples, all six entry points with
// methods 0 and 1 agree with the BDD invariant and LTL checks; the message
// sequences; the SMT engine's LTL check by SBMC; the counter-invariant check leaves
// no property behind.
#include "../quorix/qrx_model_fixture.h"

#include "caldra/core/icoimc/ICoiMc.h"

#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each test loads a model through fresh(), picks the invariant or the LTL property out of the
// property database, runs a checker on it and compares return code, status and printed text. The
// Case rows supply models with their verdict and messages, and the Entry rows give the checkers
// one signature, so the main test is the product of both tables and the two methods. A property
// pointer belongs to the environment it came from and has to be fetched again after each fresh().
class ICoiMcTest : public QrxModelTest {
protected:
  // Running TearDown() and SetUp() by hand lets one test body go through many models; the
  // framework's closing TearDown() then pairs with the last SetUp() made here. A failed ASSERT
  // returns from this helper only, not from the calling test.
  void fresh(const std::string& text) {
    TearDown();
    SetUp();
    model(text);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_model; build_boolean_model; bmc_setup"), 0)
        << printed();
    // Reading the output also empties it, so the next printed() holds just what the check under
    // test writes.
    printed();
  }
  // The model's property of that type.
  Prop_ptr of_type(Prop_Type type) {
    // The first match wins, which is unambiguous while a model has one property of each type.
    for (int i = 0; i < PropDbAccessor_get_size(props()); ++i)
      if (Prop_get_type(prop(i)) == type) return prop(i);
    return nullptr;
  }
};

// An invariant and the same property as LTL, in each model.
struct Case {
  const char* name;
  std::string model;
  Prop_Status expected;
  // The entries are fragments, not whole lines: the property text between "-- Property " and " is
  // true\n" is left open.
  std::vector<std::string> method0, method1; // messages in order
};

const std::string kVars = "MODULE main\nVAR x : 0..3; y : boolean; z : 0..3;\n";

std::vector<Case> cases() {
  // In the first model x climbs 0, 1, 2, 3 and stays, whatever y does. In the second, x could jump
  // to 3 if y were free, but y starts and stays FALSE, so x remains 0. In the third y is FALSE
  // throughout and x runs 0, 1, 2, which breaks x != 2 after two steps.
  return {
      {"outside the cone",
       kVars + "ASSIGN init(x) := 0; next(x) := x < 3 ? x + 1 : x; init(y) := FALSE;\n"
               "  next(y) := !y; next(z) := z;\nINVARSPEC x <= 3;\nLTLSPEC G x <= 3;\n",
       Prop_True,
       {"-- Using COI(0) variables\n", "-- Property ", " is true\n"},
       {"-- Using COI(0) variables\n", "-- Property ", " is true\n"}},
      {"spurious in the reduced cone",
       kVars + "ASSIGN init(x) := 0; next(x) := y ? 3 : 0; init(y) := FALSE; next(y) := y;\n"
               "  next(z) := z;\nINVARSPEC x != 3;\nLTLSPEC G x != 3;\n",
       Prop_True,
       {"-- Using COI(0) variables\n", "-- Counterexample is SPURIOUS at bound 0\n",
        "-- Using COI(1) variables\n", " is true\n"},
       {"-- Using COI(0) variables\n", "-- Counterexample is SPURIOUS at bound 0\n",
        "-- Using COI(1) variables\n", " is true\n"}},
      {"real counterexample",
       kVars + "ASSIGN init(x) := 0; next(x) := y ? x : (x + 1) mod 4; init(y) := FALSE;\n"
               "  next(y) := FALSE; next(z) := z;\nINVARSPEC x != 2;\nLTLSPEC G x != 2;\n",
       Prop_False,
       {"-- Using COI(0) variables\n", "-- Property ", " is false\n",
        "-- as demonstrated by the following execution sequence\n"},
       {"-- Using COI(0) variables\n", "-- Trace executes @ bound 2\n", "-- Reached fixpoint 2\n",
        " is false\n"}},
  };
}

struct Entry {
  const char* name;
  Prop_Type type;
  std::function<int(TesselEnv_ptr, Prop_ptr, int)> run;
};

const Entry kEntries[] = {
    {"invar BDD", Prop_Invar,
     [](TesselEnv_ptr e, Prop_ptr p, int m) { return ICoiMc_CheckInvarIncCoi(e, p, m); }},
    {"ltl BDD", Prop_Ltl,
     [](TesselEnv_ptr e, Prop_ptr p, int m) { return ICoiMc_CheckLtlIncCoi(e, p, m); }},
    {"invar SAT", Prop_Invar,
     [](TesselEnv_ptr e, Prop_ptr p, int m) { return ICoiMc_CheckInvarIncCoiBmc(e, p, 6, m); }},
    {"ltl SAT", Prop_Ltl,
     [](TesselEnv_ptr e, Prop_ptr p, int m) { return ICoiMc_CheckLtlIncCoiBmc(e, p, 6, m); }},
    {"invar SMT", Prop_Invar,
     [](TesselEnv_ptr e, Prop_ptr p, int m) { return ICoiMc_CheckInvarIncCoiQrx(e, p, 6, m); }},
};

// Whether the messages appear in this order in the text.
::testing::AssertionResult in_order(const std::string& text, const std::vector<std::string>& msgs) {
  // The search resumes behind each hit, so a fragment listed twice needs two occurrences, while
  // other text may stand between hits. An empty list succeeds.
  size_t at = 0;
  for (const std::string& m : msgs) {
    const size_t p = text.find(m, at);
    if (p == std::string::npos) return ::testing::AssertionFailure() << "missing " << m;
    at = p + m.size();
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ICoiMcTest, EntryPointsAgreeWithTheBddChecksAndPrintTheirSequences) {
  for (const Case& c : cases()) {
    // The framework's BDD checks as the reference.
    fresh(c.model);
    ASSERT_EQ(Cmd_CommandExecute(env, "check_invar; check_ltlspec"), 0) << printed();
    ASSERT_EQ(Prop_get_status(of_type(Prop_Invar)), c.expected) << c.name << printed();
    ASSERT_EQ(Prop_get_status(of_type(Prop_Ltl)), c.expected) << c.name << printed();
    for (const Entry& e : kEntries) {
      for (int method : {ICOI_METHOD_PLAIN, ICOI_METHOD_INCREMENTAL}) {
        SCOPED_TRACE(std::string(c.name) + " " + e.name + " method " + std::to_string(method));
        // A new environment for each run is essential: a property already decided by the run
        // before would be skipped, and nothing would be tested.
        fresh(c.model);
        Prop_ptr p = of_type(e.type);
        ASSERT_EQ(e.run(env, p, method), 0) << printed();
        const std::string out = printed();
        EXPECT_EQ(Prop_get_status(p), c.expected) << out;
        // The choice of list compares with 0, so it relies on ICOI_METHOD_PLAIN having that value.
        EXPECT_TRUE(in_order(out, method == 0 ? c.method0 : c.method1)) << out;
        if (c.expected == Prop_False) {
          ASSERT_GT(Prop_get_trace(p), 0);
          // Trace numbers in a property count from 1 while the manager's index counts from 0; the
          // assertion above keeps the index from going negative.
          Trace_ptr t = TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(p) - 1);
          EXPECT_STREQ(Trace_get_desc(t), "Incremental COI counter-example");
        }
        // A decided property is left alone.
        EXPECT_EQ(e.run(env, p, method), 0);
        EXPECT_EQ(printed(), "");
      }
    }
  }
}

// Without a trace to replay, a real counterexample cannot be told from a spurious one. The run
// still returns 0, and the property stays unchecked rather than false.
TEST_F(ICoiMcTest, WithoutCounterexamplesAFalsePropertyCannotBeVerified) {
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.name);
    // Index 2 is the model with the real counterexample, so this depends on the row order in
    // cases().
    fresh(cases()[2].model);
    ASSERT_EQ(Cmd_CommandExecute(env, "unset counter_examples"), 0);
    printed();
    ASSERT_EQ(e.run(env, of_type(e.type), 0), 0);
    const std::string out = printed();
    EXPECT_TRUE(in_order(out, {"WARNING: Property has been found false at COI(0), but "
                               "counter-example generation is disabled.\n",
                               "-- Cannot verify the property at COI(0)\n"}))
        << out;
    EXPECT_EQ(Prop_get_status(of_type(e.type)), Prop_Unchecked);
  }
}

TEST_F(ICoiMcTest, TheSmtEngineChecksLtlBySbmc) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    fresh(c.model);
    Prop_ptr p = of_type(Prop_Ltl);
    EXPECT_EQ(ICoiMc_CheckLtlIncCoiQrx(env, p, 6, 0), 0) << printed();
    EXPECT_EQ(Prop_get_status(p), c.expected) << printed();
  }
}

TEST_F(ICoiMcTest, CounterInvariantsLeaveNoPropertyBehind) {
  fresh(cases()[2].model);
  // Counting before and after both calls covers the accepted invariant and the refused one, since
  // x reaches 2 in this model.
  const int props_before = PropDbAccessor_get_size(props());
  EXPECT_TRUE(ICoiMc_CheckCounterInvariants(env, flat("x <= 3")));
  EXPECT_FALSE(ICoiMc_CheckCounterInvariants(env, flat("x != 2")));
  EXPECT_EQ(PropDbAccessor_get_size(props()), props_before);
}

} // namespace
