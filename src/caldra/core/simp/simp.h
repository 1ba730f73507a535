// Services the simplifiers share over flat hierarchies: the clean-up of
// variables that nothing uses any more, a predicate-normalised copy of a
// hierarchy, and invariant properties built from variable domains.
//
//   simp_cleanup_hierarchy(env, fh, true);         // also from their layers
//   FlatHierarchy_ptr n = simp_expand_hierarcy(fh); // caller destroys
//   simp_range_add_invariants(env, fsm, ranges, true);
#pragma once

#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/TesselEnvServices.h"

class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

// Removes, in one pass, the variables that no assignment, section or
// property uses, and the DEFINEs over them; a removed state variable is
// announced on the error stream.
void simp_cleanup_hierarchy(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy,
                            bool remove_from_layers);

// A new hierarchy over the same table with every variable, the assignments
// and sections predicate-normalised, and each property list rebuilt
// normalised, unnamed and reversed.
FlatHierarchy_ptr simp_expand_hierarcy(FlatHierarchy_ptr hierarchy);

// Adds to the machine's hierarchy and to the property database one
// invariant "reN" per defined domain of the ranges map (variable name to
// VarDomain) saying the variable stays in its domain; with verify, checks
// them. 0, or 1 when a property cannot be added.
int simp_range_add_invariants(TesselEnv_ptr env, SexpFsm_ptr fsm, hash_ptr ranges, bool verify);
