// SMT simulation on an integer counter: picking states under constraints,
// step and look-ahead simulation whose traces the SMT complete executor
// accepts, the interactive choice fed from a script, trace generation on
// a model with exactly two paths, and the feasible constraints against z3.
#include "../qrx_enc_fixture.h"
#include "../qrx_z3.h"

#include "caldra/core/quorix/exec/QrxMachine.h"
#include "caldra/core/quorix/exec/SMTTraceExecutors.h"
#include "caldra/core/quorix/simulate/QrxSimulate.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/StreamMgr.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const COUNTER = "MODULE main\nVAR c : integer; d : integer;\nIVAR up : boolean;\n"
                            "INIT c = 0 & d >= 0 & d <= 1\n"
                            "INVAR c <= 5\n"
                            "TRANS next(c) = case up : c + 1; TRUE : c; esac & next(d) = d\n";

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
    ++n;
  return n;
}

class QrxSimTest : public QrxEncTest {
public:
  void build(const char* model) {
    load(model);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << printed();
    Qrx_init_qrx_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(enc()), "model");
    qrx_simulate_init(env);
  }
  void TearDown() override {
    qrx_simulate_quit(env);
    if (input != nullptr) {
      StreamMgr_set_input_stream(TesselEnv_streams(env), stdin);
      std::fclose(input);
      input = nullptr;
    }
    QrxEncTest::TearDown();
  }
  QrxEnc_ptr enc() { return Qrx_get_qrx_encoding(env); }
  TraceMgr_ptr tm() { return TesselEnv_traces(env); }
  Trace_ptr current() { return qrx_simulate_get_curr_sim_trace(env); }
  // The value of a variable at a step (from 0) of the current trace.
  std::string at(int step, const char* v) {
    return print(Trace_step_get_value(current(), Trace_ith_iter(current(), step + 1), var(v)));
  }
  // Simulates the counter from d = 0 steered by the formula.
  void simulate_counter(const char* formula, int steps, bool look_ahead) {
    ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "d = 0", 0, false, false), 0);
    printed();
    ASSERT_EQ(Quorix_simulate(env, tm(), formula, nullptr, 0, steps, false, look_ahead, true, false,
                              false),
              0)
        << printed();
  }
  // The first SERE end marker.
  node_ptr end_marker() {
    return NodeMgr_find_node(TesselEnv_nodes(env), DOT, Nil, sym_intern(env, "__sere_end_0__"));
  }
  // The values of a variable at every step of the current trace, joined.
  std::string values_of(const char* v) {
    std::string values;
    for (int i = 0; i < Trace_get_length(current()) + 1; ++i)
      values += at(i, v);
    return values;
  }
  // The current trace holds the values, the output the verdict, and the
  // SMT executor accepts the trace.
  void expect_simulated(const char* v, const char* values, const char* verdict) {
    EXPECT_EQ(values_of(v), values);
    const std::string out = printed();
    EXPECT_NE(out.find(verdict), std::string::npos) << out;
    EXPECT_TRUE(smt_accepts(current()));
  }
  bool smt_accepts(Trace_ptr t) {
    SMTCompleteTraceExecutor_ptr x =
        SMTCompleteTraceExecutor_create(TesselEnv_sexp_fsm(env), enc());
    const bool ok = CompleteTraceExecutor_execute(x, t, nullptr);
    BaseTraceExecutor_destroy(x);
    return ok;
  }
  void feed(const std::string& script) {
    if (input != nullptr) std::fclose(input);
    input = std::tmpfile();
    std::fputs(script.c_str(), input);
    std::rewind(input);
    StreamMgr_set_input_stream(TesselEnv_streams(env), input);
  }
  FILE* input = nullptr;
};

