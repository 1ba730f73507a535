// BDD simulation: choices of states and inputs, runs of several steps
// appended to the current trace, and the picks that start a new trace.
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/simulate/SimulatePrintScope.h"
#include "tessel/core/simulate/SimulateState.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/simulate/simulateInteractive.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/trace/bdd/mcTrace.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace {

// Shared by the two ways a simulation trace comes about here, copying an existing one in
// copy_up_to_label and picking an initial state in Simulate_CmdPickOneState, so that both carry
// the same description.
const char* const kSimulationDesc = "Simulation Trace";

// The BDDs of a path being built, released unless handed on.
class PathHeld {
public:
  explicit PathHeld(DDMgr_ptr dd) : dd_(dd) {}
  ~PathHeld() {
    for (bdd_ptr b : bdds_)
      bdd_free(dd_, b);
  }
  // A copy would hold the same references and the two destructors would release each BDD twice.
  PathHeld(const PathHeld&) = delete;
  PathHeld& operator=(const PathHeld&) = delete;
  // Takes over the reference.
  void push(bdd_ptr b) { bdds_.push_back(b); }
  std::size_t size() const { return bdds_.size(); }
  // The CONS cells, oldest first; the references go with them.
  node_ptr release(NodeMgr_ptr nodes) {
    // NodeMgr_cons puts its element in front, so the vector is walked from the newest BDD back:
    // pushes of s0, i1, s1 give the list (s0 i1 s1). An empty path gives Nil.
    node_ptr l = Nil;
    for (auto b = bdds_.rbegin(); b != bdds_.rend(); ++b)
      l = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(*b), l);
    // The list now owns the references; emptying the vector keeps the destructor from releasing
    // them a second time.
    bdds_.clear();
    return l;
  }

private:
  DDMgr_ptr dd_;
  std::vector<bdd_ptr> bdds_;
};

// The state's values over the state and frozen variables of the scalar
// machine, indented by two on the streams.
void print_state(TesselEnv_ptr env, BddEnc_ptr enc, bdd_ptr state, bool changes_only) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  NodeList_ptr vars = SexpFsm_get_vars_list(TesselEnv_sexp_fsm(env));
  // Declared before the print scope below, so it is destroyed after it: the scope was given this
  // list and must end before the list goes. The destructor also puts the indentation back if
  // printing unwinds.
  struct Held {
    NodeList_ptr list = NodeList_create();
    StreamMgr_ptr streams;
    ~Held() {
      NodeList_destroy(list);
      StreamMgr_reset_indent_size(streams);
    }
  } held{.streams = streams};
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    // The machine's list also holds variables of other kinds, such as inputs; those have no value
    // in a state and are left out.
    if (SymbTable_is_symbol_state_frozen_var(st, v)) NodeList_append(held.list, v);
  }
  SimulatePrintScope scope(enc, held.list, changes_only);
  StreamMgr_set_indent_size(streams, 2);
  BddEnc_print_bdd(enc, state, nullptr, StreamMgr_get_output_ostream(streams), nullptr);
}

// A new registered and current "Simulation Trace" copied from the labelled
// trace up to the labelled state; the state's values (state and frozen
// variables) go to *state, the label of the state in the new trace is
// returned.
TraceLabel copy_up_to_label(TesselEnv_ptr env, TraceMgr_ptr tm, TraceLabel label, bdd_ptr* state) {
  Trace_ptr from = TraceMgr_get_trace_at_index(tm, TraceLabel_get_trace(label));
  TraceIter step = TraceMgr_get_iterator_from_label(tm, label);
  // Callers that only need the copy pass null. Otherwise the caller receives a reference it must
  // release, which the callers here do through a BddHeld.
  if (state != nullptr)
    *state = TraceUtils_fetch_as_bdd(from, step, TRACE_ITER_SF_VARS, TesselEnv_bdd_enc(env));
  Trace_ptr copy = Trace_copy(from, step, false);
  Trace_set_desc(copy, kSimulationDesc);
  Trace_set_type(copy, TRACE_TYPE_SIMULATION);
  // The copy begins where the source begins, so the state's absolute index is the same in both and
  // only the trace number changes. For example, index 3 of trace 1 copied into a trace registered
  // as 4 gives the label (4, 3), which the messages show as 5.4.
  const int abs_index = TraceMgr_get_abs_index_from_label(tm, label);
  const int id = TraceMgr_register_trace(tm, copy);
  TraceMgr_set_current_trace_number(tm, id);
  return TraceLabel_create(TesselEnv_nodes(env), id, abs_index);
}

} // namespace

