// The trace executors of infinite traces of the untimed model: a complete
// one that answers whether a lasso trace is a run of the model, and a
// partial one that completes a lasso trace into a run. Registered by the
// untiming translator as "smt" and "smt_r" in the untimed environment.
// Until the loop check is in place an execution reports "infinite trace
// execution is not available yet" and answers that the trace is not
// executable: never a verdict on the trace.
//
//   TraceMgr_register_complete_trace_executor(tm, "smt", "...",
//       CompleteInfiniteTraceExecutor_create(fsm, enc));
#pragma once

#include "caldra/core/quorix/exec/SMTTraceExecutors.h"

class CompleteInfiniteTraceExecutor : public SMTCompleteTraceExecutor {
public:
  CompleteInfiniteTraceExecutor(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc)
      : SMTCompleteTraceExecutor(env, fsm, enc) {}
  void finalize(void* arg) override;
  bool execute(Trace_ptr trace, int* steps) override;
};
typedef CompleteInfiniteTraceExecutor* CompleteInfiniteTraceExecutor_ptr;

class PartialInfiniteTraceExecutor : public SMTPartialTraceExecutor {
public:
  PartialInfiniteTraceExecutor(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc, bool restart)
      : SMTPartialTraceExecutor(env, fsm, enc, restart) {}
  void finalize(void* arg) override;
  Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* steps) override;
};
typedef PartialInfiniteTraceExecutor* PartialInfiniteTraceExecutor_ptr;

CompleteInfiniteTraceExecutor_ptr CompleteInfiniteTraceExecutor_create(SexpFsm_ptr sexp_fsm,
                                                                       QrxEnc_ptr qrx_enc);
void complete_infinite_trace_executor_init(CompleteInfiniteTraceExecutor_ptr self,
                                           SexpFsm_ptr sexp_fsm, QrxEnc_ptr qrx_enc);
void complete_infinite_trace_executor_deinit(CompleteInfiniteTraceExecutor_ptr self);
void CompleteInfiniteTraceExecutor_destroy(CompleteInfiniteTraceExecutor_ptr self);

PartialInfiniteTraceExecutor_ptr
PartialInfiniteTraceExecutor_create(SexpFsm_ptr sexp_fsm, QrxEnc_ptr qrx_enc, bool restart);
void partial_infinite_trace_executor_init(PartialInfiniteTraceExecutor_ptr self,
                                          SexpFsm_ptr sexp_fsm, QrxEnc_ptr qrx_enc, bool restart);
void partial_infinite_trace_executor_deinit(PartialInfiniteTraceExecutor_ptr self);
void PartialInfiniteTraceExecutor_destroy(PartialInfiniteTraceExecutor_ptr self);
