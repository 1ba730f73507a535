// SMT simulation: picking states, step and look-ahead simulation, the
// interactive choice, feasible constraints and trace generation.
#include "caldra/core/quorix/simulate/QrxSimulate.h"

#include "caldra/core/quorix/exec/QrxMachine.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const char* const SIM_KEY = "env_qrx_simulate";

struct SimState {
  Trace_ptr trace = nullptr; // the current simulation trace, not owned
};

SimState* state_of(TesselEnv_ptr env) {
  return static_cast<SimState*>(TesselEnv_get_value(env, SIM_KEY));
}

ExprMgr_ptr exprs_of(QrxEnc_ptr enc) {
  return TesselEnv_exprs(enc->environment);
}

StreamMgr_ptr streams_of(QrxEnc_ptr enc) {
  return TesselEnv_streams(enc->environment);
}

bool verbose_above_0(TesselEnv_ptr env) {
  return opt_verbose_level_gt(TesselEnv_options(env), 0);
}

// The state and frozen values of a step (with its state-only defines when
// asked), as a conjunction of equalities.
node_ptr step_state(Trace_ptr trace, TraceIter step, bool defines) {
  return TraceUtils_fetch_as_sexp(trace, step,
                                  defines ? TRACE_ITER_SF_SYMBOLS : TRACE_ITER_SF_VARS);
}

// The compiled constraint without its parse wrapper, flattened with its
// defines expanded; null after a message when it does not compile.
node_ptr compile_constraint(TesselEnv_ptr env, SymbTable_ptr st, const char* text, bool simple) {
  node_ptr e = simple ? Compile_compile_simpwff_from_string(env, st, text)
                      : Compile_compile_nextwff_from_string(env, st, text);
  if (e == Nil) return Nil;
  if (node_get_type(e) == SIMPWFF || node_get_type(e) == NEXTWFF) e = car(e);
  return Compile_FlattenSexpExpandDefine(st, e, Nil);
}

// The constraint of a transition: a simple one is moved to the next state.
node_ptr transition_constraint(QrxEnc_ptr enc, node_ptr c, bool simple) {
  return simple ? qrx_simulate_shift_state_to_next(enc, c) : c;
}

// Formula steering is not built: any formula is refused.
bool refuse_formula(TesselEnv_ptr env, const char* formula) {
  if (formula == nullptr) return false;
  StreamMgr_print_error(TesselEnv_streams(env), "Simulation with a formula is not supported.\n");
  return true;
}

// The constraint of a simulation or generation (simple, or over current and
// next), null after the parse error or a refused formula.
node_ptr simulation_constraint(TesselEnv_ptr env, QrxEnc_ptr enc, const char* constraint,
                               bool simple, const char* formula) {
  node_ptr c = compile_constraint(env, enc->symb_table, constraint, simple);
  if (c == Nil) {
    StreamMgr_print_error(TesselEnv_streams(env), "Parsing error: expected a simple expression.\n");
    return Nil;
  }
  return refuse_formula(env, formula) ? Nil : c;
}

// The trace of the solver's model over the machine's symbols.
Trace_ptr model_trace(SexpFsm_ptr fsm, QrxEnc_ptr enc, TraceType type, const char* desc, int k) {
  return Qrx_create_trace_from_qrx_model(enc, SexpFsm_get_symbols_list(fsm), type, desc, k);
}

int register_as_current(TesselEnv_ptr env, Trace_ptr trace) {
  TraceMgr_ptr tm = TesselEnv_traces(env);
  const int index = TraceMgr_register_trace(tm, trace);
  TraceMgr_set_current_trace_number(tm, Trace_get_id(trace));
  qrx_simulate_set_curr_sim_trace(env, trace);
  return index + 1;
}

// Appends the new steps to the current simulation trace (consuming them).
void append_to_current(TesselEnv_ptr env, Trace_ptr steps) {
  Trace_ptr current = qrx_simulate_get_curr_sim_trace(env);
  Trace_concat(current, &steps);
}

// The user's choice of 0..last on the input stream: only an in-range number
// is taken; at the end of the input the choice is 0.
int read_choice(StreamMgr_ptr streams, int last) {
  FILE* in = StreamMgr_get_input_stream(streams);
  if (last < 1) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    StreamMgr_flush_streams(streams);
    for (int c; (c = std::getc(in)) != '\n' && c != EOF;) {
    }
    std::clearerr(in);
    return 0;
  }
  StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", last);
  char buf[8];
  while (true) {
    StreamMgr_flush_streams(streams);
    if (std::fgets(buf, sizeof buf, in) == nullptr) {
      std::clearerr(in);
      return 0;
    }
    char* end = nullptr;
    const long n = std::strtol(buf, &end, 10);
    if (end != buf && n >= 0 && n <= last) return static_cast<int>(n);
    StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", last);
  }
}