TEST_F(QrxSimTest, PickStepAndLookAheadOnACounter) {
  build(COUNTER);
  EXPECT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "c = 1", 0, false, false), 1);
  EXPECT_NE(printed().find("No trace: constraint and initial state are inconsistent\n"),
            std::string::npos);
  EXPECT_EQ(current(), nullptr);
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "d = 1", 0, false, false), 0);
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(at(0, "c") + at(0, "d"), "01");
  // Step simulation: the next-state constraint makes every step count up.
  ASSERT_EQ(Quorix_simulate(env, tm(), nullptr, "next(c) = c + 1", 0, 3, false, false, false, false,
                            false),
            0);
  EXPECT_NE(printed().find("Simulation is SAT (can be extended)\n"), std::string::npos);
  EXPECT_EQ(Trace_get_length(current()), 3);
  EXPECT_EQ(at(3, "c"), "3");
  // Look-ahead: two more steps up to 5, then the invariant stops it.
  ASSERT_EQ(Quorix_simulate(env, tm(), nullptr, "next(c) = c + 1", 0, 4, false, true, false, false,
                            false),
            0);
  EXPECT_NE(printed().find("Simulation is UNSAT (deadlock found at step 2)\n"), std::string::npos);
  EXPECT_EQ(Trace_get_length(current()), 5);
  EXPECT_EQ(at(5, "c"), "5");
  EXPECT_EQ(at(5, "d"), "1");
  // A look-ahead of 0 steps adds nothing; a step that cannot be taken is a
  // deadlock at step 1.
  EXPECT_EQ(Quorix_simulate(env, tm(), nullptr, nullptr, 0, 0, false, true, true, false, false), 0);
  EXPECT_NE(printed().find("Simulation is SAT (can be extended)\n"), std::string::npos);
  EXPECT_EQ(Quorix_simulate(env, tm(), nullptr, "next(c) = c + 1", 0, 2, false, false, false, false,
                            false),
            0);
  EXPECT_NE(printed().find("Simulation is UNSAT (deadlock found at step 1)\n"), std::string::npos);
  EXPECT_EQ(Trace_get_length(current()), 5);
  // A simple constraint holds of every next state.
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, nullptr, 0, false, false), 0);
  ASSERT_EQ(Quorix_simulate(env, tm(), nullptr, "c <= 2", 0, 6, false, false, true, false, false),
            0);
  for (int i = 0; i <= Trace_get_length(current()); ++i)
    EXPECT_LE(std::stoi(at(i, "c")), 2);
  EXPECT_TRUE(smt_accepts(current())) << printed();
  // A labelled state of a trace starts a new current trace there.
  Trace_ptr before = current();
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, nullptr, 0, false, false), 0);
  const std::string label = std::to_string(Trace_get_id(before)) + ".3";
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), label.c_str(), nullptr, 0, false, false), 0)
      << printed();
  EXPECT_EQ(Trace_get_length(current()), 2);
  EXPECT_EQ(print(Trace_step_get_value(current(), Trace_last_iter(current()), var("c"))),
            print(Trace_step_get_value(before, Trace_ith_iter(before, 3), var("c"))));
  EXPECT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "c = 0 & d = 2", 0, false, false), 1);
  EXPECT_EQ(current(), nullptr);
}

TEST_F(QrxSimTest, InteractiveChoiceTakesOnlyAnInRangeNumber) {
  build(COUNTER);
  set_shown_states_level(TesselEnv_options(env), 2);
  // Initial states: d = 0 or d = 1. Lines that are not a number in range
  // are asked again; the end of the input without a choice gives 0, even
  // after an out-of-range number.
  struct Case {
    const char* script;
    int prompts, choice;
  } cases[] = {{"x\n7\n1\n", 3, 1}, {"0\n", 1, 0}, {"9\n", 2, 0}, {"", 1, 0}};
  for (const Case& c : cases) {
    feed(c.script);
    printed();
    ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, nullptr, QRX_SIMULATE_MODE_INTERACTIVE,
                                         false, false),
              0);
    const std::string text = printed();
    EXPECT_EQ(count(text, "Choose a state from the above (0-1): "), c.prompts) << c.script << text;
    EXPECT_NE(text.find("\nChosen state is: " + std::to_string(c.choice) + "\n"), std::string::npos)
        << text;
    // Both candidates have c = 0: without show-all it is written once.
    EXPECT_EQ(count(text, "   c = 0\n"), 1) << text;
    EXPECT_EQ(at(0, "c"), "0");
  }
  feed("1\n");
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, nullptr, QRX_SIMULATE_MODE_INTERACTIVE,
                                       true, false),
            0);
  EXPECT_EQ(count(printed(), "   c = 0\n"), 2);
  // Successors: up or not; with d fixed by the step, two candidates.
  feed("1\n");
  ASSERT_EQ(Quorix_simulate(env, tm(), nullptr, nullptr, QRX_SIMULATE_MODE_INTERACTIVE, 1, false,
                            false, true, false, false),
            0);
  const std::string text = printed();
  EXPECT_NE(text.find("This state is reachable through:\n"), std::string::npos) << text;
  EXPECT_EQ(Trace_get_length(current()), 1);
  EXPECT_TRUE(smt_accepts(current())) << printed();
}

