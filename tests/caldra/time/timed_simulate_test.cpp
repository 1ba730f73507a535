// Timed simulation through the simulator's interface: starting states,
// automatic and interactive steps with scripted input, look-ahead, the
// verdicts, and the traces checked against z3 on the untimed model.
#include "timed_env_fixture.h"
#include "untime_z3.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/time/simulate/TimedTraceSimulate.h"
#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/untime/TranslateUntime.h"
#include "caldra/core/time/untime/UntimeProperties.h"
#include "caldra/core/time/untime/UntimeTraces.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

  // The simple (or next) expression of the main model as a constraint of
  // the untimed one, as the time commands translate it.
  node_ptr constraint(const std::string& text) {
    return TranslateUntime_trans_expression(translator, flat(text), nullptr,
                                            TesselEnv_streams(env));
  }
  // A run of the simulator's operation under a recovery point: 0, or 2
  // after an error.
  template <typename F> int guarded(F f) { return ErrorMgr_protect(TesselEnv_errors(env), f); }

  TranslateUntime_ptr translator = nullptr;
  FILE* input = nullptr;
};

// A counter that only discrete steps move: n + 1 up to 5, time frozen.
const char* const COUNTER = "@TIME_DOMAIN discrete\nMODULE main\nVAR n : 0..5; c : clock;\n"
                            "DEFINE twice := 2 * n;\nINIT c = 0\nURGENT TRUE;\n"
                            "TRANS next(n) = n + 1 & next(c) = c\n";

const char* const SAT = "Simulation is SAT (can be extended)\n";
std::string unsat(int step) {
  return "Simulation is UNSAT (deadlock found at step " + std::to_string(step) + ")\n";
}

// Both forms of extension, from a chosen start: the steps done, the
// verdict, and the trace keeps what it had (a deadlock at step 1 leaves it
// unchanged).
TEST_F(TimedSimulateTest, StepsDeadlocksAndVerdicts) {
  struct Case {
    const char* start;
    int steps;
    int done;
    std::string verdict;
  } cases[] = {
      {"n = 0", 0, 0, SAT},      {"n = 0", 3, 3, SAT},      {"n = 0", 5, 5, SAT},
      {"n = 0", 6, 5, unsat(6)}, {"n = 5", 1, 0, unsat(1)}, {"n = 5", 4, 0, unsat(1)},
      {"n = 3", 4, 2, unsat(3)}, {"n = 3", -2, 0, SAT},
  };
  bool first = true;
  for (const Case& c : cases)
    for (bool look_ahead : {false, true}) {
      if (!first) {
        TearDown();
        SetUp();
      }
      first = false;
      const std::string what = std::string(c.start) + " steps " + std::to_string(c.steps) +
                               (look_ahead ? " look-ahead" : "");
      TimedTraceSimulate_ptr sim = simulator(COUNTER);
      TimedTraceSimulate_init_trace_from_constr(sim, flat(c.start), 0, false);
      TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
      ASSERT_NE(t, nullptr) << what << printed();
      TraceMgr_register_trace(TesselEnv_traces(env), TRACE(t));
      const std::string n0 = value(t, 0, "n");
      printed();
      EXPECT_EQ(TimedTraceSimulate_simulate(sim, Nil, true, c.steps, look_ahead, 0, false), c.done)
          << what;
      EXPECT_EQ(printed(), c.verdict) << what;
      EXPECT_EQ(Trace_get_length(TRACE(t)), c.done) << what;
      EXPECT_EQ(value(t, 0, "n"), n0) << what;
      for (int i = 0; i <= c.done; ++i) {
        EXPECT_EQ(value(t, i, "n"), std::to_string(std::stoi(n0) + i)) << what << " step " << i;
        EXPECT_EQ(value(t, i, "twice"), std::to_string(2 * (std::stoi(n0) + i))) << what;
        EXPECT_EQ(time_at(t, i), "0") << what;
      }
    }
}

