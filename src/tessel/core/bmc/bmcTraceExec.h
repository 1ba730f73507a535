// The trace executors over the BE machine, registered by the BMC set-up
// under "sat" (complete and partial, without restarts) and "sat_r"
// (partial, with restarts). Each run makes its own incremental solver,
// named by the option sat_solver, and destroys it before returning.
//
// The complete executor checks every step against one copy of the
// transition relation kept in the permanent group, the step's values in a
// temporary group; the partial executor unrolls the steps in time and reads
// the completion from the last model, cutting the unrolling at every fully
// known state when it restarts.
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"

class SATCompleteTraceExecutor : public CompleteTraceExecutor {
public:
  SATCompleteTraceExecutor(TesselEnv_ptr env, BeFsm_ptr fsm, BeEnc_ptr enc, BddEnc_ptr bdd_enc)
      : CompleteTraceExecutor(env), fsm(fsm), enc(enc), bdd_enc(bdd_enc) {}
  bool execute(Trace_ptr trace, int* steps) override;
  BeFsm_ptr fsm;      // not owned
  BeEnc_ptr enc;      // not owned
  BddEnc_ptr bdd_enc; // reads the trace's values; not owned
};
typedef SATCompleteTraceExecutor* SATCompleteTraceExecutor_ptr;

class SATPartialTraceExecutor : public PartialTraceExecutor {
public:
  SATPartialTraceExecutor(TesselEnv_ptr env, BeFsm_ptr fsm, BeEnc_ptr enc, BddEnc_ptr bdd_enc,
                          bool restart)
      : PartialTraceExecutor(env), fsm(fsm), enc(enc), bdd_enc(bdd_enc), restart(restart) {}
  Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* steps) override;
  BeFsm_ptr fsm;      // not owned
  BeEnc_ptr enc;      // not owned
  BddEnc_ptr bdd_enc; // not owned
  bool restart;
};
typedef SATPartialTraceExecutor* SATPartialTraceExecutor_ptr;

SATCompleteTraceExecutor_ptr SATCompleteTraceExecutor_create(BeFsm_ptr fsm, BeEnc_ptr enc,
                                                             BddEnc_ptr bdd_enc);
void SATCompleteTraceExecutor_destroy(SATCompleteTraceExecutor_ptr self);
SATPartialTraceExecutor_ptr SATPartialTraceExecutor_create(BeFsm_ptr fsm, BeEnc_ptr enc,
                                                           BddEnc_ptr bdd_enc, bool restart);
void SATPartialTraceExecutor_destroy(SATPartialTraceExecutor_ptr self);

// Registers, with the environment's trace manager, the complete executor
// "sat", the partial executor "sat" (no restart) and "sat_r" (restart).
void TraceExec_register_sat_executors(TesselEnv_ptr env, BeFsm_ptr fsm, BeEnc_ptr enc,
                                      BddEnc_ptr bdd_enc);
