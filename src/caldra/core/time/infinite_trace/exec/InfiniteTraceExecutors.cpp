// The infinite-trace executors, answering "not executable" until the loop
// check is in place.
#include "caldra/core/time/infinite_trace/exec/InfiniteTraceExecutors.h"

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>

namespace {

void refuse(BaseTraceExecutor_ptr self) {
  FILE* err = BaseTraceExecutor_get_error_stream(self);
  if (err != nullptr)
    std::fputs("infinite trace execution is not available yet\n", err);
  else
    StreamMgr_print_error(TesselEnv_streams(self->environment),
                          "infinite trace execution is not available yet\n");
}

} // namespace

void CompleteInfiniteTraceExecutor::finalize(void*) {
  complete_infinite_trace_executor_deinit(this);
  delete this;
}

bool CompleteInfiniteTraceExecutor::execute(Trace_ptr, int* steps) {
  refuse(this);
  if (steps != nullptr) *steps = 0;
  return false;
}

void PartialInfiniteTraceExecutor::finalize(void*) {
  partial_infinite_trace_executor_deinit(this);
  delete this;
}

Trace_ptr PartialInfiniteTraceExecutor::execute(Trace_ptr, NodeList_ptr, int* steps) {
  refuse(this);
  if (steps != nullptr) *steps = 0;
  return nullptr;
}

CompleteInfiniteTraceExecutor_ptr CompleteInfiniteTraceExecutor_create(SexpFsm_ptr sexp_fsm,
                                                                       QrxEnc_ptr qrx_enc) {
  auto* self = new CompleteInfiniteTraceExecutor(qrx_enc->environment, sexp_fsm, qrx_enc);
  complete_infinite_trace_executor_init(self, sexp_fsm, qrx_enc);
  return self;
}

void complete_infinite_trace_executor_init(CompleteInfiniteTraceExecutor_ptr self,
                                           SexpFsm_ptr sexp_fsm, QrxEnc_ptr qrx_enc) {
  smt_complete_trace_executor_init(self, sexp_fsm, qrx_enc);
}

void complete_infinite_trace_executor_deinit(CompleteInfiniteTraceExecutor_ptr self) {
  smt_complete_trace_executor_deinit(self);
}

void CompleteInfiniteTraceExecutor_destroy(CompleteInfiniteTraceExecutor_ptr self) {
  self->finalize(nullptr);
}

PartialInfiniteTraceExecutor_ptr
PartialInfiniteTraceExecutor_create(SexpFsm_ptr sexp_fsm, QrxEnc_ptr qrx_enc, bool restart) {
  auto* self = new PartialInfiniteTraceExecutor(qrx_enc->environment, sexp_fsm, qrx_enc, restart);
  partial_infinite_trace_executor_init(self, sexp_fsm, qrx_enc, restart);
  return self;
}

void partial_infinite_trace_executor_init(PartialInfiniteTraceExecutor_ptr self,
                                          SexpFsm_ptr sexp_fsm, QrxEnc_ptr qrx_enc, bool restart) {
  smt_partial_trace_executor_init(self, sexp_fsm, qrx_enc, restart);
}

void partial_infinite_trace_executor_deinit(PartialInfiniteTraceExecutor_ptr self) {
  smt_partial_trace_executor_deinit(self);
}

void PartialInfiniteTraceExecutor_destroy(PartialInfiniteTraceExecutor_ptr self) {
  self->finalize(nullptr);
}