TEST_F(QrxSimTest, GenerationStopsWhenNoOtherPathIsLeft) {
  build("MODULE main\nVAR c : integer;\nINIT c = 0 | c = 10\nTRANS next(c) = c + 1\n");
  set_verbose_level(TesselEnv_options(env), 1);
  ASSERT_EQ(Quorix_generate_traces(env, tm(), nullptr, nullptr, 3, 2, false, true, false), 0);
  set_verbose_level(TesselEnv_options(env), 0);
  const std::string text = printed();
  EXPECT_NE(text.find("-- Generating trace 2 (of 3)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("-- Only found 2 (of 3) traces!\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Simulation is SAT (can be extended)\n"), std::string::npos) << text;
  ASSERT_EQ(TraceMgr_get_size(tm()), 2);
  for (int i = 0; i < 2; ++i) {
    Trace_ptr t = TraceMgr_get_trace_at_index(tm(), i);
    EXPECT_EQ(Trace_get_length(t), 2);
    EXPECT_TRUE(smt_accepts(t)) << printed();
  }
  // Under a formula only the path it allows, the observer in a layer of its
  // own that is gone afterwards.
  set_verbose_level(TesselEnv_options(env), 1);
  ASSERT_EQ(Quorix_generate_traces(env, tm(), "c < 5", nullptr, 3, 2, false, true, false), 0);
  set_verbose_level(TesselEnv_options(env), 0);
  EXPECT_NE(printed().find("-- Only found 1 (of 3) traces!\n"), std::string::npos);
  EXPECT_EQ(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
  ASSERT_EQ(TraceMgr_get_size(tm()), 3);
  Trace_ptr t = TraceMgr_get_trace_at_index(tm(), 2);
  EXPECT_EQ(print(Trace_step_get_value(t, Trace_first_iter(t), var("c"))), "0");
}

TEST_F(QrxSimTest, FeasibleConstraintsAgreeWithZ3) {
  build(COUNTER);
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "d = 0", 0, false, false), 0);
  ASSERT_EQ(Quorix_simulate(env, tm(), nullptr, "next(c) = c + 1", 0, 4, false, false, false, false,
                            false),
            0);
  const char* texts[] = {"next(c) = c + 1",  "next(c) = c", "next(c) = c + 2",
                         "up & next(c) = 4", "next(d) = 1", "!up & next(c) = 4"};
  NodeList_ptr constraints = NodeList_create();
  for (const char* t : texts)
    NodeList_append(constraints, expr(t));
  FILE* out = std::tmpfile();
  ASSERT_EQ(Quorix_simulate_check_feasable_constraints(env, constraints, out, false), 0);
  std::rewind(out);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr); // the leading empty line
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  std::fclose(out);
  // z3 on the current state, the transition and each constraint.
  QrxEnc_ptr oracle = make();
  ExprMgr_ptr e = em();
  const QrxMachine m = QrxMachine_of(TesselEnv_sexp_fsm(env), e);
  node_ptr start =
      TraceUtils_fetch_as_sexp(current(), Trace_last_iter(current()), TRACE_ITER_SF_SYMBOLS);
  std::string want;
  int i = 0;
  for (ListIter_ptr l = NodeList_get_first_iter(constraints); !ListIter_is_end(l);
       l = ListIter_get_next(l), ++i) {
    node_ptr f = ExprMgr_and(
        e, start,
        ExprMgr_and(e, QrxMachine_transition(m, e, st()), NodeList_get_elem_at(constraints, l)));
    std::string why;
    const int z3 = qrx_enc_test::z3_answer(QrxEnc_get_environment(oracle),
                                           QrxEnc_expr_to_term(oracle, f), &why);
    ASSERT_GE(z3, 0) << why;
    want += std::to_string(z3);
  }
  EXPECT_EQ(std::string(line), want + "\n");
  EXPECT_EQ(want, "110001");
  NodeList_destroy(constraints);
}

