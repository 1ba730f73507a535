// Re-running traces on the BDD machine: complete traces are checked, partial
// ones completed into executions.
#include "../../support/bdd_fsm_model.h"
#include "../compile/model_fixture.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/BDDCompleteTraceExecutor.h"
#include "tessel/core/trace/exec/BDDPartialTraceExecutor.h"
#include "tessel/core/trace/pkg_trace.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// y counts up on input i, b toggles on every transition.
const char* const kCounter = "MODULE main\n"
                             "VAR y : 0..3; b : boolean;\n"
                             "IVAR i : boolean;\n"
                             "ASSIGN init(y) := 0; next(y) := i ? (y + 1) mod 4 : y;\n"
                             "       init(b) := FALSE; next(b) := !b;\n";

// A step: y, b and i; -1 leaves a value out.
struct Step {
  // b and i are 0 for FALSE and 1 for TRUE. i is the input of the transition that enters the step,
  // so a first step leaves it at -1.
  int y, b, i;
};

// Runs the complete and the partial executor on small hand-written traces of the counter. Both
// write to the same two memory streams, which the tests empty after each run to compare the exact
// text.
class TraceExecTest : public ModelTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(read_model(kCounter));
    m = std::make_unique<test_support::ModelMachine>(env, TRANS_TYPE_MONOLITHIC);
    // The executors are registered with the FSM and encoding of m, so m has to stay alive for as
    // long as they are run.
    TraceExec_register_bdd_executors(env, m->fsm, m->enc);
    mgr = TesselEnv_traces(env);
    // The stream allocates and moves the buffer itself; out_buf and out_len are valid only after a
    // flush or a close.
    out = open_memstream(&out_buf, &out_len);
    err = open_memstream(&err_buf, &err_len);
    for (auto* e : {TraceMgr_get_complete_trace_executor(mgr, "bdd"),
                    TraceMgr_get_partial_trace_executor(mgr, "bdd")}) {
      BaseTraceExecutor_set_output_stream(e, out);
      BaseTraceExecutor_set_error_stream(e, err);
      // Level 1 produces the "executing step" lines that the expected texts below contain; a run
      // at level 0 leaves them out.
      BaseTraceExecutor_set_verbosity(e, 1);
    }
  }
  void TearDown() override {
    // The streams are closed before the buffers are freed, because closing still writes to them.
    // Freeing them afterwards is the caller's duty with open_memstream.
    std::fclose(out);
    std::fclose(err);
    std::free(out_buf);
    std::free(err_buf);
    m.reset();
  }

  // The caller owns the list and has to destroy it.
  NodeList_ptr language() {
    NodeList_ptr l = NodeList_create();
    for (const char* id : {"y", "b", "i"})
      NodeList_append(l, name(id));
    return l;
  }
  // Builds an unregistered trace, which the caller destroys unless it hands it to the manager. A
  // value of -1 is not put at all, so that symbol reads as Nil at the step.
  Trace_ptr trace_of(std::initializer_list<Step> steps) {
    NodeList_ptr l = language();
    Trace_ptr t = Trace_create(st, "given", TRACE_TYPE_SIMULATION, l, false);
    NodeList_destroy(l);
    TraceIter s = Trace_first_iter(t);
    bool first = true;
    for (const Step& st_ : steps) {
      // A new trace already has its first step, so steps are appended from the second state on.
      // Appending for the first one too would leave an empty step in front.
      if (!first) s = Trace_append_step(t);
      first = false;
      if (st_.y >= 0) Trace_step_put_value(t, s, name("y"), num(st_.y));
      if (st_.b >= 0) Trace_step_put_value(t, s, name("b"), st_.b ? T() : F());
      if (st_.i >= 0) Trace_step_put_value(t, s, name("i"), st_.i ? T() : F());
    }
    return t;
  }
  // Returns the text written since the last call. The first flush brings buf and len up to date,
  // and both are references because the stream may move its buffer. Rewinding makes the next text
  // start at the beginning again; without it a later call would return the old text too.
  std::string take(FILE* f, char*& buf, std::size_t& len) {
    std::fflush(f);
    std::string r(buf, len);
    std::rewind(f);
    std::fflush(f);
    len = 0;
    return r;
  }
  std::string out_text() { return take(out, out_buf, out_len); }
  std::string err_text() { return take(err, err_buf, err_len); }
  // Prints i before y and b, since the input leads into the step's state. A missing value shows as
  // a dash.
  std::string values(Trace_ptr t) {
    std::string r;
    TRACE_FOREACH(t, s) {
      for (const char* id : {"i", "y", "b"}) {
        node_ptr v = Trace_step_get_value(t, s, name(id));
        r += std::string(id) + "=" + (v == Nil ? "-" : print(v)) + " ";
      }
      r += "| ";
    }
    return r;
  }

  std::unique_ptr<test_support::ModelMachine> m;
  TraceMgr_ptr mgr = nullptr;
  FILE* out = nullptr;
  FILE* err = nullptr;
  char* out_buf = nullptr;
  char* err_buf = nullptr;
  std::size_t out_len = 0, err_len = 0;
};

