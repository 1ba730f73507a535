// Checking a complete trace on the BDD machine.
#include "tessel/core/trace/exec/BDDCompleteTraceExecutor.h"

#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Replays a fully assigned trace by walking one state at a time through the machine: the first
// state is tested against the initial states, each later one against the forward image of its
// predecessor. The walk only counts accepted transitions; the verdict comes afterwards, from
// comparing that count with the trace's length and then testing the loop-backs. The BDDs fetched
// or computed on the way are owned by the run and freed there.
BDDCompleteTraceExecutor_ptr BDDCompleteTraceExecutor_create(BddFsm_ptr fsm, BddEnc_ptr enc) {
  return new BDDCompleteTraceExecutor(EnvObject_get_environment(ENV_OBJECT(enc)), fsm, enc);
}

void BDDCompleteTraceExecutor_destroy(BDDCompleteTraceExecutor_ptr self) {
  BaseTraceExecutor_destroy(self);
}

bool BDDCompleteTraceExecutor::execute(Trace_ptr trace, int* steps) {
  // A missing value would make a step stand for several states, and the entailment tests below
  // would then demand that all of them be reachable.
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false))
    ErrorMgr_internal_error(TesselEnv_errors(environment),
                            "%s:%d:%s: This executor does not support partial traces.",
                            "tessel/core/trace/exec/BDDCompleteTraceExecutor", __LINE__,
                            "bdd_complete_trace_executor_execute");
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  FILE* out = BaseTraceExecutor_get_output_stream(this);
  FILE* err = BaseTraceExecutor_get_error_stream(this);
  int count = 0;
  bool ok = false;

  TraceIter step = Trace_first_iter(trace);
  bdd_ptr s = TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_SF_SYMBOLS, enc);
  bdd_ptr init = BddFsm_get_init(fsm);
  bdd_ptr invar = BddFsm_get_state_constraints(fsm);
  bdd_and_accumulate(dd, &init, invar);
  bdd_free(dd, invar);
  // A step whose values contradict each other holds no state: an empty set
  // is contained in anything, but no execution goes through it.
  const bool initial = !bdd_is_false(dd, s) && bdd_entailed(dd, s, init);
  bdd_free(dd, init);
  if (!initial) {
    fprintf(err, "Error: starting state is not initial state.\n");
    // No length equals -1, so this case falls into the common failure report below, and the caller
    // sees -1 in steps.
    count = -1;
  } else {
    TraceIter next = TraceIter_get_next(step);
    if (TraceIter_is_end(next)) fprintf(err, "Warning: trace has no transitions.\n");
    for (int k = 1; !TraceIter_is_end(next); ++k, next = TraceIter_get_next(next)) {
      if (verbosity > 0) {
        fprintf(out, "-- executing step %d ... ", k);
        fflush(out);
      }
      bdd_ptr c = TraceUtils_fetch_as_bdd(trace, next, TRACE_ITER_I_SYMBOLS, enc);
      bdd_ptr comb = TraceUtils_fetch_as_bdd(trace, next, TRACE_ITER_COMBINATORIAL, enc);
      bdd_and_accumulate(dd, &c, comb);
      bdd_free(dd, comb);
      bdd_ptr image = BddFsm_get_sins_constrained_forward_image(fsm, s, c);
      bdd_free(dd, c);
      bdd_ptr s_next = TraceUtils_fetch_as_bdd(trace, next, TRACE_ITER_SF_SYMBOLS, enc);
      const bool accepted = !bdd_is_false(dd, s_next) && bdd_entailed(dd, s_next, image);
      bdd_free(dd, image);
      // The new state replaces the old one even when it was rejected, so the single free after the
      // loop covers whichever state is current.
      bdd_free(dd, s);
      s = s_next;
      if (!accepted) {
        if (verbosity > 0) fprintf(out, "failed!\n");
        break;
      }
      if (verbosity > 0) fprintf(out, "done\n");
      ++count;
    }
  }
  // With three transitions and the second rejected, count is 1 and differs from 3. When the counts
  // agree but a loop-back test fails, ok stays false and no message is printed here.
  if (count != Trace_get_length(trace)) {
    fprintf(out, "Trace execution failed!\n");
  } else if (complete_trace_executor_check_loopbacks(this, trace)) {
    fprintf(out, "Trace %d execution completed successfully.\n%d steps performed.\n",
            Trace_get_id(trace), count);
    ok = true;
  }
  bdd_free(dd, s);
  if (steps != nullptr) *steps = count;
  return ok;
}