// Picks one state of next_set and, when from_state is given, an input that leads to it. Both
// results are new references owned by the caller. *input stays null without a from_state, and in
// interactive mode *state stays null when the dialogue ends without a choice, so callers must test
// both before use.
void Simulate_ChooseOneStateInput(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr from_state,
                                  bdd_ptr next_set, Simulation_Mode mode, bool display_all,
                                  bdd_ptr* input, bdd_ptr* state) {
  *input = nullptr;
  *state = nullptr;
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // Chosen among the machine's own states: the state variables of layers
  // committed later are fixed, so that each state is offered once and a
  // random pick draws the same choices.
  BddHeld own(dd, BddFsm_fix_foreign_states(fsm, next_set));
  if (mode == Interactive) {
    simulate_choose_interactively(env, fsm, from_state, own, display_all, input, state);
    return;
  }
  const bool random = mode == Random;
  BddHeld chosen(dd,
                 random ? BddEnc_pick_one_state_rand(enc, own) : BddEnc_pick_one_state(enc, own));
  // The state is drawn first and the input second, among the inputs that allow the step from
  // from_state to that very state; drawing the input on its own could give a pair that is no
  // transition. An initial state has no predecessor and so no input.
  if (from_state != nullptr) {
    BddHeld inputs(dd, BddFsm_states_to_states_get_inputs(fsm, from_state, chosen));
    // The set is cut down to the input variables before the pick, so that the pick runs over
    // inputs alone.
    BddHeld masked(dd, BddEnc_apply_input_vars_mask_bdd(enc, inputs));
    *input = random ? BddEnc_pick_one_input_rand(enc, masked) : BddEnc_pick_one_input(enc, masked);
  }
  *state = chosen.release();
}

// The choice without a predecessor, as for an initial state. Returns a reference owned by the
// caller, or null when an interactive dialogue ended without a choice.
bdd_ptr Simulate_ChooseOneState(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr next_set,
                                Simulation_Mode mode, bool display_all) {
  bdd_ptr input = nullptr, state = nullptr;
  Simulate_ChooseOneStateInput(env, fsm, nullptr, next_set, mode, display_all, &input, &state);
  if (input != nullptr) bdd_free(BddEnc_get_dd_manager(BddFsm_get_bdd_encoding(fsm)), input);
  return state;
}