// Writes the assignments of a step; unless show_all, a value equal to the
// one last written for the variable is left out.
void print_assignments(QrxEnc_ptr enc, Trace_ptr trace, TraceIter step, TraceIteratorType mask,
                       bool show_all, hash_ptr last_written) {
  StreamMgr_ptr streams = streams_of(enc);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(enc->environment);
  TraceStepIter iter;
  node_ptr symbol, value;
  TRACE_STEP_FOREACH(trace, step, mask, iter, symbol, value) {
    if (!show_all && find_assoc(last_written, symbol) == value) continue;
    insert_assoc(last_written, symbol, value);
    StreamMgr_nprint_output(streams, printer, "   %N = %N\n", symbol, value);
  }
}

} // namespace

// ---- state -------------------------------------------------------------------

void qrx_simulate_init(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, SIM_KEY)) TesselEnv_set_value(env, SIM_KEY, new SimState());
}

void qrx_simulate_quit(TesselEnv_ptr env) {
  delete static_cast<SimState*>(TesselEnv_remove_value(env, SIM_KEY));
}

void qrx_simulate_set_curr_sim_trace(TesselEnv_ptr env, Trace_ptr trace) {
  qrx_simulate_init(env);
  state_of(env)->trace = trace;
}

Trace_ptr qrx_simulate_get_curr_sim_trace(TesselEnv_ptr env) {
  SimState* s = state_of(env);
  return s == nullptr ? nullptr : s->trace;
}

// ---- moving to the next state ------------------------------------------------

namespace {

enum class Shift { Leaf, Rebuild };

// How a node moves to the next state on its own: a state variable becomes
// next of it, constants and other symbols stay, operators are rebuilt.
Shift shift_node(QrxEnc_ptr enc, node_ptr e, node_ptr* result) {
  TesselEnv_ptr env = enc->environment;
  *result = e;
  if (e == Nil || node_is_leaf(e)) return Shift::Leaf;
  switch (node_get_type(e)) {
  case ATTIME:
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: invalid ATTIME node",
                            "caldra/core/quorix/simulate/QrxSimulate", __LINE__,
                            "qrx_simulate_shift_state_to_next");
  case NEXT:
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: invalid NEXT node",
                            "caldra/core/quorix/simulate/QrxSimulate", __LINE__,
                            "qrx_simulate_shift_state_to_next");
  case ATOM:
  case DOT:
  case BIT:
    if (SymbTable_is_symbol_state_var(enc->symb_table, e))
      *result = ExprMgr_next(exprs_of(enc), e, enc->symb_table);
    return Shift::Leaf;
  case ARRAY:
  case WORDARRAY:
  case UWCONST:
  case SWCONST:
    return Shift::Leaf;
  default:
    return Shift::Rebuild;
  }
}

} // namespace

node_ptr qrx_simulate_shift_state_to_next(QrxEnc_ptr enc, node_ptr e) {
  // Iterative, children before their parent: user expressions may be deep.
  ExprMgr_ptr em = exprs_of(enc);
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (done.count(n) != 0) continue;
    node_ptr r = Nil;
    if (shift_node(enc, n, &r) == Shift::Leaf) {
      done[n] = r;
    } else if (!expanded) {
      todo.push_back({n, true});
      todo.push_back({car(n), false});
      todo.push_back({cdr(n), false});
    } else {
      done[n] =
          ExprMgr_resolve(em, enc->symb_table, node_get_type(n), done.at(car(n)), done.at(cdr(n)));
    }
  }
  return done.at(e);
}

// ---- picking a state -----------------------------------------------------------

int qrx_pick_state_from_constr(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, int mode,
                               bool show_all) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = exprs_of(enc);
  qrx_simulate_set_curr_sim_trace(env, nullptr);
  QrxEnc_reset_assertions(enc);
  const QrxMachine m = QrxMachine_of(fsm, em);
  QrxEnc_assert_expr(
      enc, ExprMgr_attime(em, ExprMgr_and(em, m.init, ExprMgr_and(em, m.invar, constraint)), 0,
                          enc->symb_table));
  if (QrxEnc_solve(enc) == 0) return -1;
  Trace_ptr trace = mode == QRX_SIMULATE_MODE_INTERACTIVE
                        ? qrx_simulate_interactive_step(fsm, enc, false, show_all)
                        : model_trace(fsm, enc, TRACE_TYPE_SIMULATION, "QRX Simulation", 0);
  if (trace == nullptr) return -1;
  return register_as_current(env, trace);
}

