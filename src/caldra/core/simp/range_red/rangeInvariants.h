// Invariant properties built from variable domains: each says a variable
// stays in the domain range extraction found for it.
//
//   simp_range_add_invariants(env, fsm, ranges, true);
#pragma once

#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

// Adds to the machine's hierarchy and to the property database one
// invariant "reN" per defined domain of the ranges map (variable name to
// VarDomain) saying the variable stays in its domain; with verify, checks
// them. 0, or 1 when a property cannot be added.
int simp_range_add_invariants(TesselEnv_ptr env, SexpFsm_ptr fsm, hash_ptr ranges, bool verify);
