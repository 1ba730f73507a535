// Re-running stored traces on the model with an executor:
//
//   if (Trace_execute_trace(env, trace, exec) == 0) ... // it is an execution
//   Trace_execute_partial_trace(env, partial, pexec, language); // completes
//                                                       // and registers it
//
// Both return 0 on success and 1 on failure; messages go to the executor's
// streams and the environment's error stream.
#pragma once

#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"

// Refuses a trace that does not assign every variable of the model's scalar
// machine ("Error: cannot execute incomplete trace.").
int Trace_execute_trace(TesselEnv_ptr env, Trace_ptr trace, CompleteTraceExecutor_ptr executor);
// A completed trace is registered with the trace manager and its number
// printed.
int Trace_execute_partial_trace(TesselEnv_ptr env, Trace_ptr trace,
                                PartialTraceExecutor_ptr executor, NodeList_ptr language);
