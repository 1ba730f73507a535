// SAT-based simulation: picking states, bounded and step-wise extension of
// the current simulation trace, the interactive chooser and the feasibility
// of next-step constraints.
#include "tessel/core/bmc/bmcSimulate.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/trace/TraceLabel.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "libs/dd/util/util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Runs a SAT solver on timed circuits to begin a simulation trace and to lengthen it, and keeps
// the current trace, its index and a has-trace flag as three environment values. Picking solves
// the initial condition at time 0 and registers the model as a new trace. Bmc_Simulate then adds k
// steps with a single solve, while the step-wise form solves one transition at a time and starts
// each from the state reached before. Both read the current trace, so a pick must come first. The
// feasibility check at the end only answers yes or no for each constraint and leaves the trace
// alone.
constexpr const char* kHasTrace = ENV_BMC_SIM_HAS_TRACE;
constexpr const char* kTrace = ENV_BMC_SIM_TRACE;
constexpr const char* kTraceIndex = ENV_BMC_SIM_TRACE_INDEX;
constexpr const char* kDescription = "BMC Simulation";
constexpr const char* kSimulatePath = "tessel/core/bmc/bmcSimulate";

Rbc_2CnfAlgorithm cnf_algorithm(TesselEnv_ptr env) {
  return static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(TesselEnv_options(env)));
}

// Random picking: the C generator seeded with the process id, one draw for
// the solver.
void random_setup(SatSolver_ptr solver) {
  std::srand(static_cast<unsigned>(getpid()));
  SatSolver_set_random_mode(solver, static_cast<double>(std::rand()));
}

// Destroys the solver on whichever path a function returns. Null is allowed because some callers
// fill the guard before they test the solver. Keep one guard for each solver: a copy would destroy
// it a second time.
struct SolverGuard {
  SatSolver_ptr solver;
  ~SolverGuard() {
    if (solver != nullptr) SatSolver_destroy(solver);
  }
};

// The state (state and frozen variables) of a step as an untimed circuit.
be_ptr state_of(Trace_ptr trace, TraceIter step, BeEnc_ptr be_enc, BddEnc_ptr bdd_enc) {
  // Input variables are left out, so the circuit tells states apart but not the inputs that led to
  // them.
  return TraceUtils_fetch_as_be(trace, step, TRACE_ITER_SF_VARS, be_enc, bdd_enc);
}

be_ptr at_time(BeEnc_ptr enc, be_ptr e, int t) {
  return BeEnc_untimed_expr_to_timed(enc, e, t);
}

void print_trace(TesselEnv_ptr env, int plugin, int index) {
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  TraceMgr_execute_plugin(TesselEnv_traces(env), opt, plugin, index);
  TraceOpt_destroy(opt);
}

// Traces are made over the symbols of the Boolean machine, so that must have been built.
NodeList_ptr bool_symbols(TesselEnv_ptr env) {
  return SexpFsm_get_symbols_list(SEXP_FSM(TesselEnv_bool_fsm(env)));
}

// Reads one line of at most `room` characters (the rest of a longer line is
// dropped); false at the end of the input.
bool read_line(FILE* in, char* buf, int room) {
  if (std::fgets(buf, room, in) == nullptr) return false;
  // No newline in the buffer means the line was longer than the buffer, or the input ended without
  // one. The rest is read away so that it is not taken for the next answer. With room 8, seven
  // characters are kept: "123456789" leaves "1234567". A last line without a newline still counts
  // as read.
  if (std::strchr(buf, '\n') == nullptr) {
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
    }
  }
  return true;
}

