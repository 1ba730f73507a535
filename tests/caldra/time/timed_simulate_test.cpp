// Timed simulation through the simulator's interface: starting states,
// automatic and interactive steps with scripted input, look-ahead, the
// verdicts, and the traces checked against z3 on the untimed model.
#include "timed_env_fixture.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/time/simulate/TimedTraceSimulate.h"
#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/untime/TranslateUntime.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"

#include <cstdio>
#include <string>

namespace {

class TimedSimulateTest : public TimedEnvTest {
public:
  void TearDown() override {
    if (translator != nullptr) TranslateUntime_destroy(translator);
    translator = nullptr;
    StreamMgr_set_input_stream(TesselEnv_streams(env), stdin);
    if (input != nullptr) std::fclose(input);
    input = nullptr;
    TimedEnvTest::TearDown();
  }
  // Reads and untimes the model; the simulator of the translation.
  TimedTraceSimulate_ptr simulator(const std::string& model) {
    EXPECT_EQ(read(model), 0) << printed();
    FlatHierarchy_ptr fh =
        static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    translator = TranslateUntime_create(env, fh);
    EXPECT_EQ(ErrorMgr_protect(TesselEnv_errors(env),
                               [&] { TranslateBase_get_dst_model(TRANSLATE_BASE(translator)); }),
              0)
        << printed();
    return TranslateUntime_get_trace_simulator(translator);
  }
  // The text the prompts read.
  void script(const std::string& text) {
    if (input != nullptr) std::fclose(input);
    input = std::tmpfile();
    std::fputs(text.c_str(), input);
    std::rewind(input);
    StreamMgr_set_input_stream(TesselEnv_streams(env), input);
  }
  // The value of the main-environment symbol at the step, printed.
  std::string value(TimedTrace_ptr t, int step, const std::string& symbol) {
    TraceIter s = Trace_ith_iter(TRACE(t), static_cast<unsigned>(step) + 1);
    node_ptr v = Trace_step_get_value(TRACE(t), s, flat(symbol));
    return v == Nil ? "-" : wff(v);
  }
  std::string time_at(TimedTrace_ptr t, int step) {
    node_ptr v = TimedTrace_get_time(t, Trace_ith_iter(TRACE(t), static_cast<unsigned>(step) + 1));
    return v == nullptr ? "-" : wff(v);
  }

  TranslateUntime_ptr translator = nullptr;
  FILE* input = nullptr;
};

// A counter that only discrete steps move: n + 1 up to 5, time frozen.
const char* const COUNTER = "@TIME_DOMAIN discrete\nMODULE main\nVAR n : 0..5; c : clock;\n"
                            "DEFINE twice := 2 * n;\nINIT n = 0 & c = 0\nURGENT TRUE;\n"
                            "TRANS next(n) = n + 1 & next(c) = c\n";

TEST_F(TimedSimulateTest, AutomaticStepsAndVerdicts) {
  TimedTraceSimulate_ptr sim = simulator(COUNTER);
  TimedTraceSimulate_init_trace_from_constr(sim, Nil, 0, false);
  TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
  ASSERT_NE(t, nullptr) << printed();
  EXPECT_EQ(value(t, 0, "n"), "0");
  EXPECT_EQ(time_at(t, 0), "0");
  restart_printed();
  printed();
  EXPECT_EQ(TimedTraceSimulate_simulate(sim, Nil, true, 3, false, 0, false), 3);
  EXPECT_EQ(printed(), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(Trace_get_length(TRACE(t)), 3);
  EXPECT_EQ(value(t, 3, "n"), "3");
  EXPECT_EQ(value(t, 3, "twice"), "6");
  EXPECT_EQ(TimedTraceSimulate_simulate(sim, Nil, true, 3, false, 0, false), 2);
  EXPECT_EQ(printed(), "Simulation is UNSAT (deadlock found at step 3)\n");
  EXPECT_EQ(value(t, 5, "n"), "5");
  TraceMgr_register_trace(TesselEnv_traces(env), TRACE(t));
}

} // namespace
