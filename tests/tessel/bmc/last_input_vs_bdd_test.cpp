// Inputs at the end of a path: BMC and SBMC, plain and incremental, against
// BDD checking on small models whose input is free or constrained by TRANS
// (every transition, or those out of some states, take it), with
// properties whose counterexamples need the input true at the last step of
// a finite path or at the step that closes a loop.
//
// A property over inputs is rewritten for BMC: a fresh state variable takes
// the input's value one step later, so the input at a step is read only
// through a transition out of it: a counterexample that reads the input at
// the last step n of a finite path is found at bound n + 1, one whose loop
// needs the input at its closing step one bound after a loop over states
// would be, by every BMC form alike; and a property the constraints make
// true (`TRANS i`, `G i`) gets no counterexample at any bound, 0 included.
// The table pins the bound of the first counterexample; each is re-run by
// the SAT complete trace executor.
#include "bmc_env_fixture.h"

#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

#include <string>
#include <vector>

namespace {

struct Case {
  const char* model; // VAR, IVAR and constraints after MODULE main
  const char* ltl;
  int bound; // the bound of the first counterexample; -1: the property holds
};

// s toggles freely, i is free.
constexpr const char* kFree = "VAR s : boolean;\nIVAR i : boolean;\nTRANS next(s) = !s\n";
// Every transition takes i.
constexpr const char* kTransI = "VAR s : boolean;\nIVAR i : boolean;\nTRANS next(s) = !s & i\n";
// i whenever s holds: the transition out of a state with s takes i.
constexpr const char* kGuard =
    "VAR s : boolean;\nIVAR i : boolean;\nINIT !s\nTRANS next(s) = !s & (s -> i)\n";
// s changes exactly when i is given; it starts false.
constexpr const char* kFlip =
    "VAR s : boolean;\nIVAR i : boolean;\nINIT !s\nTRANS next(s) = (s xor i)\n";

const std::vector<Case> kCases = {
    // The witness is the one-state path whose only (last) step has i.
    {kFree, "G !i", 1},
    {kFree, "!i", 1},
    // The last of two steps has i.
    {kFree, "X !i", 2},
    {kFree, "G (i -> Z !i)", 2},
    {kFree, "G (s -> !i)", 1},
    // Loops: i on every step of the loop, the closing one included (F G i),
    // or somewhere on it.
    {kFree, "G F !i", 3},
    {kFree, "F G !i", 2},
    {kFree, "G (i -> X !i)", 2},
    // The constraint makes i hold everywhere: no counterexample, at bound 0
    // neither.
    {kTransI, "G i", -1},
    {kTransI, "G F i", -1},
    {kTransI, "F i", -1},
    {kTransI, "G (i & Y i | !Y TRUE)", -1},
    {kTransI, "G !i", 1},
    {kTransI, "G F !i", 3},
    // i at every state with s; the first such state is step 1.
    {kGuard, "G (s -> i)", -1},
    {kGuard, "G (s -> Y !i)", 1},
    {kGuard, "G !i", 1},
    {kGuard, "G (s -> !i)", 2},
    {kGuard, "G (!s -> !i)", 1},
    {kGuard, "G F !i", 3},
    {kGuard, "F G !i", 3},
    {kGuard, "F (s & !i)", 3},
    // s is reached through i at the step before; the loop !s, s needs i at
    // both steps, the closing one included.
    {kFlip, "G !s", 1},
    {kFlip, "G (i -> X !s)", 1},
    {kFlip, "G (s -> !i)", 2},
    {kFlip, "G (i -> X s)", 2},
    {kFlip, "F (s & !i)", 2},
    {kFlip, "F G !i", 3},
    {kFlip, "G F !i", 3},
    {kFlip, "G (s -> O i)", -1},
};

// The commands compared, each looking at bounds 0 to the given one.
const std::vector<std::string> kCommands = {
    "check_ltlspec_bmc -l *",
    "check_ltlspec_bmc_inc -l *",
    "check_ltlspec_sbmc -l *",
    "check_ltlspec_sbmc_inc",
};

class LastInputTest : public BmcEnvTest<testing::TestWithParam<Case>> {
protected:
  // Runs the command on the property made unchecked again; its status after.
  Prop_Status run(const std::string& cmd) {
    Prop_set_status(prop(0), Prop_Unchecked);
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << cmd;
    return Prop_get_status(prop(0));
  }
  // The bounds a BMC command reports without a counterexample.
  static int bounds_without(const std::string& text) {
    int n = 0;
    for (std::size_t at = 0;
         (at = text.find("no counterexample found with bound", at)) != std::string::npos; ++at)
      ++n;
    return n;
  }
};

TEST_P(LastInputTest, VerdictAndBoundAgree) {
  const Case& c = GetParam();
  const std::string model = std::string("MODULE main\n") + c.model + "LTLSPEC " + c.ltl + "\n";
  SCOPED_TRACE(model);
  ASSERT_TRUE(load(model)) << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  const Prop_Status bdd = run("check_ltlspec");
  ASSERT_EQ(bdd, c.bound < 0 ? Prop_True : Prop_False) << printed();
  printed();
  TraceMgr_ptr traces = TesselEnv_traces(env);
  auto* executor = COMPLETE_TRACE_EXECUTOR(TraceMgr_get_complete_trace_executor(traces, "sat"));
  ASSERT_NE(executor, nullptr);
  // At the bound of the first counterexample (or 6 for a true property),
  // and at the bound before it, where no counterexample exists yet.
  const int top = c.bound < 0 ? 6 : c.bound;
  for (const std::string& cmd : kCommands) {
    SCOPED_TRACE(cmd);
    for (int k : {top, top - 1}) {
      if (k < 0) continue;
      const int before = TraceMgr_get_size(traces);
      const Prop_Status r = run(cmd + " -k " + std::to_string(k));
      const std::string text = printed();
      if (c.bound >= 0 && k == c.bound) {
        ASSERT_EQ(r, Prop_False) << text;
        EXPECT_EQ(bounds_without(text), c.bound) << text;
        ASSERT_EQ(TraceMgr_get_size(traces), before + 1);
        int steps = 0;
        EXPECT_TRUE(CompleteTraceExecutor_execute(
            executor, TraceMgr_get_trace_at_index(traces, before), &steps))
            << printed();
      } else {
        EXPECT_NE(r, Prop_False) << text;
        EXPECT_EQ(TraceMgr_get_size(traces), before);
      }
    }
  }
  // The completeness check of incremental SBMC proves the true ones (the
  // input's past in G (s -> O i) takes it to bound 18).
  EXPECT_EQ(run("check_ltlspec_sbmc_inc -c -k 40"), c.bound < 0 ? Prop_True : Prop_False)
      << printed();
}

INSTANTIATE_TEST_SUITE_P(Table, LastInputTest, testing::ValuesIn(kCases));

} // namespace
