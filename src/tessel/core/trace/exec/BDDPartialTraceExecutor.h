// The partial trace executor over the BDD machine: the sets of states
// consistent with the trace are computed forwards, step by step, and one
// execution is picked backwards through them.
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"

class BDDPartialTraceExecutor : public PartialTraceExecutor {
public:
  BDDPartialTraceExecutor(TesselEnv_ptr env, BddFsm_ptr fsm, BddEnc_ptr enc)
      : PartialTraceExecutor(env), fsm(fsm), enc(enc) {}
  Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* steps) override;

  BddFsm_ptr fsm; // not owned
  BddEnc_ptr enc; // not owned
};
typedef BDDPartialTraceExecutor* BDDPartialTraceExecutor_ptr;

BDDPartialTraceExecutor_ptr BDDPartialTraceExecutor_create(BddFsm_ptr fsm, BddEnc_ptr enc);
void BDDPartialTraceExecutor_destroy(BDDPartialTraceExecutor_ptr self);

// Registers both BDD executors of the machine with the environment's trace
// manager under "bdd".
void TraceExec_register_bdd_executors(TesselEnv_ptr env, BddFsm_ptr fsm, BddEnc_ptr enc);