// Lists the candidates and reads the user's choice: its number, or -1 at
// the end of the input.
int read_choice(TesselEnv_ptr env, const std::vector<Trace_ptr>& candidates, bool step,
                bool display_all) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  StreamMgr_print_output(streams, "\n***************  AVAILABLE STATES  *************\n");
  // The map is shared by all the candidates, so each one shows only what differs from the values
  // printed before it. If state 0 has x = 1, y = 0 and state 1 has x = 1, y = 1, state 1 prints
  // only y. With display_all everything is printed.
  std::unordered_map<node_ptr, node_ptr> last; // the value last printed per variable
  auto print_assignments = [&](Trace_ptr t, TraceIter s, TraceIteratorType kind) {
    TraceStepIter it;
    node_ptr var = Nil, val = Nil;
    TRACE_STEP_FOREACH(t, s, kind, it, var, val) {
      // Values are compared as node pointers, not by their content.
      auto hit = last.find(var);
      if (!display_all && hit != last.end() && hit->second == val) continue;
      last[var] = val;
      StreamMgr_nprint_output(streams, printer, "   %N = %N\n", var, val);
    }
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Trace_ptr t = candidates[i];
    // When stepping, the candidate holds the old state and the new one, and the user chooses the
    // new one, which is last. When picking, the trace has a single state.
    TraceIter s = step ? Trace_last_iter(t) : Trace_first_iter(t);
    StreamMgr_print_output(streams, "\n================= State =================\n");
    StreamMgr_print_output(streams, "%d) -------------------------\n", static_cast<int>(i));
    print_assignments(t, s, TRACE_ITER_SF_VARS);
    // Only a step has inputs that lead into the state; a picked initial state has none to show.
    if (step && NodeList_get_length(Trace_get_i_vars(t)) > 0) {
      StreamMgr_print_output(streams, "\nThis state is reachable through:\n");
      print_assignments(t, s, TRACE_ITER_I_VARS);
    }
    StreamMgr_print_output(streams, "\n");
  }
  FILE* in = StreamMgr_get_input_stream(streams);
  char line[8];
  const int n = static_cast<int>(candidates.size());
  // With one candidate there is nothing to choose, so whatever is typed is accepted and only the
  // end of the input counts as no choice.
  if (n == 1) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    StreamMgr_flush_streams(streams);
    if (!read_line(in, line, sizeof line)) return -1;
    return 0;
  }
  StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", n - 1);
  while (true) {
    StreamMgr_flush_streams(streams);
    // The end of the input must leave the loop, or the question would be repeated for ever.
    if (!read_line(in, line, sizeof line)) return -1;
    int choice = -1;
    // The number must be in 0..n - 1: with three candidates "2" is taken, while "3", "-1" and
    // "abc" lead to the question again. Text after the number is ignored, so "2x" counts as 2.
    if (std::sscanf(line, "%d", &choice) == 1 && choice >= 0 && choice < n) return choice;
    StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", n - 1);
  }
}

} // namespace

Trace_ptr bmc_simulate_get_curr_sim_trace(TesselEnv_ptr env) {
  // The flag decides; without it the stored pointer is not looked at.
  if (!TesselEnv_get_flag(env, kHasTrace)) return nullptr;
  return static_cast<Trace_ptr>(TesselEnv_get_value(env, kTrace));
}

int bmc_simulate_get_curr_sim_trace_index(TesselEnv_ptr env) {
  if (!TesselEnv_get_flag(env, kHasTrace)) return -1;
  // Takes off the 2 that the setter adds: a stored 5 is trace 3.
  return static_cast<int>(reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, kTraceIndex))) -
         2;
}

// Sets flag, trace and index together so that they agree. A null trace with index -1 means that
// there is no simulation, with the index stored as 1. The former trace is not destroyed here.
void bmc_simulate_set_curr_sim_trace(TesselEnv_ptr env, Trace_ptr trace, int idx) {
  TesselEnv_set_flag(env, kHasTrace, trace != nullptr);
  TesselEnv_set_or_replace_value(env, kTrace, trace);
  TesselEnv_set_or_replace_value(env, kTraceIndex, reinterpret_cast<void*>(std::intptr_t{idx + 2}));
}