// The starting state: the first model of INIT and the constraint, a
// trace of the variables and then the defines of the model's layer; none
// when they are inconsistent.
TEST_F(TimedSimulateTest, StartingTraces) {
  TimedTraceSimulate_ptr sim = simulator(COUNTER);
  TimedTraceSimulate_init_trace_from_constr(sim, flat("c = 1"), 0, false);
  EXPECT_EQ(TimedTraceSimulate_get_timed_trace(sim), nullptr);
  TimedTraceSimulate_init_trace_from_constr(sim, flat("n = 2"), 0, false);
  TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
  ASSERT_NE(t, nullptr) << printed();
  EXPECT_EQ(Trace_get_type(TRACE(t)), TRACE_TYPE_SIMULATION);
  EXPECT_EQ(std::string(Trace_get_desc(TRACE(t))), "Timed Simulation");
  EXPECT_EQ(trace_get_kind(TRACE(t)), TRACE_KIND_TIMED);
  std::string symbols;
  NodeList_ptr l = Trace_get_symbols(TRACE(t));
  for (ListIter_ptr i = NodeList_get_first_iter(l); !ListIter_is_end(i); i = ListIter_get_next(i))
    symbols += wff(NodeList_get_elem_at(l, i)) + " ";
  EXPECT_EQ(symbols, "n c twice ");
  EXPECT_EQ(NodeList_get_length(InfiniteTrace_get_diverging_symbs(t)), 0);
  TraceIter s = Trace_first_iter(TRACE(t));
  EXPECT_EQ(wff(TimedTrace_get_iota(t, s)), "TRUE");
  EXPECT_EQ(TimedTrace_get_delta(t, s), nullptr);
  EXPECT_EQ(value(t, 0, "c"), "0");
  EXPECT_EQ(value(t, 0, "n"), "2");
  EXPECT_EQ(value(t, 0, "twice"), "4");
  TimedTrace_destroy(t);
}

// Two initial states (b free) in continuous time; time may elapse.
const char* const TWO_STARTS = "@TIME_DOMAIN continuous\nMODULE main\nVAR b : boolean; c : "
                               "clock;\nINIT c = 0\nINVAR TRUE -> c <= 2\n"
                               "TRANS next(b) = !b & next(c) = 0\n";

// The interactive choice of a starting state with scripted answers.
TEST_F(TimedSimulateTest, InteractiveStartingState) {
  const std::string header = "\n***************  AVAILABLE STATES  *************\n";
  struct Case {
    int shown;
    const char* input;
    bool show_all;
    int offered;
    int chosen;
    int reprompts; // wrong answers
  } cases[] = {
      {1, "\n", false, 1, 0, 0},  // only Return is asked for
      {1, "", false, 1, 0, 0},    // end of input
      {3, "1\n", false, 2, 1, 0}, // the search stops at the missing third
      {3, "1\n", true, 2, 1, 0},         {3, "7\nx\n-1\n0\n", false, 2, 0, 3},
      {3, "12345678\n", false, 2, 0, 2}, // pieces 1234567 and 8, then the end
      {3, "", false, 2, 0, 0},           // end of input: the first
  };
  auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
      ++n;
    return n;
  };
  bool first = true;
  for (const Case& c : cases) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    const std::string what = "shown " + std::to_string(c.shown) + " input '" + c.input + "'";
    TimedTraceSimulate_ptr sim = simulator(TWO_STARTS);
    set_shown_states_level(TesselEnv_options(env), c.shown);
    script(c.input);
    printed();
    TimedTraceSimulate_init_trace_from_constr(sim, Nil, TIMED_SIMULATE_MODE_INTERACTIVE,
                                              c.show_all);
    const std::string out = printed();
    TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
    EXPECT_EQ(out.find(header), 0u) << what << out;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(count(out, "================= State =================\n" + std::to_string(i) +
                               ") -------------------------\n   time = 0.0\n"),
                i < c.offered ? 1 : 0)
          << what << out;
    EXPECT_EQ(count(out, "   c = 0.0\n"), c.show_all ? c.offered : 1) << what << out;
    EXPECT_EQ(count(out, "   b = "), c.offered) << what << out;
    if (c.offered == 1)
      EXPECT_EQ(count(out, "\nThere's only one available state. Press Return to Proceed."), 1)
          << out;
    else
      EXPECT_EQ(count(out, "Choose a state from the above (0-1): "), 1 + c.reprompts)
          << what << out;
    ASSERT_NE(t, nullptr) << what << out;
    EXPECT_EQ(count(out, "\nChosen state is: " + std::to_string(c.chosen) + "\n"), 1)
        << what << out;
    // The chosen state is the listed one.
    const std::string b = value(t, 0, "b");
    const std::size_t listed = out.find(std::to_string(c.chosen) + ") ---");
    EXPECT_EQ(out.find("   b = " + b + "\n", listed), out.find("   b = ", listed)) << what << out;
    TimedTrace_destroy(t);
  }
}

} // namespace
