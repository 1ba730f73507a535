// Whether a finite path is a counterexample of an LTL property on the SMT
// machine: it is when every state has a successor, so that the path goes
// on for ever; on a machine that may leave a state without one, only a
// lasso is a run.
//
//   const bool lassos_only = qrx_bmc_machine_may_deadlock(env, enc, fsm);
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"

// Bmc_Utils_machine_may_deadlock, with one more way to show a machine with
// TRANS or INVAR statements total: each conjunct of its transition relation
// binds a next-state variable that no other conjunct binds, by an
// assignment or an equality with an expression over the current state and
// inputs (an integer, real, Boolean or word variable), or by a comparison
// with one (an integer or real variable), so that every state and input
// has a successor; and the solver finds no state meeting the invariants
// with a successor that breaks them. A solver left undecided leaves the
// machine one that may deadlock.
bool qrx_bmc_machine_may_deadlock(TesselEnv_ptr env, QrxEnc_ptr enc, SexpFsm_ptr fsm);
