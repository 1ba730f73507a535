// The trace executors of timed traces of the timed model: each discretises
// the timed trace into an infinite trace of the untimed model (through the
// untiming translator) and hands it to an executor of the untimed
// environment: the complete one to "smt", the partial one to "smt", or to
// "smt_r" when it restarts. A completion comes back as a timed trace.
//
//   TraceMgr_register_complete_trace_executor(tm, "timed", "Timed SMT complete trace execution",
//       TimedCompleteTraceExecutor_create(translator));
//   TraceMgr_register_partial_trace_executor(tm, "timed_r", "Timed SMT partial trace execution
//   (restart)",
//       TimedPartialTraceExecutor_create(translator, 1));
//
// The untimed executor runs with this executor's verbosity and streams and
// gets its own back afterwards. A trace that is not timed is refused with
// "This executor needs a timed trace." on the error stream; so is every
// trace when the translator has no untimed model.
#pragma once

#include "caldra/core/time/untime/TranslateUntime.h"

#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"

class TimedCompleteTraceExecutor : public CompleteTraceExecutor {
public:
  TimedCompleteTraceExecutor(TesselEnv_ptr env, TranslateUntime_ptr translator)
      : CompleteTraceExecutor(env), translator(translator) {}
  void finalize(void* arg) override;
  bool execute(Trace_ptr trace, int* steps) override;

  TranslateUntime_ptr translator; // not owned
};
typedef TimedCompleteTraceExecutor* TimedCompleteTraceExecutor_ptr;

class TimedPartialTraceExecutor : public PartialTraceExecutor {
public:
  TimedPartialTraceExecutor(TesselEnv_ptr env, TranslateUntime_ptr translator, int restart)
      : PartialTraceExecutor(env), translator(translator), restart(restart) {}
  void finalize(void* arg) override;
  // The completion as a timed trace of the timed model (the caller owns
  // it), or null.
  Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* steps) override;

  TranslateUntime_ptr translator; // not owned
  int restart;                    // 1: through "smt_r"
};
typedef TimedPartialTraceExecutor* TimedPartialTraceExecutor_ptr;

TimedCompleteTraceExecutor_ptr TimedCompleteTraceExecutor_create(TranslateUntime_ptr translator);
void timed_complete_trace_executor_init(TimedCompleteTraceExecutor_ptr self,
                                        TranslateUntime_ptr translator);
void timed_complete_trace_executor_deinit(TimedCompleteTraceExecutor_ptr self);
void TimedCompleteTraceExecutor_destroy(TimedCompleteTraceExecutor_ptr self);

TimedPartialTraceExecutor_ptr TimedPartialTraceExecutor_create(TranslateUntime_ptr translator,
                                                               int restart);
void timed_partial_trace_executor_init(TimedPartialTraceExecutor_ptr self,
                                       TranslateUntime_ptr translator, int restart);
void timed_partial_trace_executor_deinit(TimedPartialTraceExecutor_ptr self);
void TimedPartialTraceExecutor_destroy(TimedPartialTraceExecutor_ptr self);