// The chosen trace after a satisfiable solve (t = 1 stepping, 0 picking);
// null when the input ended before a choice.
Trace_ptr bmc_simulate_choose_state(TesselEnv_ptr env, SatSolver_ptr solver, BeEnc_ptr be_enc,
                                    BddEnc_ptr bdd_enc, NodeList_ptr symbols, bool step,
                                    bool display_all) {
  const int t = step ? 1 : 0;
  // An upper limit on the states offered. The first candidate is added before the loop, so there
  // is at least one even if the limit is 0.
  const int n = opt_shown_states_level(TesselEnv_options(env));
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  std::vector<Trace_ptr> candidates;
  std::vector<SatSolverGroup> groups;
  // Reads the solver's present model, so it must be called after a satisfiable solve and before
  // the next clause or solve.
  auto candidate = [&] {
    Trace_ptr tr = Trace_create(BaseEnc_get_symb_table(BASE_ENC(be_enc)), kDescription,
                                TRACE_TYPE_SIMULATION, symbols, true);
    return Bmc_fill_trace_from_cnf_model(be_enc, SatSolver_get_model(solver), t, tr);
  };
  candidates.push_back(candidate());
  while (static_cast<int>(candidates.size()) < n) {
    Trace_ptr last = candidates.back();
    TraceIter s = step ? Trace_last_iter(last) : Trace_first_iter(last);
    // Excludes the state just found, at the time where the choice is made, so the next model has
    // to show another state. Inputs are not part of the excluded circuit, so one state is not
    // offered twice for two different inputs.
    be_ptr blocked = at_time(be_enc, Be_Not(be, state_of(last, s, be_enc, bdd_enc)), t);
    SatSolverGroup g = SatSolver_get_permanent_group(solver);
    // A step-wise solver lives on after the choice, so its exclusions go into groups that can be
    // taken out again. The solver used for picking is destroyed by its caller afterwards, so there
    // they can stay for good.
    if (step) {
      g = SatIncSolver_create_group(SAT_INC_SOLVER(solver));
      groups.push_back(g);
      Bmc_Utils_add_be_into_inc_solver_positively(SAT_INC_SOLVER(solver), g, blocked, be_enc,
                                                  cnf_algorithm(env));
    } else {
      Bmc_Utils_add_be_into_non_inc_solver_positively(solver, blocked, be_enc, cnf_algorithm(env));
    }
    const SatSolverResult r = SatSolver_solve_all_groups(solver);
    // No further state exists, so fewer than n are offered.
    if (r == SAT_RESULT_UNSAT) break;
    if (r != SAT_RESULT_SAT)
      Bmc_Utils_solver_failure(env, r, " Bmc_Simulate: Unexpected value in sat result");
    candidates.push_back(candidate());
  }
  const int choice = read_choice(env, candidates, step, display_all);
  if (choice < 0)
    StreamMgr_print_output(TesselEnv_streams(env), "\nEnd of input: no state was chosen.\n");
  // Left in place, these groups would bar later steps from ever reaching the states listed here.
  for (SatSolverGroup g : groups)
    SatIncSolver_destroy_group(SAT_INC_SOLVER(solver), g);
  Trace_ptr chosen = nullptr;
  // The chosen trace passes to the caller and the others are destroyed. With choice -1 no index
  // matches, so all of them are destroyed and null is returned.
  for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
    if (i == choice)
      chosen = candidates[i];
    else
      Trace_destroy(candidates[i]);
  }
  if (chosen != nullptr)
    StreamMgr_print_output(TesselEnv_streams(env), "\nChosen state is: %d\n", choice);
  return chosen;
}

// Returns the index of the new trace, -1 when the initial states, the invariant and the constraint
// exclude each other, or -2 when the input ended before a choice.
int Bmc_pick_state_from_constr(TesselEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr constr,
                               int mode, bool display_all) {
  const char* name = get_sat_solver(TesselEnv_options(env));
  SolverGuard g{Sat_CreateNonIncSolver(env, name)};
  if (g.solver == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "Non-incremental sat solver '%s' is not available.", name);
  if (mode == BMC_SIM_RANDOM)
    random_setup(g.solver);
  else if (mode != BMC_SIM_DETERMINISTIC && mode != BMC_SIM_INTERACTIVE)
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s: Invalid mode given",
                            "Bmc_pick_state_from_constr");
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  // The parts are joined untimed and moved to time 0 in one go, so the constraint speaks about the
  // first state.
  be_ptr start = Be_And(be, BeFsm_get_init(fsm), Be_And(be, BeFsm_get_invar(fsm), constr));
  Bmc_Utils_add_be_into_non_inc_solver_positively(g.solver, at_time(be_enc, start, 0), be_enc,
                                                  cnf_algorithm(env));
  const SatSolverResult r = SatSolver_solve_all_groups(g.solver);
  if (r == SAT_RESULT_UNSAT) {
    // A failed pick also forgets the earlier simulation, so later steps cannot go on from an old
    // trace. When the input ends without a choice, the earlier trace stays current.
    bmc_simulate_set_curr_sim_trace(env, nullptr, -1);
    return -1;
  }
  if (r != SAT_RESULT_SAT)
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s: Unexpected value in sat result",
                            "Bmc_pick_state_from_constr");
  Trace_ptr trace = nullptr;
  if (mode == BMC_SIM_INTERACTIVE) {
    trace = bmc_simulate_choose_state(env, g.solver, be_enc, bdd_enc, bool_symbols(env), false,
                                      display_all);
    if (trace == nullptr) return -2; // the input ended before a choice
  } else {
    // Length 0 gives a trace with just the initial state.
    trace =
        Bmc_create_trace_from_cnf_model(be_enc, bool_symbols(env), kDescription,
                                        TRACE_TYPE_SIMULATION, SatSolver_get_model(g.solver), 0);
  }
  TraceMgr_ptr tm = TesselEnv_traces(env);
  // The manager hands out the index, so the trace is registered before it can be made current.
  const int idx = TraceMgr_register_trace(tm, trace);
  TraceMgr_set_current_trace_number(tm, idx);
  bmc_simulate_set_curr_sim_trace(env, trace, idx);
  return idx;
}

