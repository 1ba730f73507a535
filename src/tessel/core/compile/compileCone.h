// Cones of influence over a flat hierarchy: the variables a set of variables
// (or a formula) depends on through the assignments and constraints of the
// model, and the constants occurring in a formula.
//
//   Set_t cone = ComputeCOI(st, fh, vars);                    // to the fixpoint
//   bool reached;
//   Set_t near = ComputeCOIFixpoint(st, fh, formula, 2, &reached); // two steps
//   Set_t consts = Formula_GetConstants(st, formula, Nil);
//   Set_ReleaseSet(cone); Set_ReleaseSet(near); Set_ReleaseSet(consts);
//
// Dependencies are taken with the filter 47 (all variables and functions).
// The one-step dependencies of the model's variables are memoised in the
// symbol table's "cc0h", the full cones in "ccch", the constants in "cccoh".
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/assoc.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

// The variables of the formula closed under one-step dependencies for at
// most steps iterations (-1: to the fixpoint). reached, when not null,
// receives whether the last frontier is empty. A new set.
Set_t ComputeCOIFixpoint(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr formula, int steps,
                         bool* reached);
// The members of vars and the full cones of those that are variables. A new
// set; vars is not released.
Set_t ComputeCOI(SymbTable_ptr st, FlatHierarchy_ptr fh, Set_t vars);
// The variables the formula depends on (as Formulae_GetDependenciesByType
// finds them with the filter above, defines expanded) when the record's
// known rows answer them: the formula is built of Boolean connectives,
// constants, variables and defines the rows know (with the body they were
// made for); if so *deps is a new set of them, in the rows' order.
bool ComputeCOI_known_dependencies(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr formula,
                                   Set_t* deps);
// The constants occurring in the formula in the context, through defines and
// parameters. A new set.
Set_t Formula_GetConstants(SymbTable_ptr st, node_ptr formula, node_ptr context);
// The memo "cc0h", "ccch" or "cccoh" of the table (created on first use);
// any other name is an unreachable-code stop.
hash_ptr compile_cone_get_handled_hash(SymbTable_ptr st, const char* name);