// The global encoding booleanises the nondeterministic assignments while
// simulating; the check's own encoder then meets the memoised Boolean forms
// over the global encoding's determinisation variables.
TEST_F(QrxSimTest, FeasibilityEncoderMeetsTheDeterminisationVariablesOfTheGlobalOne) {
  load("MODULE main\n"
       "VAR x : 0..3; b : boolean; e : {lo, mid, hi};\n"
       "ASSIGN init(x) := 0; init(e) := lo;\n"
       "next(b) := case x = 3 : FALSE; TRUE : {TRUE, FALSE}; esac;\n"
       "next(x) := case x = 3 : 0; b : x + 1; TRUE : x; esac;\n"
       "next(e) := case next(x) = 0 : lo; TRUE : {mid, hi}; esac;\n",
       true);
  Qrx_init_qrx_encoding(env);
  qrx_simulate_init(env);
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "b", 0, false, false), 0);
  ASSERT_EQ(Quorix_simulate(env, tm(), nullptr, "next(b)", 0, 2, false, false, false, false, false),
            0);
  ASSERT_EQ(at(2, "x"), "2");
  // Each constraint on the next state, and the same predicate on a state.
  const std::pair<const char*, const char*> cases[] = {
      {"next(x) = 3", "x = 3"},
      {"next(x) = 2", "x = 2"},
      {"next(x) = 0", "x = 0"},
      {"next(e) = lo", "e = lo"},
      {"next(b) & next(e) = hi", "b & e = hi"},
      {"!next(b) & next(e) = mid", "!b & e = mid"}};
  NodeList_ptr constraints = NodeList_create();
  for (const auto& c : cases)
    NodeList_append(constraints, expr(c.first));
  FILE* out = std::tmpfile();
  ASSERT_EQ(Quorix_simulate_check_feasable_constraints(env, constraints, out, false), 0)
      << printed();
  NodeList_destroy(constraints);
  std::rewind(out);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr); // the leading empty line
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  std::fclose(out);
  // The BDD successors of the current state.
  BddEnc_ptr bdd = QrxEnc_get_bdd_enc(enc());
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd);
  node_ptr state =
      TraceUtils_fetch_as_sexp(current(), Trace_last_iter(current()), TRACE_ITER_SF_SYMBOLS);
  BddHeld s(dd, BddEnc_expr_to_bdd(bdd, state, Nil));
  BddHeld succ(dd, BddFsm_get_forward_image(TesselEnv_bdd_fsm(env), s));
  std::string want;
  for (const auto& c : cases) {
    BddHeld p(dd, BddEnc_expr_to_bdd(bdd, expr(c.second), Nil));
    want += bdd_intersected(dd, succ, p) ? "1" : "0";
  }
  EXPECT_EQ(std::string(line), want + "\n");
  EXPECT_EQ(want, "100011");
}

} // namespace

