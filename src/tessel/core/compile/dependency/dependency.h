// The dependencies of an expression over a flattened model: its variables
// (and on request define names, functions and symbolic constants), reached
// through the expression itself, the bodies of the defines it mentions and
// the actual values of parameters.
//
//   Set_t deps = Formula_GetDependenciesByType(st, expr, Nil, VFT_CNIF, false);
//   for (Set_Iterator_t i = Set_GetFirstIter(deps); !Set_IsEndIter(i); i = Set_GetNextIter(i))
//     ... Set_GetMember(deps, i) ...
//   Set_ReleaseSet(deps);
//
// The result is a new set owned by the caller (the empty set is null);
// members are flattened names, in the order the walk adds them. With
// preserve_time, state and frozen variables under next() are returned as
// NEXT(v) and variables at an explicit time t as ATTIME(v, t). The work is
// done by the master FormulaDependency stored under "+>_dependency"
// (DependencyPkg_init); answers are memoised in the symbol table's "fdh".
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

// Bits of the dependency filter.
typedef int DependencyFilter;
enum {
  VFT_CURRENT = 1,        // state variables outside next()
  VFT_NEXT = 2,           // state variables inside next()
  VFT_INPUT = 4,          // input variables
  VFT_FROZEN = 8,         // frozen variables
  VFT_DEFINE = 16,        // names of the defines passed through
  VFT_FUNCTION = 32,      // function symbols
  VFT_CONSTS = 64,        // symbolic constants
  VFT_CNIF = 15,          // every variable
  VFT_ALL_VARS_FUNS = 47, // every variable and function (cones of influence)
};

// The variables (filter 15, no time kept) of the formula in the context.
Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr formula, node_ptr context);
Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                    int filter, bool preserve_time);
// The union of the variables of three formulas (any may be null), each in
// the null context.
Set_t Formulae_GetDependencies(SymbTable_ptr st, node_ptr formula1, node_ptr formula2,
                               node_ptr formula3);
Set_t Formulae_GetDependenciesByType(SymbTable_ptr st, node_ptr formula1, node_ptr formula2,
                                     node_ptr formula3, int filter, bool preserve_time);

// Creates the master with the walkers "Dependency core" and "Dependency psl"
// and stores it under "+>_dependency"; quit removes and destroys it.
void DependencyPkg_init(TesselEnv_ptr env);
void DependencyPkg_quit(TesselEnv_ptr env);
