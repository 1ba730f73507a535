// Trace executors over the SMT encoding, for models the BDD executors
// cannot hold (integers, reals, functions): the complete executor checks a
// fully assigned trace step by step against the scalar machine; the partial
// executor completes a trace that assigns only some symbols from one
// solver model, either over the whole unrolling or, with restarts, cutting
// the unrolling back at every step that fixes the whole state.
//
//   SMTCompleteTraceExecutor_ptr c = SMTCompleteTraceExecutor_create(fsm, enc);
//   TraceMgr_register_complete_trace_executor(tm, "smt", "...", BASE_TRACE_EXECUTOR(c));
//
// Both reset the encoding's assertions at the start of every execution and
// leave theirs in it at the end; the machine and the encoding stay their
// owners'.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

class SMTCompleteTraceExecutor : public CompleteTraceExecutor {
public:
  SMTCompleteTraceExecutor(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc)
      : CompleteTraceExecutor(env), fsm(fsm), enc(enc) {}
  void finalize(void* arg) override;
  // A trace that leaves a variable unassigned is refused with "This
  // executor does not support partial traces." on the error stream.
  bool execute(Trace_ptr trace, int* steps) override;

  SexpFsm_ptr fsm; // not owned
  QrxEnc_ptr enc;  // not owned
};
typedef SMTCompleteTraceExecutor* SMTCompleteTraceExecutor_ptr;

class SMTPartialTraceExecutor : public PartialTraceExecutor {
public:
  SMTPartialTraceExecutor(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc, bool restart)
      : PartialTraceExecutor(env), fsm(fsm), enc(enc), restart(restart) {}
  void finalize(void* arg) override;
  Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* steps) override;

  SexpFsm_ptr fsm; // not owned
  QrxEnc_ptr enc;  // not owned
  bool restart;
};
typedef SMTPartialTraceExecutor* SMTPartialTraceExecutor_ptr;

SMTCompleteTraceExecutor_ptr SMTCompleteTraceExecutor_create(SexpFsm_ptr fsm, QrxEnc_ptr enc);
void SMTCompleteTraceExecutor_destroy(SMTCompleteTraceExecutor_ptr self);
void smt_complete_trace_executor_init(SMTCompleteTraceExecutor_ptr self, SexpFsm_ptr fsm,
                                      QrxEnc_ptr enc);
void smt_complete_trace_executor_deinit(SMTCompleteTraceExecutor_ptr self);

SMTPartialTraceExecutor_ptr SMTPartialTraceExecutor_create(SexpFsm_ptr fsm, QrxEnc_ptr enc,
                                                           bool restart);
void SMTPartialTraceExecutor_destroy(SMTPartialTraceExecutor_ptr self);
void smt_partial_trace_executor_init(SMTPartialTraceExecutor_ptr self, SexpFsm_ptr fsm,
                                     QrxEnc_ptr enc, bool restart);
void smt_partial_trace_executor_deinit(SMTPartialTraceExecutor_ptr self);