int Bmc_Simulate_bmc_pick_state(TesselEnv_ptr env, const char* trace_state_label,
                                const char* constr, int, int mode, bool display_all, bool verbose) {
  TraceMgr_ptr tm = TesselEnv_traces(env);
  BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env);
  int idx = -1;
  if (trace_state_label != nullptr) {
    TraceLabel label = TraceLabel_create_from_string(TesselEnv_nodes(env), trace_state_label);
    Trace_ptr from = TraceMgr_get_trace_at_index(tm, TraceLabel_get_trace(label));
    // The simulation goes on from a copy, so the trace named by the label keeps its own
    // description, type and length.
    Trace_ptr trace = Trace_copy(
        from, Trace_ith_iter(from, static_cast<unsigned>(TraceLabel_get_state(label) + 1)), false);
    Trace_set_desc(trace, kDescription);
    Trace_set_type(trace, TRACE_TYPE_SIMULATION);
    idx = TraceMgr_register_trace(tm, trace);
    TraceMgr_set_current_trace_number(tm, idx);
    bmc_simulate_set_curr_sim_trace(env, trace, idx);
  } else {
    BeFsm_ptr fsm = TesselEnv_be_fsm(env);
    // Truth adds nothing to the conjunction, so a missing constraint needs no special case later
    // on.
    be_ptr c = constr == nullptr ? Be_Truth(BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm)))
                                 : Bmc_Utils_simple_costraint_from_string(
                                       BeFsm_get_be_encoding(fsm), bdd_enc, constr, nullptr);
    idx = Bmc_pick_state_from_constr(env, fsm, bdd_enc, c, mode, display_all);
  }
  // The message was already printed by bmc_simulate_choose_state, so only the failure is passed
  // on.
  if (idx == -2) return 1;
  if (idx == -1) {
    StreamMgr_print_output(TesselEnv_streams(env),
                           constr != nullptr
                               ? "No trace: constraint and initial state are inconsistent\n"
                               : "No trace: initial state is inconsistent\n");
    return 1;
  }
  // The trace was registered just now, so it is the last one in the manager.
  if (verbose) print_trace(env, -1, TraceMgr_get_size(tm) - 1);
  return 0;
}

int Bmc_Simulate(TesselEnv_ptr env, BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc, be_ptr constraints,
                 bool time_shift, int k, bool print_trace_flag, bool changes_only, int mode) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(TesselEnv_logger(env), "Simulation of length %d (no loopback)\n", k);
  const char* name = get_sat_solver(opts);
  SolverGuard g{Sat_CreateNonIncSolver(env, name)};
  if (g.solver == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Non-incremental sat solver '%s' is not available.\n", name);
    return 1;
  }
  if (mode == BMC_SIM_RANDOM)
    random_setup(g.solver);
  else if (mode == BMC_SIM_INTERACTIVE)
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s: Interactive mode not supported yet",
                            "Bmc_Simulate");
  else if (mode != BMC_SIM_DETERMINISTIC)
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s: Invalid mode given", "Bmc_Simulate");
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  // Its last state is the start of the new steps, so a pick must have set the current trace before
  // this.
  Trace_ptr sim = bmc_simulate_get_curr_sim_trace(env);
  // Fixes time 0 to the last state of the trace and leaves times 1..k to the solver. The initial
  // condition is not asked for, since the simulation is already under way.
  be_ptr problem = Be_And(be, Bmc_Model_GetPathNoInit(be_fsm, k),
                          at_time(be_enc, state_of(sim, Trace_last_iter(sim), be_enc, bdd_enc), 0));
  if (!Be_IsTrue(be, constraints) && k >= 0) {
    // Shifted to next, a constraint placed at time t speaks about the state at t + 1. Without the
    // shift and with k = 2 it is placed at times 0, 1 and 2, so the state the trace already ends
    // in has to meet it as well.
    be_ptr c = time_shift ? BeEnc_shift_curr_to_next(be_enc, constraints) : constraints;
    for (int t = 0; t <= k; ++t) {
      ErrorMgr_poll(TesselEnv_errors(env));
      problem = Be_And(be, problem, at_time(be_enc, c, t));
    }
  }
  Bmc_Utils_add_be_into_non_inc_solver_positively(g.solver, problem, be_enc, cnf_algorithm(env));
  const SatSolverResult r = SatSolver_solve_all_groups(g.solver);
  if (r == SAT_RESULT_SAT) {
    Trace_ptr segment =
        Bmc_create_trace_from_cnf_model(be_enc, bool_symbols(env), nullptr, TRACE_TYPE_UNSPECIFIED,
                                        SatSolver_get_model(g.solver), k);
    // The segment has no description or type of its own because it only carries the new steps into
    // the current trace; it is not used after this.
    sim = Trace_concat(sim, &segment);
    if (print_trace_flag)
      print_trace(env, changes_only ? 0 : 1, bmc_simulate_get_curr_sim_trace_index(env));
  } else if (r == SAT_RESULT_UNSAT) {
    // Nothing has been added to the trace. The function still returns 0, so only this message
    // tells the user about the deadlock.
    StreamMgr_print_output(TesselEnv_streams(env),
                           "The model deadlocks before requested length %d!\n", k);
  } else {
    Bmc_Utils_solver_failure(env, r, " Bmc_Simulate: Unexpected value in sat result");
  }
  return 0;
}

