// What a monitor's belief states tell beside the verdict: stored traces
// replayed through the monitor, the possible values of the non-observable
// variables, and whether a constraint is still possible.
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFsm_private.h"
#include "wardex-lite/core/rvsynth/rvHooks.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

DDMgr_ptr dd_of(RV_fsm_monitor_ptr self) {
  return BddEnc_get_dd_manager(self->bdd_enc);
}

bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(TesselEnv_options(env), 0);
}

void log_state(RV_fsm_monitor_ptr self, int n, Trace_ptr trace, TraceIter step) {
  TesselEnv_ptr env = self->environment;
  Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "-- verifying state %d (%N)\n", n,
              RV_trace_observation_expr(env, trace, step));
}

// The conjunction of the step's assignments in the mask (TRUE for none or
// no step). A value that is a set (a choice the model leaves open, {a, b}
// or a range) is no equality: it is left out, the variables it depends on
// carry the step.
node_ptr step_expr(TesselEnv_ptr env, Trace_ptr trace, TraceIter step, TraceIteratorType mask) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr s = ExprMgr_true(em);
  if (TraceIter_is_end(step)) return s;
  SymbTable_ptr st = Trace_get_symb_table(trace);
  TraceStepIter it;
  node_ptr sym = Nil, val = Nil;
  TRACE_STEP_FOREACH(trace, step, mask, it, sym, val) {
    if (val != Nil && (node_get_type(val) == UNION || node_get_type(val) == TWODOTS)) continue;
    s = ExprMgr_and(em, ExprMgr_equal(em, sym, val, st), s);
  }
  return s;
}

} // namespace

bdd_ptr RV_trace_observation_bdd(BddEnc_ptr enc, Trace_ptr trace, TraceIter step) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bdd_ptr observation = TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_SF_SYMBOLS, enc);
  TraceIter next = TraceIter_get_next(step);
  if (TraceIter_is_end(next)) return observation;
  bdd_ptr inputs = TraceUtils_fetch_as_bdd(trace, next, TRACE_ITER_I_SYMBOLS, enc);
  bdd_and_accumulate(dd, &observation, inputs);
  bdd_free(dd, inputs);
  return observation;
}

node_ptr RV_trace_state_expr(TesselEnv_ptr env, Trace_ptr trace, TraceIter step) {
  return step_expr(env, trace, step, TRACE_ITER_SF_SYMBOLS);
}

node_ptr RV_trace_inputs_expr(TesselEnv_ptr env, Trace_ptr trace, TraceIter step) {
  return step_expr(env, trace, TraceIter_get_next(step), TRACE_ITER_I_SYMBOLS);
}

node_ptr RV_trace_observation_expr(TesselEnv_ptr env, Trace_ptr trace, TraceIter step) {
  return ExprMgr_and(TesselEnv_exprs(env), RV_trace_state_expr(env, trace, step),
                     RV_trace_inputs_expr(env, trace, step));
}

void RV_print_verdict_line(TesselEnv_ptr env, FILE* file, unsigned step, RV_Verdict verdict) {
  const char* word = RV_verdict_word(verdict);
  if (file == nullptr) {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    if (step != 0) StreamMgr_print_output(streams, "%u, ", step);
    StreamMgr_print_output(streams, "%s\n", word);
    return;
  }
  if (step != 0) std::fprintf(file, "%u, ", step);
  std::fprintf(file, "%s\n", word);
}

