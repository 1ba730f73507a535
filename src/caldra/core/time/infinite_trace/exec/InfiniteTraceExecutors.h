// The trace executors of infinite traces of the untimed model, over the SMT
// encoding. The complete executor answers whether a lasso trace is a run of
// the model: it checks the stem step by step and the loop once for all of
// its passes, asserting the negated transition relation over a symbolic
// loop index; the partial executor completes a lasso trace that assigns
// only some symbols into a run, with or without cutting the unrolling at
// every step that fixes the whole state. The untiming translator registers
// them as "smt" and "smt_r" in the untimed environment.
//
//   TraceMgr_register_complete_trace_executor(tm, "smt", "...",
//       CompleteInfiniteTraceExecutor_create(fsm, enc));
//   bool run = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(e), trace, &steps);
//
// While a loop is checked the frozen integer "__loop_idx" lives in the
// layer "infinite_trace_loop_idx_layer" of the model's symbol table and of
// the Boolean, BDD and SMT encodings; the layer is removed on every way
// out, errors and interrupts included. A lasso whose loopback step is its
// last step has one loop transition, from that step to itself, with its
// inputs left free. Every execution resets the encoding's assertions and
// leaves the assertion stack at the depth it had after the reset. The
// messages of a run go to the executor's output stream, the refusal of a
// partial trace and a starting state that is not initial to its error
// stream.
#pragma once

#include "caldra/core/quorix/exec/SMTTraceExecutors.h"
#include "caldra/core/time/infinite_trace/eval/InfiniteTraceEval.h"

class CompleteInfiniteTraceExecutor : public SMTCompleteTraceExecutor {
public:
  CompleteInfiniteTraceExecutor(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc)
      : SMTCompleteTraceExecutor(env, fsm, enc) {}
  void finalize(void* arg) override;
  // A trace that leaves a state, frozen or input variable unassigned is
  // refused with "This executor does not support partial traces." on the
  // error stream. `steps`, when given, receives the transitions checked.
  bool execute(Trace_ptr trace, int* steps) override;
};
typedef CompleteInfiniteTraceExecutor* CompleteInfiniteTraceExecutor_ptr;

class PartialInfiniteTraceExecutor : public SMTPartialTraceExecutor {
public:
  PartialInfiniteTraceExecutor(TesselEnv_ptr env, SexpFsm_ptr fsm, QrxEnc_ptr enc, bool restart)
      : SMTPartialTraceExecutor(env, fsm, enc, restart) {}
  void finalize(void* arg) override;
  // The completion (an infinite trace with the input's diverging symbols
  // and loopbacks, over `language`, the input's language when null), or
  // null; the caller owns it.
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

// TR = next(INVAR) and (INVAR and TRANS) of the machine (missing parts are
// TRUE).
node_ptr infinite_trace_executor_get_transition_relation(SexpFsm_ptr sexp_fsm);

// Checks every pass of the loop at once. `it` stands on the first step of
// a loop pass (the step after the loopback step; the loopback step itself
// when it is the last step) and its values are expressions over its loop
// index L, a frozen integer variable committed to the encoding. Asserts
// L >= 0 and not TR, and for each loop transition, then for the one that
// closes the loop (the first step's values with L + 1 for L), whether the
// solver finds a pass that violates it. True when none does. A given
// counter is incremented per loop transition checked and, when a pass
// violates one, receives that pass's L. Moves `it` on; leaves the
// assertion stack at the depth it found.
bool infinite_trace_executor_check_trace_loop(InfiniteTraceEval_ptr eval, QrxEnc_ptr qrx_enc,
                                              SexpFsm_ptr sexp_fsm,
                                              InfiniteTraceSymbLoopIter_ptr symb_loop_iter,
                                              int* counter);
