// The assignment-based model simplifier: from the assignments alone
// (init(x) := e, x := e, next(x) := e) it finds variables whose value is
// always known (constants, copies of another variable, variables that
// behave like an earlier one of the same type), turns each into a DEFINE,
// replaces its uses and writes the simplified flat model.
//
//   ModelSimplifierAssign_SimplifyAndWriteModel(env, fsm, out, true, true);
#pragma once

#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>

// Writes the simplified model ("MODULE main") to out and flushes it; 0.
// use_first_state_var allows a fresh Boolean variable true in the first
// state only; simplify simplifies assignments before they are compared.
int ModelSimplifierAssign_SimplifyAndWriteModel(TesselEnv_ptr env, SexpFsm_ptr fsm, FILE* out,
                                                bool use_first_state_var, bool simplify);
