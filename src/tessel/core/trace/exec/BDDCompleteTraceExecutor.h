// The complete trace executor over the BDD machine: the first state must be
// initial and each state must be among the images of the previous one under
// the inputs and combinatorial values of its step.
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

class BDDCompleteTraceExecutor : public CompleteTraceExecutor {
public:
  BDDCompleteTraceExecutor(TesselEnv_ptr env, BddFsm_ptr fsm, BddEnc_ptr enc)
      : CompleteTraceExecutor(env), fsm(fsm), enc(enc) {}
  bool execute(Trace_ptr trace, int* steps) override;

  BddFsm_ptr fsm; // not owned
  BddEnc_ptr enc; // not owned
};
typedef BDDCompleteTraceExecutor* BDDCompleteTraceExecutor_ptr;

BDDCompleteTraceExecutor_ptr BDDCompleteTraceExecutor_create(BddFsm_ptr fsm, BddEnc_ptr enc);
void BDDCompleteTraceExecutor_destroy(BDDCompleteTraceExecutor_ptr self);