// Walks up to steps transitions from the current state and returns the path as a list that starts
// with that state and then alternates input and state. If two steps out of three succeed, the list
// has five elements: s0, i1, s1, i2, s2. Nil means only that there was no current state; a run
// that stops early, or has steps below 1, still returns what it has. The caller must release both
// the BDDs and the cells.
node_ptr Simulate_MultipleSteps(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr constraint,
                                bool time_shift, Simulation_Mode mode, int steps,
                                bool display_all) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  SimulateState_ptr current = SimulateState_get_from_env(env);
  bdd_ptr s = current != nullptr ? SimulateState_get_bdd(current) : nullptr;
  if (s == nullptr) return Nil;
  PathHeld path(dd);
  // The path takes over the reference to the starting state. From here on s is only a borrowed
  // pointer, valid because the path keeps every state alive until it is handed on.
  path.push(s);
  const bool verbose = opt_verbose_level_gt(TesselEnv_options(env), 1);
  BddHeld mask(dd, BddEnc_get_state_frozen_vars_mask_bdd(enc));
  for (int step = 1; step <= steps; ++step) {
    if (verbose) {
      Logger_ptr log = TesselEnv_logger(env);
      if (mode == Deterministic)
        Logger_log(log, "*******  Deterministic mode Simulation step %d  *******\n", step);
      else if (mode == Random)
        Logger_log(log, "**********  Random mode Simulation step %d  **********\n", step);
      else
        Logger_log(log, "********  Interactive mode Simulation step %d  *********\n", step);
    }
    // With time_shift the constraint is written over the current variables but meant for the state
    // being entered, so it is moved to the next-state variables. Otherwise it is taken as it is,
    // duplicated because c releases its reference at the end of each step while constraint serves
    // every step.
    BddHeld c(dd, time_shift ? BddEnc_state_var_to_next_state_var(enc, constraint)
                             : bdd_dup(constraint));
    BddHeld next(dd, BddFsm_get_constrained_forward_image(fsm, s, c));
    // The product is computed before reset releases the old value, so next may be both operand and
    // target.
    next.reset(bdd_and(dd, next, mask));
    if (bdd_is_false(dd, next)) {
      StreamMgr_print_error(streams, "No future state exists");
      // A size of 1 means that only the starting state is there, so the very first step failed.
      // After that the path has at least three elements and the message just ends.
      StreamMgr_print_error(streams, path.size() == 1 ? ": trace not built.\n" : ".\n");
      StreamMgr_print_error(streams, "Simulation stopped at step %d.\n", step);
      break;
    }
    bdd_ptr input = nullptr, state = nullptr;
    Simulate_ChooseOneStateInput(env, fsm, s, next, mode, display_all, &input, &state);
    // Null comes from an interactive dialogue that ended without a choice. The steps already taken
    // stay in the path; only this step's results are released.
    if (state == nullptr || bdd_is_false(dd, state)) {
      if (input != nullptr) bdd_free(dd, input);
      if (state != nullptr) bdd_free(dd, state);
      StreamMgr_print_error(streams,
                            "\nCan't find a future state. Simulation stopped at step %d.\n", step);
      break;
    }
    // A step without an input gets the constant true, which restricts nothing, to keep the
    // alternation of input and state that the trace filler reads by position.
    path.push(input != nullptr ? input : bdd_true(dd));
    path.push(state);
    s = state;
  }
  return path.release(TesselEnv_nodes(env));
}

