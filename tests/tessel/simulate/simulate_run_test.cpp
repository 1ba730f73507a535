// Simulation on a built model: picks start registered "Simulation Trace"s,
// runs extend the current trace and move the current state, a run stops
// where no state follows, goto_state starts a trace from a stored state.
#include "../compile/model_fixture.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/simulate/SimulateState.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <string>

namespace {

// A counter that stops at 3: the state 3 has no successor.
const char* const kModel = "MODULE main\n"
                           "VAR x : 0..3; y : boolean;\n"
                           "ASSIGN init(x) := 0; init(y) := FALSE; next(y) := !y;\n"
                           "TRANS next(x) = x + 1\n";

// Each test builds the model afresh, then drives picks, runs and jumps and reads the result back
// from the trace manager. label() and xs() use the zero-based numbers of the API, while printed
// messages count traces and states from one, so label 0.0 is shown as State 1.1.
class SimulateRunTest : public ModelTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(read_model(kModel));
    // A failed ASSERT leaves SetUp at once, so tm and dd stay null unless all three compile steps
    // succeeded.
    ASSERT_EQ(0, Compile_encode_variables(env, nullptr, false));
    ASSERT_EQ(0, Compile_create_flat_model(env));
    ASSERT_EQ(0, Compile_build_model(env, -1));
    tm = TesselEnv_traces(env);
    dd = BddEnc_get_dd_manager(TesselEnv_bdd_enc(env));
  }
  // Takes a zero-based trace index. A space follows each value, so three states read as "0 1 2 "
  // and expected strings need the trailing blank.
  std::string xs(int index) {
    Trace_ptr t = TraceMgr_get_trace_at_index(tm, index);
    std::string r;
    for (TraceIter i = Trace_first_iter(t); !TraceIter_is_end(i); i = TraceIter_get_next(i))
      r += print(Trace_step_get_value(t, i, name("x"))) + " ";
    return r;
  }
  std::string label() {
    TraceLabel l = SimulateState_get_trace_label(SimulateState_get_from_env(env));
    return std::to_string(TraceLabel_get_trace(l)) + "." + std::to_string(TraceLabel_get_state(l));
  }
  // The constraint is the true BDD, so the model alone limits the successors. r starts at 1, so
  // that an error leaving the lambda before the assignment cannot pass for a successful run.
  int run(int steps) {
    BddHeld all(dd, bdd_true(dd));
    int r = 1;
    EXPECT_EQ(0, protect([&] {
                r = Simulate_simulate(env, false, Deterministic, steps, false, false, true, all);
              }))
        << errors_text();
    return r;
  }

  TraceMgr_ptr tm = nullptr;
  DDMgr_ptr dd = nullptr;
};

TEST_F(SimulateRunTest, PickRunAndStopWhereNoStateFollows) {
  EXPECT_EQ(SimulateState_get_from_env(env), nullptr);
  ASSERT_EQ(0, Simulate_pick_state(env, Nil, Deterministic, false, false, nullptr));
  ASSERT_EQ(TraceMgr_get_size(tm), 1);
  Trace_ptr t = TraceMgr_get_trace_at_index(tm, 0);
  EXPECT_STREQ(Trace_get_desc(t), "Simulation Trace");
  EXPECT_EQ(Trace_get_type(t), TRACE_TYPE_SIMULATION);
  EXPECT_EQ(TraceMgr_get_current_trace_number(tm), 0);
  EXPECT_EQ(label(), "0.0");

  EXPECT_EQ(0, run(2));
  EXPECT_EQ(xs(0), "0 1 2 ");
  EXPECT_EQ(label(), "0.2");
  EXPECT_EQ(output(), "********  Simulation Starting From State 1.1   ********\n");

  // Zero steps append nothing.
  EXPECT_EQ(0, run(0));
  EXPECT_EQ(xs(0), "0 1 2 ");
  EXPECT_EQ(label(), "0.2");

  // One step is made, the second finds no state: the run still succeeds.
  errors_text();
  EXPECT_EQ(0, run(3));
  EXPECT_EQ(errors_text(), "No future state exists.\nSimulation stopped at step 2.\n");
  EXPECT_EQ(xs(0), "0 1 2 3 ");
  EXPECT_EQ(label(), "0.3");
  // From x = 3 not even the first step can be made: the message differs from the one above, yet
  // the result is 0 and the trace keeps its four states.
  EXPECT_EQ(0, run(1));
  EXPECT_EQ(errors_text(), "No future state exists: trace not "
                           "built.\nSimulation stopped at step 1.\n");
  EXPECT_EQ(xs(0), "0 1 2 3 ");
}

TEST_F(SimulateRunTest, GotoAndPickFromALabelStartNewTraces) {
  ASSERT_EQ(0, Simulate_pick_state(env, Nil, Deterministic, false, false, nullptr));
  EXPECT_EQ(0, run(3));
  output();
  ASSERT_EQ(0, Simulate_goto_state(env, TraceLabel_create(nodes, 0, 1)));
  EXPECT_EQ(output(), "The current state for new trace is:\n-> State 2.2 <-\n  "
                      "  x = 1\n    y = TRUE\n");
  // The new trace begins with the old one's states up to the label: state index 1 gives x = 0 and
  // x = 1.
  EXPECT_EQ(xs(1), "0 1 ");
  EXPECT_EQ(label(), "1.1");
  EXPECT_EQ(TraceMgr_get_current_trace_number(tm), 1);
  EXPECT_EQ(0, run(1));
  EXPECT_EQ(xs(1), "0 1 2 ");
  // The extra step went to the new trace; the one it was taken from is unchanged.
  EXPECT_EQ(xs(0), "0 1 2 3 ");

  // The last state of trace 1, counted from the end.
  ASSERT_EQ(0, Simulate_pick_state(env, TraceLabel_create(nodes, 0, -2), Deterministic, false,
                                   false, nullptr));
  // A stored state of -2 means the last one, here index 3 of four, so the whole trace is taken
  // over.
  EXPECT_EQ(xs(2), "0 1 2 3 ");
  EXPECT_EQ(label(), "2.3");
  output();
  EXPECT_EQ(0, Simulate_print_current_state(env, true));
  EXPECT_EQ(output(), "Current state is 3.4\n");
  EXPECT_EQ(0, Simulate_print_current_state(env, false));
  EXPECT_EQ(output(), "Current state is 3.4\n    x = 3\n    y = TRUE\n");
}

// The model starts at x = 0, so a constraint of x = 2 leaves no initial state to choose from.
TEST_F(SimulateRunTest, InconsistentConstraintsPickNothing) {
  // Declared outside the lambda so that the constraint is still held when the pick uses it.
  BddHeld c(dd, nullptr);
  ASSERT_EQ(0, protect([&] {
              c.reset(simulate_get_constraints_from_string(env, "x = 2", TesselEnv_bdd_enc(env),
                                                           false, false));
            }));
  EXPECT_EQ(1, Simulate_pick_state(env, Nil, Random, false, false, c));
  EXPECT_EQ(errors_text(), "The set of initial states is EMPTY. No state can be chosen.\n"
                           "No trace: constraint and initial state are inconsistent\n");
  // The refused pick leaves neither a trace nor a current state behind.
  EXPECT_EQ(TraceMgr_get_size(tm), 0);
  EXPECT_EQ(SimulateState_get_from_env(env), nullptr);
}

} // namespace
