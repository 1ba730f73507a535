// Completing a partial trace on the BDD machine.
#include "tessel/core/trace/exec/BDDPartialTraceExecutor.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/trace/bdd/mcTrace.h"
#include "tessel/core/trace/exec/BDDCompleteTraceExecutor.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

// Completes a partial trace in two passes over the machine. The forward pass keeps, for each step,
// the set of states that agree with the trace so far; the backward pass starts from a state of the
// last set and picks one predecessor and one input per transition. The picked BDDs form a path
// that becomes a new trace, which is returned only if it covers the whole input trace and passes
// the loop-back test. The executors for complete and partial traces are also registered here.
BDDPartialTraceExecutor_ptr BDDPartialTraceExecutor_create(BddFsm_ptr fsm, BddEnc_ptr enc) {
  return new BDDPartialTraceExecutor(EnvObject_get_environment(ENV_OBJECT(enc)), fsm, enc);
}

void BDDPartialTraceExecutor_destroy(BDDPartialTraceExecutor_ptr self) {
  BaseTraceExecutor_destroy(self);
}

// Both executors keep the same fsm and enc pointers without owning them, so the two must outlive
// any execution started through the manager.
void TraceExec_register_bdd_executors(TesselEnv_ptr env, BddFsm_ptr fsm, BddEnc_ptr enc) {
  TraceMgr_ptr mgr = TesselEnv_traces(env);
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "BDD complete trace execution",
                                            BDDCompleteTraceExecutor_create(fsm, enc));
  TraceMgr_register_partial_trace_executor(mgr, "bdd", "BDD partial trace execution",
                                           BDDPartialTraceExecutor_create(fsm, enc));
}

namespace {

// The inputs and combinatorial values a step assigns on the transition
// entering it.
bdd_ptr transition_part(Trace_ptr trace, TraceIter step, BddEnc_ptr enc) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bdd_ptr c = TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_I_SYMBOLS, enc);
  bdd_ptr comb = TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_COMBINATORIAL, enc);
  bdd_and_accumulate(dd, &c, comb);
  bdd_free(dd, comb);
  // The caller owns the returned BDD and must free it.
  return c;
}

} // namespace