// Runs the steps, appends them to the current trace and makes the last state current. Returns 1
// when there is no labelled current state to start from, else 0, even if the run stopped before
// the requested number of steps.
int Simulate_simulate(TesselEnv_ptr env, bool time_shift, Simulation_Mode mode, int steps,
                      bool display_all, bool print_trace, bool only_changes, bdd_ptr constraint) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  SimulateState_ptr current = SimulateState_get_from_env(env);
  if (current == nullptr || SimulateState_get_trace_label(current) == Nil) return 1;
  TraceLabel label = SimulateState_get_trace_label(current);
  StreamMgr_print_output(streams, "********  Simulation Starting From State %d.%d   ********\n",
                         TraceLabel_get_trace(label) + 1, TraceLabel_get_state(label) + 1);

  BddFsm_ptr fsm = TesselEnv_bdd_fsm(env);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  node_ptr path =
      Simulate_MultipleSteps(env, fsm, constraint, time_shift, mode, steps, display_all);
  // A run stopped at its first step still returns the starting state, so Nil is left for a missing
  // state alone.
  if (path == Nil) return 1;
  // The path's BDDs and cells are released on every way out.
  struct PathCells {
    TesselEnv_ptr env;
    DDMgr_ptr dd;
    node_ptr path;
    ~PathCells() {
      // The BDDs go first, because they are reached through the cells that free_list then gives
      // back.
      walk_dd(dd, bdd_free, path);
      free_list(TesselEnv_nodes(env), path);
    }
  } cells{env, dd, path};

  TraceMgr_ptr tm = TesselEnv_traces(env);
  const int trace_id = TraceMgr_get_current_trace_number(tm);
  Trace_ptr trace = TraceMgr_get_trace_at_index(tm, trace_id);
  // Taken before the concatenation, since the printing below needs to know where the old part
  // ended. With a length of 4, its last state has index 4 in a label and number 5 for the printer.
  const int length = Trace_get_length(trace);
  // The new part speaks the current trace's language, so that it can be
  // appended whichever machine made the trace; it borrows the trace's symbol
  // table until it is appended (and consumed).
  Trace_ptr part = Mc_fill_trace_from_bdd_state_input_list(
      enc,
      Trace_create(Trace_get_symb_table(trace), nullptr, TRACE_TYPE_UNSPECIFIED,
                   Trace_get_symbols(trace), true),
      path);
  Trace_concat(trace, &part);

  if (print_trace) {
    if (opt_verbose_level_gt(TesselEnv_options(env), 1))
      Logger_log(TesselEnv_logger(env), "#####################################################\n"
                                        "######         Print Of Current Trace         #######\n"
                                        "#####################################################\n");
    TraceOpt_ptr opt = TraceOpt_create_from_env(env);
    // From the state the run started from (steps count from 1).
    TraceOpt_set_from_here(opt, length + 1);
    TraceMgr_execute_plugin(tm, opt, only_changes ? 0 : 1, trace_id);
    TraceOpt_destroy(opt);
  }

  BddHeld last(dd, TraceUtils_fetch_as_bdd(trace, Trace_last_iter(trace), TRACE_ITER_SF_VARS, enc));
  // The length is the zero-based index of the last state, so the label names the state just
  // fetched. State and label are set together, because the next run starts from the one and
  // announces the other.
  SimulateState_set_in_env(
      env, last, TraceLabel_create(TesselEnv_nodes(env), trace_id, Trace_get_length(trace)));
  return 0;
}

// Picks a state among the initial states that meet the machine's state constraints and, if given,
// the caller's, and starts a new current trace with it. Returns the trace's number, where 0 is a
// valid result, or -1 after a message. Both failures are met before the current state or the
// traces are changed.
int Simulate_CmdPickOneState(TesselEnv_ptr env, BddFsm_ptr fsm, Simulation_Mode mode,
                             bool display_all, bdd_ptr constraints) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  BddHeld init(dd, BddFsm_get_init(fsm));
  BddHeld invar(dd, BddFsm_get_state_constraints(fsm));
  init.reset(bdd_and(dd, init, invar));
  BddHeld set(dd, BddEnc_apply_state_frozen_vars_mask_bdd(enc, init));
  if (constraints != nullptr) set.reset(bdd_and(dd, set, constraints));
  if (bdd_is_false(dd, set)) {
    StreamMgr_print_error(streams, "The set of initial states is EMPTY. No state can be chosen.\n");
    return -1;
  }
  BddHeld chosen(dd, Simulate_ChooseOneState(env, fsm, set, mode, display_all));
  // Reached with a null state when an interactive dialogue ended without a choice, although the
  // set itself was not empty.
  if (chosen.get() == nullptr || bdd_is_false(dd, chosen)) {
    StreamMgr_print_error(streams, "Chosen state is the EMPTY set. No state has been chosen.\n");
    return -1;
  }
  TraceMgr_ptr tm = TesselEnv_traces(env);
  // The label is made before the trace is registered, from the number of traces so far: with two
  // traces, numbered 0 and 1, it names trace 2. No other trace may be registered between here and
  // TraceMgr_register_trace, or the label would point to the wrong one.
  SimulateState_set_in_env(env, chosen,
                           TraceLabel_create(TesselEnv_nodes(env), TraceMgr_get_size(tm), 0));
  SexpFsm_ptr sexp = TesselEnv_sexp_fsm(env);
  Trace_ptr trace = Trace_create(SexpFsm_get_symb_table(sexp), kSimulationDesc,
                                 TRACE_TYPE_SIMULATION, SexpFsm_get_symbols_list(sexp), false);
  Mc_trace_step_put_state_from_bdd(trace, Trace_first_iter(trace), enc, chosen);
  const int id = TraceMgr_register_trace(tm, trace);
  TraceMgr_set_current_trace_number(tm, id);
  return id;
}

