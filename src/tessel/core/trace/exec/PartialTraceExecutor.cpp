// The abstract partial executor and its checks.
#include "tessel/core/trace/exec/PartialTraceExecutor.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

// Gives the abstract completion entry, which stops with an error unless a subclass overrides it,
// and two checks on traces. One walks a partial trace and its completion side by side, taking the
// loopback marks from the first and testing them on the second. The other looks for an unassigned
// variable in a single step.
Trace_ptr PartialTraceExecutor::execute(Trace_ptr, NodeList_ptr, int*) {
  error_unreachable_code_at(__FILE__, __LINE__, "partial_trace_executor_execute");
}

Trace_ptr PartialTraceExecutor_execute(PartialTraceExecutor_ptr self, Trace_ptr trace,
                                       NodeList_ptr language, int* steps) {
  return self->execute(trace, language, steps);
}

bool partial_trace_executor_check_loopbacks(PartialTraceExecutor_ptr self, Trace_ptr partial,
                                            Trace_ptr completed) {
  TesselEnv_ptr env = self->environment;
  if (opt_verbose_level_ge(TesselEnv_options(env), 4))
    Logger_log(TesselEnv_logger(env), "now checking loopbacks...\n");
  int k = 1;
  TraceIter done = Trace_first_iter(completed);
  TRACE_FOREACH(partial, step) {
    // A completion with fewer steps fails only where a marked step has no counterpart: with a mark
    // on step 4 and three completed steps, done is at its end and step 4 is reported.
    if (trace_step_is_loopback(partial, step) &&
        (TraceIter_is_end(done) || !trace_step_test_loopback(completed, done))) {
      fprintf(BaseTraceExecutor_get_error_stream(self),
              "*** Error ***\nInconsistent loopback information found at step %d.\n", k);
      return false;
    }
    if (!TraceIter_is_end(done)) done = TraceIter_get_next(done);
    ++k;
  }
  return true;
}

bool partial_trace_executor_is_complete_state(PartialTraceExecutor_ptr, Trace_ptr trace,
                                              TraceIter step) {
  TraceSymbolsIter it;
  node_ptr sym;
  TRACE_SYMBOLS_FOREACH(trace, TRACE_ITER_SF_VARS, it, sym) {
    // One unassigned variable settles the answer; with no frozen or state variables the step
    // counts as complete.
    if (!Trace_symbol_is_assigned(trace, step, sym)) return false;
  }
  return true;
}