int Bmc_StepWiseSimulation(TesselEnv_ptr env, BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc, TraceMgr_ptr,
                           int steps, be_ptr constraints, bool time_shift, bool print_trace_flag,
                           bool changes_only, int mode, bool display_all) {
  // The loop below runs its body before its test, so at least one step must be wanted.
  if (steps <= 0) return -1;
  OptsHandler_ptr opts = TesselEnv_options(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Logger_ptr logger = TesselEnv_logger(env);
  const char* name = get_sat_solver(opts);
  SatIncSolver_ptr inc = Sat_CreateIncSolver(env, name);
  if (inc == nullptr) {
    StreamMgr_print_error(streams, "Incremental sat solver '%s' is not available.\n", name);
    return -1;
  }
  SatSolver_ptr solver = SAT_SOLVER(inc);
  SolverGuard owner{solver};
  if (mode == BMC_SIM_RANDOM)
    random_setup(solver);
  else if (mode != BMC_SIM_DETERMINISTIC && mode != BMC_SIM_INTERACTIVE)
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s: Invalid mode given",
                            "Bmc_StepWiseSimulation");
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  const Rbc_2CnfAlgorithm alg = cnf_algorithm(env);
  be_ptr c = time_shift ? BeEnc_shift_curr_to_next(be_enc, constraints) : constraints;
  // One transition with the invariant on both of its ends and the constraint, all still untimed.
  // The invariant is shifted to next for the state that is reached.
  be_ptr step_rel =
      Be_And(be, BeFsm_get_trans(be_fsm),
             Be_And(be, BeFsm_get_invar(be_fsm),
                    Be_And(be, BeEnc_shift_curr_to_next(be_enc, BeFsm_get_invar(be_fsm)), c)));
  // The relation goes in once, in the permanent group, and serves for every step: each one is
  // solved as time 0 to time 1, however long the trace has grown.
  Bmc_Utils_add_be_into_inc_solver_positively(inc, SatSolver_get_permanent_group(solver),
                                              at_time(be_enc, step_rel, 0), be_enc, alg);
  Trace_ptr sim = bmc_simulate_get_curr_sim_trace(env);
  long started = util_cpu_time();
  int step = 0;
  bool ok = true;
  do {
    ++step;
    if (opt_verbose_level_gt(opts, 1))
      Logger_log(logger, "Performing simulation step %d ...", step);
    // The group holds just the start state of this step. It has to go before the next step,
    // because two different states at time 0 would contradict each other.
    const SatSolverGroup g = SatIncSolver_create_group(inc);
    // The trace grew in the round before, so its last state is now the start of this one.
    Bmc_Utils_add_be_into_inc_solver_positively(
        inc, g, at_time(be_enc, state_of(sim, Trace_last_iter(sim), be_enc, bdd_enc), 0), be_enc,
        alg);
    const SatSolverResult r = SatSolver_solve_all_groups(solver);
    if (r == SAT_RESULT_SAT) {
      if (mode == BMC_SIM_INTERACTIVE) {
        Trace_ptr chosen = bmc_simulate_choose_state(env, solver, be_enc, bdd_enc,
                                                     Trace_get_symbols(sim), true, display_all);
        if (chosen == nullptr) {
          ok = false; // the input ended: no state chosen
        } else {
          // The chosen trace becomes part of the simulation, and the next round starts from the
          // state that it added.
          sim = Trace_concat(sim, &chosen);
        }
      } else {
        bmc_trace_utils_append_input_state(sim, be_enc, SatSolver_get_model(solver));
      }
    } else if (r == SAT_RESULT_UNSAT) {
      // Messages count steps from 0 and the return value counts from 1: a deadlock at the third
      // step prints iteration 2 and returns 3.
      StreamMgr_print_error(streams, "The model reached a deadlock state: iteration %d.\n",
                            step - 1);
      // Constraints that are plainly true cannot be the cause, so the hint is printed only for
      // real ones.
      if (!Be_IsTrue(be, constraints))
        StreamMgr_print_error(streams,
                              "This might be due to the constraints that are too strong.\n");
      ok = false;
    } else {
      StreamMgr_print_error(
          streams, "At iteration %d, the solver returned an unexpected value: %d\n", step - 1, r);
      ok = false;
    }
    // Reached after success and failure alike, so no start state is left in the solver.
    SatIncSolver_destroy_group(inc, g);
    if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "... done\n");
    if (opt_verbose_level_gt(opts, 0)) {
      const long now = util_cpu_time();
      Logger_log(logger, " -- simulation of step %d has finished in %2.1f seconds\n", step - 1,
                 static_cast<double>(now - started) / 1000.0);
      started = now;
    }
  } while (ok && step < steps);
  // After a failure the trace is not printed, but the steps that were added before it stay in it.
  if (print_trace_flag && ok)
    print_trace(env, changes_only ? 0 : 1, bmc_simulate_get_curr_sim_trace_index(env));
  return step;
}