namespace {

TEST_F(QrxSimTest, FormulasSteerThroughObservers) {
  build(COUNTER);
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "d = 0", 0, false, false), 0);
  // Look-ahead under a safety formula from the next state on: counting up,
  // 1 and 2 stay below 3, the third step cannot.
  ASSERT_EQ(Quorix_simulate(env, tm(), "G c < 3", "next(c) = c + 1", 0, 5, false, true, false,
                            false, false),
            0);
  EXPECT_NE(printed().find("Simulation is UNSAT (deadlock found at step 2)\n"), std::string::npos);
  EXPECT_EQ(Trace_get_length(current()), 2);
  EXPECT_EQ(at(2, "c"), "2");
  EXPECT_NE(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
  // An extending look-ahead keeps the observer and its layer; it starts
  // the observer afresh, so the step to 3 is taken.
  ASSERT_EQ(
      Quorix_simulate(env, tm(), nullptr, "next(c) = c + 1", 0, 1, true, true, false, false, false),
      0);
  EXPECT_NE(printed().find("Simulation is SAT (can be extended)\n"), std::string::npos);
  EXPECT_EQ(at(3, "c"), "3");
  EXPECT_NE(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
  // A new formula replaces the observer and its layer.
  ASSERT_EQ(Quorix_simulate(env, tm(), "G c < 5", "next(c) = c + 1", 0, 3, false, true, false,
                            false, false),
            0);
  EXPECT_NE(printed().find("Simulation is UNSAT (deadlock found at step 1)\n"), std::string::npos);
  EXPECT_EQ(at(4, "c"), "4");
  EXPECT_EQ(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
  EXPECT_NE(SymbTable_get_layer(st(), "QrxSimLayer_2"), nullptr);
  // Step simulation builds its own observer, in a layer of its own count.
  ASSERT_EQ(Quorix_simulate(env, tm(), "c = 3", nullptr, 0, 1, false, false, true, false, false),
            0);
  EXPECT_NE(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
  EXPECT_EQ(SymbTable_get_layer(st(), "QrxSimLayer_2"), nullptr);
  EXPECT_TRUE(smt_accepts(current())) << printed();
  // A formula that is not well typed.
  EXPECT_EQ(Quorix_simulate(env, tm(), "G c", nullptr, 0, 1, false, false, true, false, false), 1);
  // Shut down after the SMT encoding: the layer leaves the BDD encoding and
  // the symbol table all the same.
  Qrx_quit_encodings(env);
  qrx_simulate_quit(env);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(bdd()), "QrxSimLayer_1"));
  EXPECT_EQ(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
}

// Step simulation used to assert only the observer's initial condition, so a
// formula did not steer it: each row's trace must follow the formula.
// LTL formulas and SEREs (length-matching conjunction and fusion included)
// steer step and look-ahead simulation, a SERE along a match from the next
// state on; what no path can follow ends in a deadlock, which look-ahead
// reports with the steps done.
TEST_F(QrxSimTest, SimulationIsSteeredByTheFormula) {
  struct Case {
    const char* formula;
    int steps;
    const char* values;  // c at steps 0..
    const char* verdict; // of step simulation
  };
  const char* const sat = "Simulation is SAT (can be extended)\n";
  const Case cases[] = {
      {"G c = 0", 3, "0000", sat},
      {"c = 1 & X c = 2 & X X c = 3", 3, "0123", sat},
      // Contradicts itself from the second step on.
      {"X c = 1 & G c = 0", 3, "00", "Simulation is UNSAT (deadlock found at step 2)\n"},
      {"c = 1 & X c = 1 & X X c = 2", 3, "0112", sat},
      {"{c = 1 ; c = 2 ; c = 2}", 3, "0122", sat},
      {"{{c >= 0}[*3] && {c = 0 ; c = 1 ; c = 2}}", 3, "0012", sat},
      {"{c = 0[*2] ; c = 1}", 3, "0001", sat},
      {"{c = 1 : c >= 1 ; c = 2}", 2, "012", sat},
      {"{c = 1 | c = 7 ; c = 5}", 3, "01", "Simulation is UNSAT (deadlock found at step 2)\n"},
      {"{{c = 1 ; c = 2} && {c = 1}}", 2, "0", "Simulation is UNSAT (deadlock found at step 1)\n"},
  };
  build(COUNTER);
  for (const Case& row : cases) {
    for (bool look_ahead : {false, true}) {
      SCOPED_TRACE(std::string(row.formula) + (look_ahead ? " look-ahead" : " steps"));
      simulate_counter(row.formula, row.steps, look_ahead);
      const std::string verdict = look_ahead && row.verdict != sat
                                      ? "Simulation is UNSAT (deadlock found at step " +
                                            std::to_string(std::strlen(row.values) - 1) + ")\n"
                                      : row.verdict;
      expect_simulated("c", row.values, verdict.c_str());
    }
  }
}

// Step simulation took each successor the solver gave for one step, and
// walked into states without successors although another successor led on:
// each step is now taken on a path of all the steps that can still follow,
// and a deadlock is reported only where no path of the start goes on.
TEST_F(QrxSimTest, StepSimulationDoesNotWalkIntoADeadEnd) {
  struct Case {
    const char* model;
    int steps;
    const char* values; // x at steps 0..
    const char* verdict;
  };
  const Case cases[] = {
      // From 0 any of 1..9, of which only 7 has a successor.
      {"MODULE main\nVAR x : integer;\nINIT x = 0\n"
       "TRANS (x = 0 -> next(x) >= 1 & next(x) <= 9) & (x != 0 -> x = 7 & next(x) = 7)\n",
       3, "0777", "Simulation is SAT (can be extended)\n"},
      // Every path ends at 8: two steps, then the deadlock at step 3.
      {"MODULE main\nVAR x : integer;\nINIT x = 0\nINVAR x <= 8\nTRANS next(x) = x + 4\n", 4, "048",
       "Simulation is UNSAT (deadlock found at step 3)\n"},
      // Either 1 (which ends) or 2 (which goes on twice more) after 0.
      {"MODULE main\nVAR x : 0..9;\nINIT x = 0\n"
       "TRANS (x = 0 -> next(x) in {1, 2}) & (x = 1 -> FALSE) & (x >= 2 -> next(x) = x + 1) &\n"
       "  (x = 4 -> FALSE)\n",
       4, "0234", "Simulation is UNSAT (deadlock found at step 4)\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.model);
    TearDown();
    SetUp();
    build(row.model);
    for (int mode : {int(QRX_SIMULATE_MODE_DETERMINISTIC), int(QRX_SIMULATE_MODE_INTERACTIVE)}) {
      SCOPED_TRACE(mode);
      feed(std::string(8, '\n'));
      ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, nullptr, 0, false, false), 0);
      printed();
      ASSERT_EQ(Quorix_simulate(env, tm(), nullptr, nullptr, mode, row.steps, false, false, true,
                                false, false),
                0)
          << printed();
      expect_simulated("x", row.values, row.verdict);
    }
  }
}

// Step simulation and trace generation counted their layers apart and both
// named their first "QrxSimLayer_1": generation then removed the simulation's
// layer and the shut-down freed a committed one.
TEST_F(QrxSimTest, SimulationAndGenerationLayersHaveDistinctNames) {
  build(COUNTER);
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "d = 0", 0, false, false), 0);
  ASSERT_EQ(Quorix_simulate(env, tm(), "G c < 3", nullptr, 0, 1, false, false, true, false, false),
            0);
  ASSERT_NE(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
  ASSERT_EQ(Quorix_generate_traces(env, tm(), "G c < 3", nullptr, 1, 2, false, true, false), 0);
  // The generation's layer is gone, the simulation's is still committed.
  EXPECT_EQ(SymbTable_get_layer(st(), "QrxSimLayer_2"), nullptr);
  EXPECT_NE(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc()), "QrxSimLayer_1"));
  // The kept observer still steers an extending simulation.
  ASSERT_EQ(Quorix_simulate(env, tm(), nullptr, nullptr, 0, 1, true, false, true, false, false), 0);
  EXPECT_TRUE(smt_accepts(current()));
  qrx_simulate_quit(env);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc()), "QrxSimLayer_1"));
  EXPECT_EQ(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
}

