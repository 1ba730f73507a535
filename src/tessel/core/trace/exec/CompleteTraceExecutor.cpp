// The abstract complete executor and the checks shared by executors.
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

// Gives the abstract execution entry and two checks that walk a trace step by step with a count
// from 1. The base execute stops with an error, so a concrete executor has to override it, and
// CompleteTraceExecutor_execute reaches the override by a virtual call. The loopback check ends at
// the first bad step, whereas the define check goes on to the last step so that one run prints the
// mismatches of them all.
bool CompleteTraceExecutor::execute(Trace_ptr, int*) {
  error_unreachable_code_at(__FILE__, __LINE__, "complete_trace_executor_execute");
}

CompleteTraceExecutor_ptr CompleteTraceExecutor_create(TesselEnv_ptr env) {
  return new CompleteTraceExecutor(env);
}

void CompleteTraceExecutor_destroy(CompleteTraceExecutor_ptr self) {
  BaseTraceExecutor_destroy(self);
}

// Trace_execute_trace passes null for steps, so an override has to accept that.
bool CompleteTraceExecutor_execute(CompleteTraceExecutor_ptr self, Trace_ptr trace, int* steps) {
  return self->execute(trace, steps);
}

bool complete_trace_executor_check_loopbacks(CompleteTraceExecutor_ptr self, Trace_ptr trace) {
  TesselEnv_ptr env = self->environment;
  if (opt_verbose_level_ge(TesselEnv_options(env), 4))
    Logger_log(TesselEnv_logger(env), "now checking loopbacks...\n");
  int k = 1;
  TRACE_FOREACH(trace, step) {
    // Unmarked steps are not tested, so a trace without loopback marks passes. If the mark on the
    // third step fails, the message shows 3 and later steps are not looked at.
    if (trace_step_is_loopback(trace, step) && !trace_step_test_loopback(trace, step)) {
      fprintf(BaseTraceExecutor_get_error_stream(self),
              "*** Error ***\nInconsistent loopback information found at step %d.\n", k);
      return false;
    }
    ++k;
  }
  return true;
}

bool trace_executor_check_defines(BaseTraceExecutor_ptr self, Trace_ptr trace) {
  TesselEnv_ptr env = self->environment;
  if (opt_verbose_level_ge(TesselEnv_options(env), 4))
    Logger_log(TesselEnv_logger(env), "checking defines...\n");
  FILE* err = BaseTraceExecutor_get_error_stream(self);
  bool ok = true;
  int k = 1;
  TRACE_FOREACH(trace, step) {
    // A new list for each step keeps the failures of one step from being printed again under the
    // next.
    NodeList_ptr fails = NodeList_create();
    if (!trace_step_check_defines(trace, step, fails)) {
      ok = false;
      fprintf(err,
              "*** Warning ***\nInconsistencies detected while analyzing the trace (step %d)\n\n",
              k);
      for (ListIter_ptr i = NodeList_get_first_iter(fails); !ListIter_is_end(i);
           i = ListIter_get_next(i))
        fprintf(err, "%s\n",
                ErrorMgr_failure_get_msg(TesselEnv_errors(env), NodeList_get_elem_at(fails, i)));
    }
    NodeList_destroy(fails);
    ++k;
  }
  return ok;
}
