// Executors that check a fully assigned trace against the model: execute
// tells whether the trace is an execution and how many transitions it
// performed (-1 when the first state is not initial).
#pragma once

#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/exec/BaseTraceExecutor.h"

class CompleteTraceExecutor : public BaseTraceExecutor {
public:
  explicit CompleteTraceExecutor(TesselEnv_ptr env) : BaseTraceExecutor(env) {}
  virtual bool execute(Trace_ptr trace, int* steps);
};
typedef CompleteTraceExecutor* CompleteTraceExecutor_ptr;

#define COMPLETE_TRACE_EXECUTOR(x) (static_cast<CompleteTraceExecutor_ptr>(x))

CompleteTraceExecutor_ptr CompleteTraceExecutor_create(TesselEnv_ptr env);
void CompleteTraceExecutor_destroy(CompleteTraceExecutor_ptr self);
bool CompleteTraceExecutor_execute(CompleteTraceExecutor_ptr self, Trace_ptr trace, int* steps);

// Every step marked as a loopback passes the loopback test.
bool complete_trace_executor_check_loopbacks(CompleteTraceExecutor_ptr self, Trace_ptr trace);
// The stored define values of every step agree with the computed ones;
// mismatches are printed on the executor's error stream.
bool trace_executor_check_defines(BaseTraceExecutor_ptr self, Trace_ptr trace);