int RV_fsm_monitor::verify_trace(const RV_Replay& replay) {
  TesselEnv_ptr env = environment;
  RV_fsm_monitor_ptr self = this;
  const int from = replay.from;
  const int to = replay.to;
  FILE* out = replay.out;
  Trace_ptr trace = TraceMgr_get_trace_at_index(replay.traces, replay.trace_number - 1);
  if (Trace_get_length(trace) + 1 < from) {
    StreamMgr_print_error(TesselEnv_streams(env), "Error: invalid initial state of trace!\n");
    return 0;
  }
  TraceIter step =
      from == 0 ? Trace_first_iter(trace) : Trace_ith_iter(trace, static_cast<unsigned>(from));
  if (TraceIter_is_end(step)) {
    StreamMgr_print_error(TesselEnv_streams(env), "Error: invalid initial state of trace!\n");
    return 0;
  }
  // The replay starts from the initial states and steps the monitor as
  // every front end does, each state read as an observation with the
  // inputs of the transition that leaves it. A slice is replayed from the
  // trace's first state, so that the verdict of a state is the one the
  // whole run gives it; the states before the slice print no line. States
  // are numbered from 1, as the trace shows them.
  const int first = from == 0 ? 1 : from;
  if (self->reset(true).status != RV_StepStatus::Ok) return 1;
  step = Trace_first_iter(trace);
  for (int n = 1;; ++n) {
    if (n > 1 && replay.always_reset && self->reset(false).status != RV_StepStatus::Ok) return 1;
    if (verbose(env) && n >= first) log_state(self, n, trace, step);
    RV_Observation observation;
    observation.trace = trace;
    observation.step = step;
    const RV_Step result = self->heartbeat(observation);
    if (result.status != RV_StepStatus::Ok) return 1;
    if (n >= first) RV_print_verdict_line(env, out, static_cast<unsigned>(n), result.verdict);
    step = TraceIter_get_next(step);
    if (TraceIter_is_end(step) || (to > 0 && n >= to)) break;
  }
  return 0;
}

NodeList_ptr RV_get_unobservable_belief_states(RV_fsm_monitor_ptr self) {
  NodeList_ptr result = NodeList_create();
  if (self->belief_pos == nullptr) RV_init_belief_states(self);
  DDMgr_ptr dd = dd_of(self);
  const int bound = opt_shown_states_level(TesselEnv_options(self->environment));
  if (bound == 0 || bdd_is_false(dd, self->belief_pos)) return result;

  NodeList_ptr hidden = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(self->model_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(self->model_vars, it);
    if (!NodeList_belongs_to(self->observables, var)) NodeList_append(hidden, var);
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  bdd_ptr rest = bdd_dup(self->belief_pos);
  for (int count = 0; count < bound && bdd_isnot_false(dd, rest); ++count) {
    bdd_ptr state = BddEnc_pick_one_state(self->bdd_enc, rest);
    bdd_ptr assignment = nullptr;
    node_ptr chain = BddEnc_assign_symbols(self->bdd_enc, state, hidden, true, &assignment);
    // The chain's cells are the caller's; the equalities are shared nodes.
    node_ptr expr = Nil;
    for (node_ptr l = chain; l != Nil; l = cdr(l))
      expr = expr == Nil ? car(l) : NodeMgr_find_node(nodes, AND, expr, car(l));
    free_list(nodes, chain);
    NodeList_append(result, expr == Nil ? NodeMgr_find_node(nodes, TRUEEXP, Nil, Nil) : expr);
    bdd_ptr others = bdd_not(dd, assignment);
    bdd_and_accumulate(dd, &rest, others);
    for (bdd_ptr b : {others, assignment, state})
      bdd_free(dd, b);
  }
  bdd_free(dd, rest);
  NodeList_destroy(hidden);
  return result;
}

bool RV_is_constraint_consistent_with_belief_states(RV_fsm_monitor_ptr self, node_ptr constraint) {
  if (self->belief_pos == nullptr) RV_init_belief_states(self);
  DDMgr_ptr dd = dd_of(self);
  bdd_ptr c = BddEnc_expr_to_bdd(self->bdd_enc, constraint, Nil);
  bdd_ptr meet = bdd_and(dd, c, self->belief_pos);
  const bool consistent = bdd_isnot_false(dd, meet);
  bdd_free(dd, meet);
  bdd_free(dd, c);
  return consistent;
}

bool RV_fsm_monitor::estimate(std::vector<std::string>* states) {
  TesselEnv_ptr env = environment;
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  const bool booleanized = RV_hooks().check_booleanizer(env) == 0;
  NodeList_ptr assignments = RV_get_unobservable_belief_states(this);
  for (ListIter_ptr it = NodeList_get_first_iter(assignments); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr expr = NodeList_get_elem_at(assignments, it);
    if (booleanized) {
      char* text = sprint_node(printer, expr);
      expr = RV_hooks().debooleanize_heartbeat(env, text);
      std::free(text);
    }
    char* text = sprint_node(printer, expr);
    states->push_back(text);
    std::free(text);
  }
  NodeList_destroy(assignments);
  return true;
}

bool RV_fsm_monitor::constraint_possible(node_ptr constraint) {
  return RV_is_constraint_consistent_with_belief_states(this, constraint);
}