TEST_F(TraceExecTest, CompleteExecutorAcceptsExecutionsAndRefusesOthers) {
  auto* ex = COMPLETE_TRACE_EXECUTOR(TraceMgr_get_complete_trace_executor(mgr, "bdd"));
  EXPECT_STREQ("BDD complete trace execution",
               TraceMgr_get_complete_trace_executor_desc(mgr, "bdd"));
  struct Case {
    const char* what;
    std::initializer_list<Step> steps;
    bool ok;
    // Transitions completed: -1 when the starting state is refused, 0 when the trace has a single
    // state, and 1 when the second transition fails.
    int steps_done;
    const char* out;
    const char* err;
  } cases[] = {
      {"valid",
       {{0, 0, -1}, {1, 1, 1}, {1, 0, 0}},
       true,
       2,
       "-- executing step 1 ... done\n-- executing step 2 ... done\n"
       "Trace 1 execution completed successfully.\n2 steps performed.\n",
       ""},
      {"single state",
       {{0, 0, -1}},
       true,
       0,
       "Trace 1 execution completed successfully.\n0 steps performed.\n",
       "Warning: trace has no transitions.\n"},
      {"not initial",
       {{1, 0, -1}, {2, 1, 1}},
       false,
       -1,
       "Trace execution failed!\n",
       "Error: starting state is not initial state.\n"},
      {"impossible transition",
       {{0, 0, -1}, {1, 1, 1}, {2, 1, 1}},
       false,
       1,
       "-- executing step 1 ... done\n-- executing step 2 ... failed!\nTrace execution failed!\n",
       ""},
  };
  // In the impossible case y may go from 1 to 2 on input TRUE, but b stays at 1 where the machine
  // must toggle it, so step 2 fails after one good step.
  for (const Case& c : cases) {
    Trace_ptr t = trace_of(c.steps);
    TraceMgr_register_trace(mgr, t);
    // 99 is no possible result here, so the check below also proves that the executor wrote the
    // count.
    int steps = 99;
    EXPECT_EQ(c.ok, CompleteTraceExecutor_execute(ex, t, &steps)) << c.what;
    EXPECT_EQ(c.steps_done, steps) << c.what;
    std::string o = out_text();
    std::string e = err_text();
    // Traces are numbered in registration order.
    std::string expected_out = c.out;
    // The failure texts contain no trace number. Without this test find() would return npos for
    // them and replace() would throw.
    if (c.ok) {
      std::string from = "Trace 1 ";
      expected_out.replace(expected_out.find(from), from.size(),
                           "Trace " + std::to_string(Trace_get_id(t)) + " ");
    }
    EXPECT_EQ(expected_out, o) << c.what;
    EXPECT_EQ(c.err, e) << c.what;
  }
}

