// The symbols an expression depends on: its variables (and on request define
// names and symbolic constants), reached through the expression itself and
// through the bodies of the defines it mentions.
//
//   Set_t deps = Formula_GetDependenciesByType(st, expr, Nil, VFT_CNIF, false);
//   ... iterate with Set_GetFirstIter / Set_GetMember ...
//   Set_ReleaseSet(deps);
//
// The result is a new set owned by the caller (the empty set is null);
// members are flattened names, kept in the order they are met. With
// preserve_time, variables under next() are returned as NEXT(v) and
// variables at an explicit time t as ATTIME(v, t).
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;

// Bits of the dependency filter.
enum {
  VFT_CURRENT = 1,   // state variables outside next()
  VFT_NEXT = 2,      // state variables inside next()
  VFT_INPUT = 4,     // input variables
  VFT_FROZEN = 8,    // frozen variables
  VFT_DEFINE = 16,   // names of the defines passed through
  VFT_FUNCTION = 32, // function symbols
  VFT_CONSTS = 64,   // symbolic constants
  VFT_CNIF = 15,     // every variable
};

// The variables (filter 15, no time kept) of the formula in the context.
Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr formula, node_ptr context);
Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                    int filter, bool preserve_time);
