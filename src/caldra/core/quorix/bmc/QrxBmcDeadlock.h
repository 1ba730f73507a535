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
// TRANS or INVAR statements total: the form of its relation and
// invariants (Bmc_totality_by_form, tessel/core/bmc/bmcTotality.h) and the
// queries it asks, answered by the SMT solver. A solver left undecided
// leaves the machine one that may deadlock.
bool qrx_bmc_machine_may_deadlock(TesselEnv_ptr env, QrxEnc_ptr enc, SexpFsm_ptr fsm);