TEST_F(QrxSimTest, PslObserverSteersLikeLtl) {
  build(COUNTER);
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "d = 0", 0, false, false), 0);
  node_ptr f = Compile_compile_spec_from_string(env, st(), "always (c < 3)", Prop_Psl);
  ASSERT_NE(f, Nil) << printed();
  Prop_ptr p = Prop_create_partial(env, f, Prop_Psl);
  qrx_simulate_look_ahead(TesselEnv_sexp_fsm(env), enc(), expr("next(c) = c + 1"), false, p, 4);
  Prop_destroy(p);
  EXPECT_NE(printed().find("Simulation is UNSAT (deadlock found at step 2)\n"), std::string::npos);
  EXPECT_EQ(at(2, "c"), "2");
}

TEST_F(QrxSimTest, SereObserverDeclaresItsEndMarker) {
  build(COUNTER);
  ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, "d = 0", 0, false, false), 0);
  node_ptr sere = Compile_compile_spec_from_string(env, st(), "sequence {c = 0 ; c = 1}", Prop_Psl);
  ASSERT_NE(sere, Nil) << printed();
  Prop_ptr p = Prop_create_partial(env, sere, Prop_Psl);
  // The end marker is declared in the observer's layer, and the path from
  // the next state on follows the SERE.
  qrx_simulate_look_ahead(TesselEnv_sexp_fsm(env), enc(), ExprMgr_true(em()), true, p, 3);
  Prop_destroy(p);
  EXPECT_TRUE(SymbTable_is_symbol_declared(st(), end_marker()));
  EXPECT_EQ(values_of("c").substr(0, 3), "001");
  // The next observer removes the layer, and the marker with it.
  ASSERT_EQ(Quorix_simulate(env, tm(), "G c < 2", "next(c) = c + 1", 0, 3, false, true, false,
                            false, false),
            0);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st(), end_marker()));
  EXPECT_EQ(SymbTable_get_layer(st(), "QrxSimLayer_1"), nullptr);
}