Trace_ptr BDDPartialTraceExecutor::execute(Trace_ptr trace, NodeList_ptr language, int* steps) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = TesselEnv_nodes(environment);
  FILE* out = BaseTraceExecutor_get_output_stream(this);
  FILE* err = BaseTraceExecutor_get_error_stream(this);
  int count = 0;
  Trace_ptr result = nullptr;

  TraceIter first = Trace_first_iter(trace);
  // Variables the first step leaves unassigned stay unconstrained, so this set can hold many
  // states, where a complete trace would leave at most one.
  bdd_ptr s = BddFsm_get_init(fsm);
  bdd_ptr invar = BddFsm_get_state_constraints(fsm);
  bdd_ptr part = TraceUtils_fetch_as_bdd(trace, first, TRACE_ITER_SF_SYMBOLS, enc);
  bdd_and_accumulate(dd, &s, invar);
  bdd_and_accumulate(dd, &s, part);
  bdd_free(dd, invar);
  bdd_free(dd, part);

  std::vector<bdd_ptr> layers;    // the states consistent with each step, owned
  std::vector<TraceIter> entered; // the step each later layer was reached at
  if (bdd_is_false(dd, s)) {
    fprintf(err, "Error: starting state is not initial state.\n");
    bdd_free(dd, s);
    count = -1;
  } else {
    layers.push_back(s);
    int k = 1;
    for (TraceIter next = TraceIter_get_next(first); !TraceIter_is_end(next);
         next = TraceIter_get_next(next), ++k) {
      if (verbosity > 0) {
        fprintf(out, "-- executing step %d ... ", k);
        fflush(out);
      }
      bdd_ptr c = transition_part(trace, next, enc);
      bdd_ptr state = TraceUtils_fetch_as_bdd(trace, next, TRACE_ITER_SF_SYMBOLS, enc);
      // The values belong to the state being entered, so they are moved to next-state variables
      // before joining the transition constraint; on current-state variables they would restrict
      // the source states instead.
      bdd_ptr next_state = BddEnc_state_var_to_next_state_var(enc, state);
      bdd_free(dd, state);
      bdd_and_accumulate(dd, &c, next_state);
      bdd_free(dd, next_state);
      bdd_ptr image = BddFsm_get_sins_constrained_forward_image(fsm, layers.back(), c);
      bdd_free(dd, c);
      // No state of the previous layer can follow the trace here. The earlier layers are kept, and
      // the short count makes the run fail at the end.
      if (bdd_is_false(dd, image)) {
        bdd_free(dd, image);
        if (verbosity > 0) fprintf(out, "failed!\n");
        break;
      }
      if (verbosity > 0) fprintf(out, "done\n");
      // From here on layers[i] was entered through entered[i - 1], so layers always has one
      // element more than entered; the backward pass relies on this offset.
      layers.push_back(image);
      entered.push_back(next);
      ++count;
    }
  }

  // This also runs when the forward pass stopped early; the trace built from the reached prefix is
  // then destroyed below.
  if (!layers.empty()) {
    // One execution, picked backwards through the layers. The predecessor
    // and the input keep the inputs and combinatorial values the trace
    // gives to the transition.
    if (Trace_get_length(trace) == 0) fprintf(err, "Warning: trace has no transitions.\n");
    // The path stores bare pointers, so the picked states and inputs are held here until the trace
    // has been built from them.
    std::vector<bdd_ptr> held;
    // Over the machine's own state variables: those of layers committed
    // later are fixed, so that the random pick draws the same choices.
    bdd_ptr last = BddFsm_fix_foreign_states(fsm, layers.back());
    bdd_ptr state = BddEnc_pick_one_state_rand(enc, last);
    bdd_free(dd, last);
    held.push_back(state);
    node_ptr path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(state), Nil);
    // With three layers, i = 2 uses entered[1] and layers[1], then i = 1 uses entered[0] and
    // layers[0], giving the path s0, i1, s1, i2, s2.
    for (std::size_t i = layers.size() - 1; i > 0; --i) {
      bdd_ptr c = transition_part(trace, entered[i - 1], enc);
      bdd_ptr pre = BddFsm_get_constrained_backward_image(fsm, state, c);
      // The backward image can include states that no start state leads to under this trace.
      // Cutting it with the layer leaves only predecessors from which the walk can be continued
      // back to the first step.
      bdd_and_accumulate(dd, &pre, layers[i - 1]);
      bdd_ptr pred = BddEnc_pick_one_state(enc, pre);
      bdd_free(dd, pre);
      bdd_ptr inputs = BddFsm_states_to_states_get_inputs(fsm, pred, state);
      bdd_ptr given = TraceUtils_fetch_as_bdd(trace, entered[i - 1], TRACE_ITER_I_VARS, enc);
      bdd_and_accumulate(dd, &inputs, given);
      bdd_free(dd, given);
      bdd_free(dd, c);
      bdd_ptr input = BddEnc_pick_one_input(enc, inputs);
      bdd_free(dd, inputs);
      held.push_back(pred);
      held.push_back(input);
      // Consing puts the newest cell in front, so the input goes in before its source state to get
      // the order state, input, state that the trace builder reads.
      path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(input), path);
      path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(pred), path);
      state = pred;
    }
    result = Mc_create_trace_from_bdd_state_input_list(enc, language, "BDD Execution",
                                                       TRACE_TYPE_EXECUTION, path);
    free_list(nodes, path);
    for (bdd_ptr b : held)
      bdd_free(dd, b);
    for (bdd_ptr b : layers)
      bdd_free(dd, b);
  }

  // The loop-back test comes last because it compares the two traces, and it is reached only when
  // the transitions were all passed.
  if (result != nullptr && count == Trace_get_length(trace) &&
      partial_trace_executor_check_loopbacks(this, trace, result)) {
    fprintf(out, "-- Trace was successfully completed.\n");
  } else {
    if (result != nullptr) Trace_destroy(result);
    result = nullptr;
    fprintf(out, "-- Trace could not be completed.\n");
  }
  // The count is -1 without a possible start state, otherwise the number of transitions passed
  // forwards, even when the loop-back test then rejects the result.
  if (steps != nullptr) *steps = count;
  return result;
}