// With a label, the new trace is a copy up to that state, and mode, display_all and constraints
// play no part. With Nil, an initial state is picked. Returns 1 only when that pick fails.
int Simulate_pick_state(TesselEnv_ptr env, TraceLabel label, Simulation_Mode mode, bool display_all,
                        bool verbose, bdd_ptr constraints) {
  TraceMgr_ptr tm = TesselEnv_traces(env);
  if (label != Nil) {
    DDMgr_ptr dd = TesselEnv_dd(env);
    bdd_ptr state = nullptr;
    TraceLabel at = copy_up_to_label(env, tm, label, &state);
    BddHeld held(dd, state);
    SimulateState_set_in_env(env, held, at);
  } else if (Simulate_CmdPickOneState(env, TesselEnv_bdd_fsm(env), mode, display_all,
                                      constraints) == -1) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          constraints != nullptr
                              ? "No trace: constraint and initial state are inconsistent\n"
                              : "No trace: initial state is inconsistent\n");
    return 1;
  }
  if (verbose) TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return 0;
}

// Makes the labelled state current in a fresh copy of its trace, so that later steps extend the
// copy and not the trace the label came from. The label must name an existing state, as it is not
// checked here.
int Simulate_goto_state(TesselEnv_ptr env, TraceLabel label) {
  TraceMgr_ptr tm = TesselEnv_traces(env);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  bdd_ptr state = nullptr;
  TraceLabel at = copy_up_to_label(env, tm, label, &state);
  BddHeld held(BddEnc_get_dd_manager(enc), state);
  SimulateState_set_in_env(env, held, at);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_output(streams, "The current state for new trace is:\n");
  // Labels count from 0 and messages from 1, so trace 2, state 0 is shown as 3.1.
  StreamMgr_print_output(streams, "-> State %d.%d <-\n", TraceLabel_get_trace(at) + 1,
                         TraceLabel_get_state(at) + 1);
  print_state(env, enc, held, true);
  return 0;
}

int Simulate_print_current_state(TesselEnv_ptr env, bool name_only) {
  SimulateState_ptr current = SimulateState_get_from_env(env);
  TraceLabel label = SimulateState_get_trace_label(current);
  StreamMgr_print_output(TesselEnv_streams(env), "Current state is %d.%d\n",
                         TraceLabel_get_trace(label) + 1, TraceLabel_get_state(label) + 1);
  if (!name_only) {
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    // SimulateState_get_bdd hands out a reference that the caller must release, hence the holder.
    BddHeld state(BddEnc_get_dd_manager(enc), SimulateState_get_bdd(current));
    if (state.get() != nullptr) print_state(env, enc, state, false);
  }
  return 0;
}

// Copies the trace up to the state named in the text. The number of the new trace goes to
// *trace_no, while the returned label still names the state in the source trace. An invalid text
// gives Nil and -1, and no trace is made.
TraceLabel Simulate_get_new_trace_no_from_label(TesselEnv_ptr env, TraceMgr_ptr tm, const char* str,
                                                int* trace_no) {
  TraceLabel label = TraceLabel_create_from_string(TesselEnv_nodes(env), str);
  if (label == Nil || !TraceMgr_is_label_valid(tm, label)) {
    StreamMgr_print_error(TesselEnv_streams(env), "Label \"%s\" is invalid\n", str);
    *trace_no = -1;
    return Nil;
  }
  TraceLabel at = copy_up_to_label(env, tm, label, nullptr);
  *trace_no = TraceLabel_get_trace(at);
  return label;
}
