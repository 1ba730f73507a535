// Timed simulation through the simulator's interface: starting states,
// automatic and interactive steps with scripted input, look-ahead, the
// verdicts, and the traces checked against z3 on the untimed model.
#include "timed_env_fixture.h"
#include "untime_z3.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/time/TimedTraceExecutors.h"
#include "caldra/core/time/simulate/TimedTraceSimulate.h"
#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/untime/TranslateUntime.h"
#include "caldra/core/time/untime/UntimeProperties.h"
#include "caldra/core/time/untime/UntimeTraces.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"

#include <cerrno>
#include <csignal>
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
  // A fresh environment for every case of a table but the first.
  void fresh_unless_first(bool& first) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
  }
  // The simulator of the model showing up to `shown` states, with its
  // automatic starting trace registered.
  TimedTrace_ptr started(const char* model, int shown, TimedTraceSimulate_ptr* sim) {
    *sim = simulator(model);
    set_shown_states_level(TesselEnv_options(env), shown);
    TimedTraceSimulate_init_trace_from_constr(*sim, Nil, 0, false);
    TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(*sim);
    if (t != nullptr) TraceMgr_register_trace(TesselEnv_traces(env), TRACE(t));
    return t;
  }
  // Whether the "timed" complete executor accepts the trace; what it
  // printed is dropped.
  bool replays(TimedTrace_ptr t) {
    TimedCompleteTraceExecutor_ptr exec = TimedCompleteTraceExecutor_create(translator);
    printed();
    const bool ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), TRACE(t), nullptr);
    const std::string said = printed();
    TimedCompleteTraceExecutor_destroy(exec);
    EXPECT_NE(said.find("-- Trace execution completed succesfully("), std::string::npos) << said;
    return ok;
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
      fresh_unless_first(first);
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
      EXPECT_TRUE(replays(t)) << what;
    }
}