int Quorix_simulate_pick_state(TesselEnv_ptr env, TraceMgr_ptr tm, const char* label,
                               const char* constraint, int mode, bool show_all, bool verbose) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (label != nullptr) {
    int number = -1;
    if (Simulate_get_new_trace_no_from_label(env, tm, label, &number) == Nil || number == -1)
      return 1;
    qrx_simulate_set_curr_sim_trace(env, TraceMgr_get_trace_at_index(tm, number - 1));
  } else {
    QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
    node_ptr c = compile_constraint(env, enc->symb_table, constraint, true);
    if (c == Nil) return 1;
    if (qrx_pick_state_from_constr(TesselEnv_sexp_fsm(env), enc, c, mode, show_all) == -1) {
      StreamMgr_print_error(streams, ExprMgr_is_true(TesselEnv_exprs(env), c)
                                         ? "No trace: initial state is inconsistent\n"
                                         : "No trace: constraint and initial state are "
                                           "inconsistent\n");
      return 1;
    }
  }
  if (verbose && TraceMgr_execute_plugin(tm, nullptr, -1, -1) == -1) return 1;
  return 0;
}

// ---- choosing among states -------------------------------------------------------

Trace_ptr qrx_simulate_interactive_step(SexpFsm_ptr fsm, QrxEnc_ptr enc, bool next, bool show_all) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = exprs_of(enc);
  StreamMgr_ptr streams = streams_of(enc);
  const int time = next ? 1 : 0;
  const int most = opt_shown_states_level(TesselEnv_options(env));
  std::vector<Trace_ptr> candidates;
  candidates.push_back(model_trace(fsm, enc, TRACE_TYPE_SIMULATION, "QRX Simulation", time));
  QrxEnc_push_backtrack_point(enc);
  while (static_cast<int>(candidates.size()) < most) {
    Trace_ptr last = candidates.back();
    TraceIter step = next ? Trace_last_iter(last) : Trace_first_iter(last);
    QrxEnc_assert_expr(enc, ExprMgr_attime(em, ExprMgr_not(em, step_state(last, step, false)), time,
                                           enc->symb_table));
    if (QrxEnc_solve(enc) == 0) break;
    candidates.push_back(model_trace(fsm, enc, TRACE_TYPE_SIMULATION, "QRX Simulation", time));
  }
  StreamMgr_print_output(streams, "\n***************  AVAILABLE STATES  *************\n");
  hash_ptr last_written = new_assoc();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Trace_ptr c = candidates[i];
    TraceIter step = next ? Trace_last_iter(c) : Trace_first_iter(c);
    StreamMgr_print_output(streams, "\n================= State =================\n");
    StreamMgr_print_output(streams, "%d) -------------------------\n", static_cast<int>(i));
    print_assignments(enc, c, step, TRACE_ITER_SF_VARS, show_all, last_written);
    StreamMgr_print_output(streams, "\n");
    if (next && NodeList_get_length(Trace_get_i_vars(c)) > 0) {
      StreamMgr_print_output(streams, "\nThis state is reachable through:\n");
      print_assignments(enc, c, step, TRACE_ITER_I_VARS, show_all, last_written);
    }
  }
  free_assoc(last_written);
  const int choice = read_choice(streams, static_cast<int>(candidates.size()) - 1);
  StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (static_cast<int>(i) != choice) Trace_destroy(candidates[i]);
  QrxEnc_pop_backtrack_point(enc);
  return candidates[static_cast<std::size_t>(choice)];
}

// ---- step and look-ahead simulation ---------------------------------------------------

