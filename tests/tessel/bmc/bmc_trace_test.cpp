// Counterexample traces rebuilt from SAT models: values of state variables
// on the step of their time, inputs on the step they lead into, scalar
// variables rebuilt from their bits, the trace registered with the property;
// the SAT trace executors re-running it.
#include "bmc_env_fixture.h"
#include "tessel/core/bmc/bmcInvar.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"
#include "tessel/core/node/printers/MasterPrinter.h"

#include <cstdlib>
#include <string>

namespace {

// x counts up when the input i is set: x != 3 fails at depth 3.
constexpr const char* kCounter = "MODULE main\n"
                                 "VAR x : 0..3; b : boolean;\n"
                                 "IVAR i : boolean;\n"
                                 "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
                                 "       init(b) := FALSE; next(b) := b;\n"
                                 "INVARSPEC x != 3\n";

class BmcTraceTest : public BmcEnvTest<> {
protected:
  std::string value(Trace_ptr t, int step, const char* var) {
    node_ptr name = nullptr;
    TraceSymbolsIter it;
    node_ptr sym;
    TRACE_SYMBOLS_FOREACH(t, TRACE_ITER_ALL, it, sym) {
      char* s = sprint_node(TesselEnv_wff_printer(env), sym);
      if (std::string(s) == var) name = sym;
      std::free(s);
    }
    if (name == nullptr) return "?";
    node_ptr v = Trace_step_get_value(t, Trace_ith_iter(t, static_cast<unsigned>(step + 1)), name);
    if (v == nullptr) return "-";
    char* s = sprint_node(TesselEnv_wff_printer(env), v);
    std::string text(s);
    std::free(s);
    return text;
  }
};

TEST_F(BmcTraceTest, CounterexamplesPlaceStatesAndInputs) {
  ASSERT_TRUE(load(kCounter));
  printed();
  ASSERT_EQ(Bmc_GenSolveInvarZigzag(env, prop(0), 5), 0);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
  const std::string text = printed();
  EXPECT_NE(text.find("-- invariant x != 3  is false\n"), std::string::npos) << text;
  EXPECT_NE(text.find("-- as demonstrated by the following execution sequence\n"),
            std::string::npos);
  TraceMgr_ptr traces = TesselEnv_traces(env);
  ASSERT_EQ(TraceMgr_get_size(traces), 1);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces, 0);
  EXPECT_EQ(Prop_get_trace(prop(0)), Trace_get_id(t));
  ASSERT_EQ(Trace_get_length(t), 3);
  for (int s = 0; s <= 3; ++s) {
    EXPECT_EQ(value(t, s, "x"), std::to_string(s)) << "step " << s;
    EXPECT_EQ(value(t, s, "b"), "FALSE") << "step " << s;
    // Inputs are shown on the step they lead into.
    EXPECT_EQ(value(t, s, "i"), s == 0 ? "-" : "TRUE") << "step " << s;
  }
}

// The executors registered by the set-up re-run the counterexample: the
// complete one checks it step by step, the partial ones (with and without
// restarts) complete it into a trace of the same length.
TEST_F(BmcTraceTest, SatExecutorsRerunTheCounterexample) {
  ASSERT_TRUE(load(kCounter));
  ASSERT_EQ(Bmc_GenSolveInvarZigzag(env, prop(0), 5), 0);
  TraceMgr_ptr traces = TesselEnv_traces(env);
  ASSERT_EQ(TraceMgr_get_size(traces), 1);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces, 0);
  printed();
  int steps = 0;
  auto* complete = COMPLETE_TRACE_EXECUTOR(TraceMgr_get_complete_trace_executor(traces, "sat"));
  ASSERT_NE(complete, nullptr);
  EXPECT_TRUE(CompleteTraceExecutor_execute(complete, t, &steps));
  EXPECT_EQ(steps, 3);
  EXPECT_NE(printed().find("execution completed successfully.\n3 steps performed.\n"),
            std::string::npos);
  for (const char* name : {"sat", "sat_r"}) {
    SCOPED_TRACE(name);
    auto* partial = PARTIAL_TRACE_EXECUTOR(TraceMgr_get_partial_trace_executor(traces, name));
    ASSERT_NE(partial, nullptr);
    Trace_ptr done = PartialTraceExecutor_execute(partial, t, Trace_get_symbols(t), &steps);
    ASSERT_NE(done, nullptr) << printed();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(Trace_get_length(done), 3);
    EXPECT_EQ(value(done, 3, "x"), "3");
    Trace_destroy(done);
  }
}

} // namespace