// At a verbose level above 0 the look-ahead tells each step it found.
TEST_F(TimedSimulateTest, LookAheadProgress) {
  TimedTraceSimulate_ptr sim = simulator(COUNTER);
  TimedTraceSimulate_init_trace_from_constr(sim, flat("n = 3"), 0, false);
  TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
  ASSERT_NE(t, nullptr);
  TraceMgr_register_trace(TesselEnv_traces(env), TRACE(t));
  set_verbose_level(TesselEnv_options(env), 1);
  printed();
  EXPECT_EQ(TimedTraceSimulate_simulate(sim, Nil, true, 4, true, 0, false), 2);
  const std::string out = printed();
  EXPECT_NE(out.find("-- Simulated step 1 of 4\n-- Simulated step 2 of 4\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("-- Simulated step 3"), std::string::npos) << out;
  EXPECT_NE(out.find(unsat(3)), std::string::npos) << out;
  set_verbose_level(TesselEnv_options(env), 0);
}

// Constraints as the time commands compile them from text: read, type
// checked and not flattened, then translated for the extension.
TEST_F(TimedSimulateTest, ConstraintsCompiledFromText) {
  TimedTraceSimulate_ptr sim = simulator(COUNTER);
  TimedTraceSimulate_init_trace_from_constr(
      sim, Compile_compile_simpwff_from_string(env, st(), "n = 2 & twice = 4"), 0, false);
  TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
  ASSERT_NE(t, nullptr) << printed();
  TraceMgr_register_trace(TesselEnv_traces(env), TRACE(t));
  EXPECT_EQ(value(t, 0, "n"), "2");
  auto translated = [&](const char* text, bool simple) {
    node_ptr c = simple ? Compile_compile_simpwff_from_string(env, st(), text)
                        : Compile_compile_nextwff_from_string(env, st(), text);
    return TranslateUntime_trans_expression(translator, c, nullptr, TesselEnv_streams(env));
  };
  printed();
  EXPECT_EQ(
      TimedTraceSimulate_simulate(sim, translated("twice < 8", true), true, 3, false, 0, false), 1);
  EXPECT_EQ(printed(), unsat(2));
  EXPECT_EQ(TimedTraceSimulate_simulate(sim, translated("next(n) = n + 1 & n < 4", false), false, 3,
                                        true, 0, false),
            1);
  EXPECT_EQ(printed(), unsat(2));
  EXPECT_EQ(value(t, 2, "n"), "4");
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

// Values read through bits (an enumeration, a word) and defines over them,
// over steps.
TEST_F(TimedSimulateTest, ValuesOfEveryKind) {
  TimedTraceSimulate_ptr sim = simulator(
      "@TIME_DOMAIN discrete\nMODULE main\nVAR st : {idle, busy}; w : unsigned word[3]; n : 0..3;"
      " c : clock;\nDEFINE q := w + 0ud3_2;\nINIT c = 0\nURGENT TRUE;\n"
      "TRANS next(st) = (st = idle ? busy : idle) & next(w) = w + 0ud3_1 & next(n) = n + 1\n");
  TimedTraceSimulate_init_trace_from_constr(sim, flat("st = busy & w = 0ud3_6 & n = 0"), 0, false);
  TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
  ASSERT_NE(t, nullptr) << printed();
  TraceMgr_register_trace(TesselEnv_traces(env), TRACE(t));
  EXPECT_EQ(TimedTraceSimulate_simulate(sim, Nil, true, 2, false, 0, false), 2) << printed();
  const char* expected[][4] = {{"busy", "0ud3_6", "0", "0ud3_0"},
                               {"idle", "0ud3_7", "1", "0ud3_1"},
                               {"busy", "0ud3_0", "2", "0ud3_2"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(value(t, i, "st"), expected[i][0]) << i;
    EXPECT_EQ(value(t, i, "w"), expected[i][1]) << i;
    EXPECT_EQ(value(t, i, "n"), expected[i][2]) << i;
    EXPECT_EQ(value(t, i, "q"), expected[i][3]) << i;
  }
  EXPECT_TRUE(replays(t));
}

// A define that cannot be evaluated where its divisor is 0 stays without a
// value there.
TEST_F(TimedSimulateTest, DefinesThatCannotBeEvaluated) {
  TimedTraceSimulate_ptr sim =
      simulator("@TIME_DOMAIN discrete\nMODULE main\nVAR n : integer; c : clock;\nDEFINE q := 6 / "
                "n;\nINIT c = 0\nURGENT TRUE;\nTRANS next(n) = n + 1\n");
  TimedTraceSimulate_init_trace_from_constr(sim, flat("n = 0"), 0, false);
  TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
  ASSERT_NE(t, nullptr) << printed();
  TraceMgr_register_trace(TesselEnv_traces(env), TRACE(t));
  EXPECT_EQ(TimedTraceSimulate_simulate(sim, Nil, true, 2, true, 0, false), 2) << printed();
  EXPECT_EQ(value(t, 0, "q"), "-");
  EXPECT_EQ(value(t, 1, "q"), "6");
  EXPECT_EQ(value(t, 2, "q"), "3");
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
    fresh_unless_first(first);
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

// A discrete choice among two successors (the input), or time elapsing.
const char* const STEPS = "@TIME_DOMAIN continuous\nMODULE main\nVAR b : boolean; c : clock;\n"
                          "IVAR go : boolean;\nINIT c = 0 & !b\nINVAR TRUE -> c <= 2\n"
                          "TRANS next(b) = go & next(c) = 0\n";

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
    ++n;
  return n;
}

// Interactive steps with scripted answers: the kind of each transition,
// then the state.
TEST_F(TimedSimulateTest, InteractiveSteps) {
  struct Case {
    const char* model;
    int shown;
    const char* input;
    int steps;
    int done;
    std::string kinds; // per step: d discrete, e time elapse
    int kind_reprompts;
    int alternatives; // listed at the first step
    std::string verdict;
  } cases[] = {
      {STEPS, 1, "0\n\n", 1, 1, "d", 0, 1, SAT},
      {STEPS, 1, "1\n\n", 1, 1, "e", 0, 1, SAT},
      {STEPS, 3, "0\n1\n", 1, 1, "d", 0, 2, SAT},
      {STEPS, 3, "1\n2\n", 1, 1, "e", 0, 3, SAT},
      {STEPS, 1, "x\n7\n0\n\n", 1, 1, "d", 2, 1, SAT},
      {STEPS, 1, "0\n\n1\n\n", 2, 2, "de", 0, 1, SAT},
      {STEPS, 3, "", 2, 2, "dd", 0, 2, SAT},          // end of input: discrete, the first state
      {COUNTER, 1, "1\n", 2, 0, "e", 0, 0, unsat(1)}, // time cannot elapse
      {COUNTER, 1, "0\n\n1\n", 3, 1, "de", 0, 1, unsat(2)},
  };
  bool first = true;
  for (const Case& c : cases) {
    fresh_unless_first(first);
    const std::string what = std::string("input '") + c.input + "'";
    TimedTraceSimulate_ptr sim = nullptr;
    TimedTrace_ptr t = started(c.model, c.shown, &sim);
    ASSERT_NE(t, nullptr) << printed();
    script(c.input);
    printed();
    EXPECT_EQ(TimedTraceSimulate_simulate(sim, Nil, true, c.steps, false,
                                          TIMED_SIMULATE_MODE_INTERACTIVE, false),
              c.done)
        << what;
    const std::string out = printed();
    EXPECT_EQ(count(out, "\nChoose the kind of transition to perform: (0-1)\n\t0: discrete\n\t1: "
                         "time elapse\n\t"),
              static_cast<int>(c.kinds.size()))
        << what << out;
    EXPECT_EQ(count(out, "Choose either 0 (discrete) or 1 (time elapse): "), c.kind_reprompts)
        << what << out;
    std::string told;
    for (std::size_t p = out.find("\nChosen transition type is: "); p != std::string::npos;
         p = out.find("\nChosen transition type is: ", p + 1))
      told += out.compare(p + 28, 12, "time elapse\n") == 0 ? "e" : "d";
    EXPECT_EQ(told, c.kinds) << what << out;
    if (c.alternatives > 0) {
      const std::size_t listing = out.find("AVAILABLE STATES");
      const std::size_t end = out.find("Chosen state is", listing);
      const std::string first_listing = out.substr(listing, end - listing);
      EXPECT_EQ(count(first_listing, ") -------------------------\n   time = "), c.alternatives)
          << what << out;
      // The inputs of every alternative but the first.
      EXPECT_EQ(count(first_listing, "\nThis state is reachable through:\n"),
                c.model == STEPS ? c.alternatives - 1 : 0)
          << what << out;
    }
    EXPECT_TRUE(out.size() >= c.verdict.size() &&
                out.compare(out.size() - c.verdict.size(), c.verdict.size(), c.verdict) == 0)
        << what << out;
    EXPECT_EQ(Trace_get_length(TRACE(t)), c.done);
    for (int i = 0; i < c.done; ++i) {
      const bool elapsed = time_at(t, i) != time_at(t, i + 1);
      EXPECT_EQ(elapsed, c.kinds[static_cast<std::size_t>(i)] == 'e') << what << " step " << i;
      EXPECT_NE(TimedTrace_get_delta(t, Trace_ith_iter(TRACE(t), static_cast<unsigned>(i) + 1)),
                nullptr);
    }
    EXPECT_TRUE(replays(t)) << what;
  }
}

// A read that an interrupt breaks, after the given text.
struct InterruptedInput {
  std::string text;
  std::size_t at = 0;
  static ssize_t read(void* cookie, char* buf, size_t size) {
    auto* self = static_cast<InterruptedInput*>(cookie);
    if (self->at < self->text.size()) {
      const std::size_t n = std::min(size, self->text.size() - self->at);
      self->text.copy(buf, n, self->at);
      self->at += n;
      return static_cast<ssize_t>(n);
    }
    std::raise(SIGINT);
    errno = EINTR;
    return -1;
  }
};

// An interrupt ends the dialogue without a choice: no starting trace, or
// the steps done so far and no verdict; the interrupt is consumed.
TEST_F(TimedSimulateTest, InterruptsEndTheDialogue) {
  struct Case {
    const char* before; // answered before the interrupt
    bool pick;
    int shown;
    int done;
  } cases[] = {
      {"", true, 1, 0},     {"", true, 3, 0},       {"", false, 1, 0},
      {"0\n", false, 3, 0}, {"0\n\n", false, 1, 1},
  };
  bool first = true;
  for (const Case& c : cases) {
    fresh_unless_first(first);
    const std::string what = std::string("before '") + c.before + "'";
    TimedTraceSimulate_ptr sim = nullptr;
    TimedTrace_ptr t = started(STEPS, c.shown, &sim);
    ASSERT_NE(t, nullptr);
    InterruptedInput in{c.before};
    FILE* broken = fopencookie(&in, "r", {InterruptedInput::read, nullptr, nullptr, nullptr});
    StreamMgr_set_input_stream(TesselEnv_streams(env), broken);
    printed();
    if (c.pick) {
      TimedTraceSimulate_init_trace_from_constr(sim, Nil, TIMED_SIMULATE_MODE_INTERACTIVE, false);
      EXPECT_EQ(TimedTraceSimulate_get_timed_trace(sim), nullptr) << what;
    } else {
      EXPECT_EQ(TimedTraceSimulate_simulate(sim, Nil, true, 3, false,
                                            TIMED_SIMULATE_MODE_INTERACTIVE, false),
                c.done)
          << what;
      EXPECT_EQ(Trace_get_length(TRACE(t)), c.done) << what;
    }
    const std::string out = printed();
    EXPECT_EQ(out.find("Simulation is"), std::string::npos) << what << out;
    EXPECT_EQ(count(out, "\nChosen state is: "), c.done) << what << out;
    EXPECT_EQ(out.back(), '\n') << what << out;
    EXPECT_FALSE(ErrorMgr_interrupt_pending());
    StreamMgr_set_input_stream(TesselEnv_streams(env), stdin);
    std::fclose(broken);
  }
}

// A working trace with a loopback is refused with a located error before
// any step; one whose time is written in another form than the solver's
// (1.5 for 3/2) is extended, keeping its own time at the junction.
TEST_F(TimedSimulateTest, WorkingTracesThatCannotOrCanBeExtended) {
  TimedTraceSimulate_ptr sim = nullptr;
  TimedTrace_ptr t = started(STEPS, 1, &sim);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TimedTraceSimulate_simulate(sim, constraint("c = 1.5"), true, 1, false, 0, false), 1);
  EXPECT_EQ(printed(), SAT);
  TraceIter last = Trace_last_iter(TRACE(t));
  ASSERT_NE(wff(TimedTrace_get_time(t, last)), "1.5");
  TimedTrace_set_time(t, last, flat("1.5"));
  EXPECT_EQ(TimedTraceSimulate_simulate(sim, constraint("!b"), true, 2, false, 0, false), 2);
  EXPECT_EQ(printed(), SAT);
  EXPECT_EQ(time_at(t, 1), "1.5");
  EXPECT_EQ(Trace_get_length(TRACE(t)), 3);
  EXPECT_TRUE(replays(t));

  // Lassos and steps without timing, as a trace read from a file may be.
  ExprMgr_ptr em = TesselEnv_exprs(env);
  struct Case {
    bool loopback;
    bool timing;
    std::string message;
  } cases[] = {{true, true, "A trace with a loopback cannot be extended\n"},
               {false, false, "A trace without the timing of its last state cannot be extended\n"}};
  for (const Case& c : cases) {
    TimedTrace_ptr lasso = TimedTrace_create(st(), "lasso", TRACE_TYPE_COUNTEREXAMPLE,
                                             Trace_get_symbols(TRACE(t)), nullptr, false, false);
    TraceMgr_register_trace(TesselEnv_traces(env), TRACE(lasso));
    for (int i = 0; i < 2; ++i) {
      TraceIter s = i == 0 ? Trace_first_iter(TRACE(lasso)) : Trace_append_step(TRACE(lasso));
      Trace_step_put_value(TRACE(lasso), s, flat("b"), ExprMgr_false(em));
      Trace_step_put_value(TRACE(lasso), s, flat("c"), flat("0.0"));
      if (i == 0 || c.timing) {
        TimedTrace_set_time(lasso, s, flat("0.0"));
        TimedTrace_set_iota(lasso, s, ExprMgr_true(em));
      }
      if (i == 0) TimedTrace_set_delta(lasso, s, flat("0.0"));
    }
    if (c.loopback) Trace_step_force_loopback(TRACE(lasso), Trace_first_iter(TRACE(lasso)));
    TimedTraceSimulate_set_working_trace(sim, lasso);
    printed();
    int done = -1;
    EXPECT_EQ(
        guarded([&] { done = TimedTraceSimulate_simulate(sim, Nil, true, 1, false, 0, false); }),
        2);
    EXPECT_EQ(done, -1);
    const std::string out = printed();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("Simulation is"), std::string::npos) << out;
    EXPECT_EQ(Trace_get_length(TRACE(lasso)), 1);
  }
}

// Against z3 on the untimed model, for generated timed automata in both
// time domains, constraints and step counts: every simulated trace is a
// run of the untimed model under the constraint; after a deadlock no step
// under the constraint leaves its last state; with look-ahead the steps
// done are the longest constrained unrolling from the start, up to the
// count asked for.
TEST_F(TimedSimulateTest, SimulatedRunsAgreeWithZ3) {
  std::mt19937 rng(291229);
  const char* const constraints[] = {"TRUE",   "l != 1", "c0 <= 3", "l = 0 | c0 >= 2",
                                     "l != 0", "c0 < 2"};
  int runs = 0, deadlocks = 0, ahead = 0, cut_short = 0;
  bool first = true;
  for (int round = 0; round < 160; ++round) {
    fresh_unless_first(first);
    const bool continuous = round % 2 == 1;
    const untime_z3::Automaton a = untime_z3::generate(rng);
    const std::string model = a.model(continuous ? "continuous" : "discrete");
    TimedTraceSimulate_ptr sim = simulator(model);
    const char* text = constraints[rng() % std::size(constraints)];
    const bool look_ahead = rng() % 2 == 0;
    const int steps = 1 + static_cast<int>(rng() % 6);
    const std::string what = model + "constraint " + text + (look_ahead ? " look-ahead " : " ") +
                             std::to_string(steps) + " steps";
    TimedTraceSimulate_init_trace_from_constr(sim, Nil, 0, false);
    TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
    if (t == nullptr) continue; // the initial state breaks an invariant
    TraceMgr_register_trace(TesselEnv_traces(env), TRACE(t));
    node_ptr c = constraint(text);
    ASSERT_NE(c, Nil) << what << printed();
    printed();
    const int done = TimedTraceSimulate_simulate(sim, c, true, steps, look_ahead, 0, false);
    const std::string verdict = printed();
    ASSERT_GE(done, 0) << what;
    ASSERT_LE(done, steps) << what;
    EXPECT_EQ(verdict, done == steps ? std::string(SAT) : unsat(done + 1)) << what;
    ASSERT_EQ(Trace_get_length(TRACE(t)), done) << what;

    TesselEnv_ptr denv = translate_untime_get_disc_env(translator);
    FlatHierarchy_ptr dst = TranslateBase_get_dst_model(TRANSLATE_BASE(translator));
    z3::context ctx;
    untime_z3::Unrolling u(ctx, TesselEnv_symb_table(denv), continuous);
    node_ptr delta = caldra_translate_untime_get_delta_var(translator);
    node_ptr iota = caldra_translate_untime_get_iota_var(translator);
    node_ptr l = E2E_port_node(env, denv, flat("l"));
    auto frame = [&](int j) {
      return u.conv(FlatHierarchy_get_invar(dst), j) && u.var(iota, j) && u.var(l, j) >= 0 &&
             u.var(l, j) < a.locations;
    };
    auto step = [&](int j) {
      return u.conv(FlatHierarchy_get_trans(dst), j) && frame(j + 1) && u.conv(c, j + 1);
    };
    // The trace as values of the unrolling; the states of its steps.
    InfiniteTrace_ptr d = TranslateUntime_discretize_trace(translator, t, nullptr);
    z3::solver replay(ctx);
    std::vector<z3::expr> states;
    int k = 0;
    TRACE_FOREACH(TRACE(d), at) {
      z3::expr state = ctx.bool_val(true);
      TraceStepIter sit;
      node_ptr symbol, value;
      TRACE_STEP_FOREACH(TRACE(d), at, TRACE_ITER_SF_VARS | TRACE_ITER_I_VARS, sit, symbol, value) {
        if (symbol == delta)
          replay.add(u.var(delta, k - 1) == u.conv(value, k - 1));
        else
          state = state && u.var(symbol, k) == u.conv(value, k);
      }
      states.push_back(state);
      replay.add(state && frame(k));
      if (k > 0) replay.add(step(k - 1));
      ++k;
    }
    replay.add(u.conv(FlatHierarchy_get_init(dst), 0));
    EXPECT_EQ(replay.check(), z3::sat) << what << replay.to_smt2();
    EXPECT_TRUE(replays(t)) << what;
    if (done < steps) {
      // Rename the last state to time 0 by rebuilding it there.
      z3::solver next(ctx);
      TraceIter last = Trace_last_iter(TRACE(d));
      TraceStepIter sit;
      node_ptr symbol, value;
      TRACE_STEP_FOREACH(TRACE(d), last, TRACE_ITER_SF_VARS, sit, symbol, value) {
        next.add(u.var(symbol, 0) == u.conv(value, 0));
      }
      next.add(frame(0) && step(0));
      EXPECT_EQ(next.check(), z3::unsat) << what << next.to_smt2();
      ++deadlocks;
    }
    if (look_ahead) {
      // From the starting state: an unrolling of `done` steps, none longer.
      z3::solver longest(ctx);
      longest.add(states.front() && frame(0));
      for (int j = 0; j < done; ++j)
        longest.add(step(j));
      EXPECT_EQ(longest.check(), z3::sat) << what;
      if (done < steps) {
        longest.add(step(done));
        EXPECT_EQ(longest.check(), z3::unsat) << what;
        ++cut_short;
      }
      ++ahead;
    }
    ++runs;
    InfiniteTrace_destroy(d);
  }
  EXPECT_GT(runs, 150);
  EXPECT_GT(deadlocks, 30);
  EXPECT_GT(ahead, 70);
  EXPECT_GT(cut_short, 15);
}

} // namespace
