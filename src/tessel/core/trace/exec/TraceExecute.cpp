// Re-running stored traces on the model with an executor.
#include "tessel/core/trace/exec/TraceExecute.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Runs an executor over a trace and turns its answer into 0 or 1, after logging the trace length
// when the verbose level is above 0. The complete path first checks the trace against the
// variables of the environment's scalar machine. The partial path has no such check and registers
// the completion it gets back.
void log_length(TesselEnv_ptr env, Trace_ptr trace) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Executing trace of length %d\n", Trace_get_length(trace));
}

} // namespace

int Trace_execute_trace(TesselEnv_ptr env, Trace_ptr trace, CompleteTraceExecutor_ptr executor) {
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  // Without a scalar machine there is no variable list to compare with, so that case gets the same
  // refusal.
  if (fsm == nullptr || !Trace_is_complete(trace, SexpFsm_get_vars_list(fsm), true)) {
    StreamMgr_print_error(TesselEnv_streams(env), "Error: cannot execute incomplete trace.\n");
    return 1;
  }
  log_length(env, trace);
  return CompleteTraceExecutor_execute(executor, trace, nullptr) ? 0 : 1;
}

int Trace_execute_partial_trace(TesselEnv_ptr env, Trace_ptr trace,
                                PartialTraceExecutor_ptr executor, NodeList_ptr language) {
  log_length(env, trace);
  Trace_ptr completed = PartialTraceExecutor_execute(executor, trace, language, nullptr);
  if (completed == nullptr) return 1;
  // The index counts from 0 but is printed from 1, so index 0 is shown as 1.
  const int index = TraceMgr_register_trace(TesselEnv_traces(env), completed);
  StreamMgr_print_output(TesselEnv_streams(env), "-- New complete trace is stored at %d index.\n",
                         index + 1);
  return 0;
}