TEST_F(TraceExecTest, PartialExecutorCompletesConsistentlyWithTheMachine) {
  auto* ex = PARTIAL_TRACE_EXECUTOR(TraceMgr_get_partial_trace_executor(mgr, "bdd"));
  EXPECT_STREQ("BDD partial trace execution", TraceMgr_get_partial_trace_executor_desc(mgr, "bdd"));
  NodeList_ptr l = language();

  // Only y is given: the inputs and b follow from the machine.
  Trace_ptr t = trace_of({{0, -1, -1}, {1, -1, -1}, {1, -1, -1}, {2, -1, -1}});
  int steps = 0;
  // y going 0, 1, 1, 2 forces i to be TRUE, FALSE, TRUE, and b toggles from FALSE. Each step has
  // one solution, so the completed values can be compared exactly.
  Trace_ptr done = PartialTraceExecutor_execute(ex, t, l, &steps);
  ASSERT_NE(nullptr, done);
  EXPECT_EQ(3, steps);
  EXPECT_EQ(TRACE_TYPE_EXECUTION, Trace_get_type(done));
  EXPECT_STREQ("BDD Execution", Trace_get_desc(done));
  EXPECT_EQ("i=- y=0 b=FALSE | i=TRUE y=1 b=TRUE | i=FALSE y=1 b=FALSE | i=TRUE y=2 b=TRUE | ",
            values(done));
  EXPECT_EQ("-- executing step 1 ... done\n-- executing step 2 ... done\n"
            "-- executing step 3 ... done\n-- Trace was successfully completed.\n",
            out_text());
  Trace_destroy(done);
  Trace_destroy(t);

  // A given input is kept where the machine leaves the choice open.
  t = trace_of({{0, -1, -1}, {-1, -1, 0}});
  done = PartialTraceExecutor_execute(ex, t, l, &steps);
  ASSERT_NE(nullptr, done);
  // With i FALSE the counter holds, so the missing y becomes 0 while b still toggles to TRUE.
  EXPECT_EQ("i=- y=0 b=FALSE | i=FALSE y=0 b=TRUE | ", values(done));
  out_text();
  Trace_destroy(done);
  Trace_destroy(t);

  // y cannot jump from 0 to 2, nor start at 3.
  struct Case {
    std::initializer_list<Step> steps;
    // A count of 0 means that the start was accepted and the first transition failed; -1 means
    // that the start itself was refused.
    int steps_done;
    const char* out;
    const char* err;
  } refused[] = {
      {{{0, -1, -1}, {2, -1, -1}},
       0,
       "-- executing step 1 ... failed!\n-- Trace could not be completed.\n",
       ""},
      {{{3, -1, -1}, {0, -1, -1}},
       -1,
       "-- Trace could not be completed.\n",
       "Error: starting state is not initial state.\n"},
  };
  for (const Case& c : refused) {
    t = trace_of(c.steps);
    // A refused trace yields no new trace, yet the step count is still written, so the given trace
    // is the one thing to destroy.
    EXPECT_EQ(nullptr, PartialTraceExecutor_execute(ex, t, l, &steps));
    EXPECT_EQ(c.steps_done, steps);
    EXPECT_EQ(c.out, out_text());
    EXPECT_EQ(c.err, err_text());
    Trace_destroy(t);
  }
  NodeList_destroy(l);
}

TEST_F(TraceExecTest, RegisteredTracesRunInTurnUntilTheFirstFailure) {
  FlatHierarchy_ptr fh = FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  SexpFsm_ptr sexp = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  // The runs below find this machine in the environment; the test keeps ownership and takes it out
  // again at the end.
  TesselEnv_set_value(env, ENV_SEXP_FSM, sexp);

  TraceMgr_register_trace(mgr, trace_of({{0, 0, -1}, {1, 1, 1}}));
  TraceMgr_register_trace(mgr, trace_of({{0, 0, -1}, {1, 1, -1}})); // no input: incomplete
  TraceMgr_register_trace(mgr, trace_of({{0, 0, -1}, {0, 1, 0}}));

  // The run's verbosity and output hold only for the run.
  EXPECT_EQ(0, TracePkg_execute_traces(env, mgr, nullptr, "bdd", 0, 1));
  EXPECT_EQ("Trace 1 execution completed successfully.\n1 steps performed.\n", out_text());
  // The run above used level 0, and the executor is back at the level 1 set by the fixture.
  EXPECT_EQ(1, BaseTraceExecutor_get_verbosity(TraceMgr_get_complete_trace_executor(mgr, "bdd")));
  // No executor is named here, so the run falls back on a default.
  EXPECT_EQ(0, TracePkg_execute_traces(env, mgr, nullptr, nullptr, 0, 3));
  out_text();
  // All traces: the incomplete second one stops the run before the third.
  EXPECT_EQ(1, TracePkg_execute_traces(env, mgr, nullptr, "bdd", 0, 0));
  EXPECT_EQ("Trace 1 execution completed successfully.\n1 steps performed.\n", out_text());
  EXPECT_EQ(0,
            TraceMgr_execute_traces(mgr, TraceMgr_get_complete_trace_executor(mgr, "bdd"), 3, 2));

  // The second trace is completed by the partial executor and registered.
  EXPECT_EQ(0, TracePkg_execute_partial_traces(env, mgr, nullptr, "bdd", 0, 2));
  // Three traces were registered by hand; the completed copy is added as the fourth, at index 3,
  // and trace 2 itself stays in place.
  ASSERT_EQ(4, TraceMgr_get_size(mgr));
  EXPECT_EQ("i=- y=0 b=FALSE | i=TRUE y=1 b=TRUE | ", values(TraceMgr_get_trace_at_index(mgr, 3)));
  out_text();

  // Removed before it is destroyed, so that the environment does not keep a pointer to a freed
  // machine.
  TesselEnv_remove_value(env, ENV_SEXP_FSM);
  SexpFsm_destroy(sexp);
}

} // namespace