// Answers for each constraint on its own whether some transition from the start state can meet it.
// The results keep the order of the constraints, and an empty list gives an empty result.
std::vector<bool> Bmc_simulate_check_feasible_constraints(TesselEnv_ptr env, BeFsm_ptr be_fsm,
                                                          const std::vector<be_ptr>& constraints,
                                                          be_ptr from_state) {
  const char* name = get_sat_solver(TesselEnv_options(env));
  SatIncSolver_ptr inc = Sat_CreateIncSolver(env, name);
  if (inc == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "Incremental sat solver '%s' is not available.\n", name);
  SatSolver_ptr solver = SAT_SOLVER(inc);
  SolverGuard owner{solver};
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  const Rbc_2CnfAlgorithm alg = cnf_algorithm(env);
  // Without a given state, the question is asked from the initial states.
  be_ptr start = from_state != nullptr ? from_state : BeFsm_get_init(be_fsm);
  // A transition is part of the base, so from a state with no successor every constraint comes out
  // as not feasible.
  be_ptr base = Be_And(be, start,
                       Be_And(be, BeFsm_get_invar(be_fsm),
                              Be_And(be, BeFsm_get_trans(be_fsm),
                                     BeEnc_shift_curr_to_next(be_enc, BeFsm_get_invar(be_fsm)))));
  Bmc_Utils_add_be_into_inc_solver_positively(inc, SatSolver_get_permanent_group(solver),
                                              at_time(be_enc, base, 0), be_enc, alg);
  std::vector<bool> res;
  for (be_ptr c : constraints) {
    // Each constraint gets a group of its own, removed after the solve, so they are not added up:
    // x and !x can both be feasible.
    const SatSolverGroup g = SatIncSolver_create_group(inc);
    Bmc_Utils_add_be_into_inc_solver_positively(inc, g, at_time(be_enc, c, 0), be_enc, alg);
    const SatSolverResult r = SatSolver_solve_all_groups(solver);
    // Only a clear yes or no can be stored as a Boolean, so any other result ends here.
    if (r != SAT_RESULT_SAT && r != SAT_RESULT_UNSAT)
      error_unreachable_code_at(kSimulatePath, __LINE__, "Bmc_simulate_check_feasible_constraints");
    res.push_back(r == SAT_RESULT_SAT);
    SatIncSolver_destroy_group(inc, g);
  }
  return res;
}
