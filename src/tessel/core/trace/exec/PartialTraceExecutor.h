// Executors that complete a trace assigning only some variables into an
// execution of the model over the given language, or report that none
// exists (null). The completion is not registered.
#pragma once

#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/exec/BaseTraceExecutor.h"

class PartialTraceExecutor : public BaseTraceExecutor {
public:
  explicit PartialTraceExecutor(TesselEnv_ptr env) : BaseTraceExecutor(env) {}
  virtual Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* steps);
};
typedef PartialTraceExecutor* PartialTraceExecutor_ptr;

#define PARTIAL_TRACE_EXECUTOR(x) (static_cast<PartialTraceExecutor_ptr>(x))

Trace_ptr PartialTraceExecutor_execute(PartialTraceExecutor_ptr self, Trace_ptr trace,
                                       NodeList_ptr language, int* steps);

// Every loopback of the partial trace passes the loopback test at the same
// step of the completed one.
bool partial_trace_executor_check_loopbacks(PartialTraceExecutor_ptr self, Trace_ptr partial,
                                            Trace_ptr completed);
// The step assigns every frozen and state variable of the trace's language.
bool partial_trace_executor_is_complete_state(PartialTraceExecutor_ptr self, Trace_ptr trace,
                                              TraceIter step);