void qrx_simulate(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, bool simple, Prop_ptr,
                  int steps, int mode, bool show_all) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = exprs_of(enc);
  SymbTable_ptr st = enc->symb_table;
  StreamMgr_ptr streams = streams_of(enc);
  Trace_ptr current = qrx_simulate_get_curr_sim_trace(env);
  node_ptr s = step_state(current, Trace_last_iter(current), false);
  const QrxMachine m = QrxMachine_of(fsm, em);
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(enc, ExprMgr_and(em, transition_constraint(enc, constraint, simple),
                                      QrxMachine_transition(m, em, st)));
  QrxEnc_push_backtrack_point(enc);
  QrxEnc_assert_expr(enc, s);
  for (int i = 1; i <= steps; ++i) {
    if (QrxEnc_solve(enc) == 0) {
      StreamMgr_print_error(streams, "Simulation is UNSAT (deadlock found at step %d)\n", i);
      return;
    }
    Trace_ptr step;
    if (mode == QRX_SIMULATE_MODE_INTERACTIVE) {
      step = qrx_simulate_interactive_step(fsm, enc, true, show_all);
    } else {
      if (verbose_above_0(env))
        Logger_log(TesselEnv_logger(env), "-- Simulated step %d of %d\n", i, steps);
      step = model_trace(fsm, enc, TRACE_TYPE_UNSPECIFIED, nullptr, 1);
    }
    append_to_current(env, step);
    QrxEnc_pop_backtrack_point(enc);
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, step_state(current, Trace_last_iter(current), false));
  }
  StreamMgr_print_error(streams, "Simulation is SAT (can be extended)\n");
}

namespace {

// Unrolls the guarded transition from the asserted start for up to k
// steps; the number of steps done, the solver left with the last
// satisfiable query.
int unroll(QrxEnc_ptr enc, node_ptr guarded, int k) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = exprs_of(enc);
  int done = 0;
  for (int n = 1; n <= k; ++n) {
    QrxEnc_assert_expr(enc, ExprMgr_attime(em, guarded, n - 1, enc->symb_table));
    if (QrxEnc_solve(enc) == 0) break;
    QrxEnc_push_backtrack_point(enc);
    if (verbose_above_0(env))
      StreamMgr_print_output(streams_of(enc), "-- Simulated step %d of %d\n", n, k);
    done = n;
  }
  return done;
}

// (TRANS and next(INVAR)) guarded by the constraint.
node_ptr guarded_transition(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, bool simple) {
  ExprMgr_ptr em = exprs_of(enc);
  const QrxMachine m = QrxMachine_of(fsm, em);
  node_ptr t = ExprMgr_and(em, m.trans, ExprMgr_next(em, m.invar, enc->symb_table));
  return ExprMgr_and(em, transition_constraint(enc, constraint, simple), t);
}

void report_end(QrxEnc_ptr enc, int done, int k) {
  if (done == k)
    StreamMgr_print_error(streams_of(enc), "Simulation is SAT (can be extended)\n");
  else
    StreamMgr_print_error(streams_of(enc), "Simulation is UNSAT (deadlock found at step %d)\n",
                          done);
}

} // namespace

void qrx_simulate_look_ahead(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, bool simple,
                             Prop_ptr, int steps) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = exprs_of(enc);
  Trace_ptr current = qrx_simulate_get_curr_sim_trace(env);
  node_ptr s = step_state(current, Trace_last_iter(current), false);
  const QrxMachine m = QrxMachine_of(fsm, em);
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(enc, ExprMgr_attime(em, ExprMgr_and(em, s, m.invar), 0, enc->symb_table));
  const int done = unroll(enc, guarded_transition(fsm, enc, constraint, simple), steps);
  if (done > 0) {
    QrxEnc_pop_backtrack_point(enc);
    QrxEnc_solve(enc);
    Trace_ptr t = model_trace(fsm, enc, TRACE_TYPE_UNSPECIFIED, nullptr, done);
    QrxEnc_reset_assertions(enc);
    append_to_current(env, t);
  }
  report_end(enc, done, steps);
}

int Quorix_simulate(TesselEnv_ptr env, TraceMgr_ptr tm, const char* formula, const char* constraint,
                    int mode, int steps, bool, bool look_ahead, bool simple, bool show_all,
                    bool verbose) {
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
  node_ptr c = simulation_constraint(env, enc, constraint, simple, formula);
  if (c == Nil) return 1;
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  if (look_ahead)
    qrx_simulate_look_ahead(fsm, enc, c, simple, nullptr, steps);
  else
    qrx_simulate(fsm, enc, c, simple, nullptr, steps, mode, show_all);
  if (verbose) TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return 0;
}

// ---- feasible constraints ------------------------------------------------------------