// The observer's automaton variables take names the model does not have: a
// model variable named as the first observer's done flag stopped the
// simulation with the internal error of a duplicate declaration.
TEST_F(QrxSimTest, SereObserverAvoidsTheModelsNames) {
  build("MODULE main\nVAR c : integer; d : integer; __sere_0_done__ : boolean;\n"
        "  __sere_0_at_1__ : boolean;\nIVAR up : boolean;\n"
        "INIT c = 0 & d >= 0 & d <= 1\nINVAR c <= 5\n"
        "TRANS next(c) = case up : c + 1; TRUE : c; esac & next(d) = d\n");
  simulate_counter("{c = 0 ; c = 1 ; c = 2}", 3, false);
  const std::string out = printed();
  EXPECT_EQ(out.find("internal error"), std::string::npos) << out;
  // From the next state on, the path follows the SERE.
  EXPECT_EQ(values_of("c"), "0012");
}

// A SERE of the differential: its text and a matcher of finite words over
// the values of a and b.
struct Sere {
  enum Kind { Letter, Concat, Fusion, Or, AndLength, And, Star, Plus, Twice } kind;
  int letter = 0; // a, !a, b, a & b, TRUE
  std::vector<Sere> sub;

  std::string text() const {
    static const char* const letters[] = {"a", "!a", "b", "a & b", "TRUE"};
    static const char* const ops[] = {"", " ; ", " : ", " | ", " && ", " & "};
    switch (kind) {
    case Letter:
      return letters[letter];
    case Star:
      return "{" + sub[0].text() + "}[*]";
    case Plus:
      return "{" + sub[0].text() + "}[+]";
    case Twice:
      return "{" + sub[0].text() + "}[*2]";
    default: // each operand braced, so that & between letters is the SERE's
      return "{{" + sub[0].text() + "}" + ops[kind] + "{" + sub[1].text() + "}}";
    }
  }
  static bool holds(int letter, int state) { // state: bit 0 a, bit 1 b
    const bool a = (state & 1) != 0, b = (state & 2) != 0;
    switch (letter) {
    case 0:
      return a;
    case 1:
      return !a;
    case 2:
      return b;
    case 3:
      return a && b;
    default:
      return true;
    }
  }
  // Whether w[i..j) is a match.
  bool match(const std::vector<int>& w, size_t i, size_t j) const {
    switch (kind) {
    case Letter:
      return j == i + 1 && holds(letter, w[i]);
    case Concat:
      for (size_t k = i; k <= j; ++k)
        if (sub[0].match(w, i, k) && sub[1].match(w, k, j)) return true;
      return false;
    case Fusion:
      for (size_t k = i + 1; k <= j; ++k)
        if (sub[0].match(w, i, k) && sub[1].match(w, k - 1, j)) return true;
      return false;
    case Or:
      return sub[0].match(w, i, j) || sub[1].match(w, i, j);
    case AndLength:
      return sub[0].match(w, i, j) && sub[1].match(w, i, j);
    case And:
      for (size_t k = i; k <= j; ++k)
        if ((sub[0].match(w, i, j) && sub[1].match(w, i, k)) ||
            (sub[1].match(w, i, j) && sub[0].match(w, i, k)))
          return true;
      return false;
    case Star:
    case Plus:
      if (kind == Star && i == j) return true;
      for (size_t k = i + 1; k <= j; ++k)
        if (sub[0].match(w, i, k) && (k == j || Sere{Star, 0, sub}.match(w, k, j))) return true;
      return kind == Plus && i == j && sub[0].match(w, i, j);
    case Twice:
      for (size_t k = i; k <= j; ++k)
        if (sub[0].match(w, i, k) && sub[0].match(w, k, j)) return true;
      return false;
    }
    return false;
  }
  static Sere random(std::mt19937& rng, int depth) {
    Sere s;
    const unsigned pick = depth <= 0 ? 0 : rng() % 9;
    s.kind = static_cast<Kind>(pick);
    if (pick == 0) {
      s.letter = static_cast<int>(rng() % 5);
    } else {
      s.sub.push_back(random(rng, depth - 1));
      if (pick < Star) s.sub.push_back(random(rng, depth - 1));
    }
    return s;
  }
};

