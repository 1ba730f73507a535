// Invariant checks without refinement, on the environment's global SMT
// encoding: abstract BMC with abstract k-induction over the model's
// declared predicates, a search for abstract fair lassos, and concrete BMC
// with concrete k-induction. Each loops over increasing bounds (k = 0: no
// limit) solving one bounded problem after another; every satisfiable
// problem registers its trace "QRX BMC Counterexample", and a problem is
// satisfiable when the trace manager gained a trace.
//
//   if (AbsBmc_CheckInvarBmcConc(env, prop, 10) == 0) Prop_get_status(prop);
//
// The checks return 0 on a verdict or a stopping message, 1 on a solver
// failure or when the bounds ran out.
#pragma once

#include "caldra/core/absbmc/absbmcGen.h"

#include "tessel/core/prob/prop/Prop.h"

// Builds the problem with the generator and solves it.
int AbsBmc_GenSolveWrapper(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k,
                           AbsBmcProblemGen gen);
// Asserts the formula and solves: 0 when the solver answered (a model
// registers its trace up to *last_time, or the encoding's largest time when
// null), 1 when solving failed. The assertions are reset whatever the
// result.
int AbsBmc_SolveProblem(QrxEnc_ptr enc, node_ptr formula, void* last_time, SexpFsm_ptr fsm);

int AbsBmc_CheckInvarBmcAbs(TesselEnv_ptr env, Prop_ptr prop, int k);
int AbsBmc_CheckInvarBmcAbsLoop(TesselEnv_ptr env, Prop_ptr prop, int k);
int AbsBmc_CheckInvarBmcConc(TesselEnv_ptr env, Prop_ptr prop, int k);