NodeList_ptr qrx_simulate_check_feasible_constraints(SexpFsm_ptr fsm, QrxEnc_ptr enc,
                                                     NodeList_ptr constraints, node_ptr start) {
  ExprMgr_ptr em = exprs_of(enc);
  SymbTable_ptr st = enc->symb_table;
  const QrxMachine m = QrxMachine_of(fsm, em);
  if (start == Nil) start = m.init;
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(
      enc, ExprMgr_attime(em, ExprMgr_and(em, start, QrxMachine_transition(m, em, st)), 0, st));
  NodeList_ptr result = NodeList_create();
  for (ListIter_ptr i = NodeList_get_first_iter(constraints); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, ExprMgr_attime(em, NodeList_get_elem_at(constraints, i), 0, st));
    NodeList_append(result, QrxEnc_solve(enc) != 0 ? ExprMgr_true(em) : ExprMgr_false(em));
    QrxEnc_pop_backtrack_point(enc);
  }
  return result;
}

int Quorix_simulate_check_feasable_constraints(TesselEnv_ptr env, NodeList_ptr constraints,
                                               FILE* out, bool table) {
  QrxEnc_ptr global = Qrx_get_qrx_encoding(env);
  // An encoder of the check's own over every non-Boolean layer of the
  // global one's Boolean encoding.
  QrxEnc_ptr enc = QrxEnc_create_ext(QrxEnc_get_bdd_enc(global), false, true, nullptr);
  std::vector<std::string> layers;
  for (const char* name : BaseEnc_get_committed_layer_names(BASE_ENC(global->bool_enc)))
    layers.emplace_back(name);
  for (const std::string& name : layers)
    if (!BoolEnc_is_bool_layer(name.c_str())) BaseEnc_commit_layer(BASE_ENC(enc), name.c_str());
  Trace_ptr current = qrx_simulate_get_curr_sim_trace(env);
  node_ptr start = current == nullptr ? Nil : step_state(current, Trace_last_iter(current), true);
  NodeList_ptr results =
      qrx_simulate_check_feasible_constraints(TesselEnv_sexp_fsm(env), enc, constraints, start);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  fprintf(out, "\n");
  if (table) fprintf(out, "#num\ttruth\tconstraint\n");
  ListIter_ptr c = NodeList_get_first_iter(constraints);
  int index = 0;
  for (ListIter_ptr r = NodeList_get_first_iter(results); !ListIter_is_end(r);
       r = ListIter_get_next(r), c = ListIter_get_next(c), ++index) {
    const int truth = ExprMgr_is_true(TesselEnv_exprs(env), NodeList_get_elem_at(results, r));
    if (table) {
      fprintf(out, "%d\t%d\t", index, truth);
      print_node(printer, out, NodeList_get_elem_at(constraints, c));
      fprintf(out, "\n");
    } else {
      fprintf(out, "%d", truth);
    }
  }
  fprintf(out, "\n");
  NodeList_destroy(results);
  QrxEnc_destroy(enc);
  return 0;
}

// ---- trace generation ------------------------------------------------------------------

int Quorix_generate_traces(TesselEnv_ptr env, TraceMgr_ptr tm, const char* formula,
                           const char* constraint, int traces, int steps, bool, bool simple,
                           bool verbose) {
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
  node_ptr c = simulation_constraint(env, enc, constraint, simple, formula);
  if (c == Nil) return 1;
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  const QrxMachine m = QrxMachine_of(fsm, em);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const bool loud = verbose_above_0(env);
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(enc, ExprMgr_attime(em, ExprMgr_and(em, m.init, m.invar), 0, enc->symb_table));
  const int done = unroll(enc, guarded_transition(fsm, enc, c, simple), steps);
  if (done > 0) {
    QrxEnc_pop_backtrack_point(enc);
    for (int i = 1; i <= traces; ++i) {
      if (QrxEnc_solve(enc) == 0) {
        if (loud)
          StreamMgr_print_output(streams, "-- Only found %d (of %d) traces!\n", i - 1, traces);
        break;
      }
      if (loud) StreamMgr_print_output(streams, "-- Generating trace %d (of %d)\n", i, traces);
      Trace_ptr t = Trace_create(enc->symb_table, nullptr, TRACE_TYPE_UNSPECIFIED,
                                 SexpFsm_get_symbols_list(fsm), false);
      t = Qrx_fill_trace_from_qrx_model_extended(enc, done, t, true);
      if (t == nullptr) break;
      TraceMgr_register_trace(tm, t);
      TraceMgr_set_current_trace_number(tm, Trace_get_id(t));
    }
    QrxEnc_reset_assertions(enc);
  }
  report_end(enc, done, steps);
  if (verbose) TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return 0;
}