// Whether a path whose states after the first are w can go on as the
// observer demands: some prefix of w is a match, or w continued by at
// most `more` states is one.
bool may_follow(const Sere& s, std::vector<int> w, int more) {
  for (size_t j = 0; j <= w.size(); ++j)
    if (s.match(w, 0, j)) return true;
  if (more == 0) return false;
  for (int state = 0; state < 4; ++state) {
    w.push_back(state);
    if (may_follow(s, w, more - 1)) return true;
    w.pop_back();
  }
  return false;
}

// Random SEREs over two free Booleans: a look-ahead of 4 steps along a
// SERE gives states that a matcher of the SERE's words accepts as the start
// of a match (or as holding one), and a deadlock after d steps only when no
// d + 1 states can be such a start.
TEST_F(QrxSimTest, SereObserversAgreeWithAMatcherOfTheirWords) {
  build("MODULE main\nVAR a : boolean; b : boolean;\n");
  std::mt19937 rng(157);
  const int steps = 4, more = 4;
  int deadlocks = 0;
  for (int n = 0; n < 300; ++n) {
    const Sere sere = Sere::random(rng, 1 + n % 3);
    const std::string text = "{" + sere.text() + "}";
    SCOPED_TRACE(text);
    ASSERT_EQ(Quorix_simulate_pick_state(env, tm(), nullptr, nullptr, 0, false, false), 0);
    printed();
    ASSERT_EQ(Quorix_simulate(env, tm(), text.c_str(), nullptr, 0, steps, false, true, true, false,
                              false),
              0)
        << printed();
    printed();
    const int done = Trace_get_length(current());
    std::vector<int> w;
    for (int i = 1; i <= done; ++i)
      w.push_back((at(i, "a") == "TRUE" ? 1 : 0) | (at(i, "b") == "TRUE" ? 2 : 0));
    if (done > 0) {
      EXPECT_TRUE(may_follow(sere, w, more)) << done << " steps";
    }
    if (done == steps) continue;
    ++deadlocks;
    // No d + 1 states can start a match.
    for (int word = 0; word < (1 << (2 * (done + 1))); ++word) {
      std::vector<int> v;
      for (int i = 0; i <= done; ++i)
        v.push_back((word >> (2 * i)) & 3);
      EXPECT_FALSE(may_follow(sere, v, more)) << "states " << word << " after " << done;
    }
  }
  // Both outcomes occur.
  EXPECT_GT(deadlocks, 0);
  EXPECT_LT(deadlocks, 300);
}

} // namespace
