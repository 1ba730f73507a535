// Well-formedness checks of a flattened model: places of `next`, places of
// input variables, and the assignments (targets, multiple and circular
// assignments). A failed check is a located error through the error manager.
//
//   Compile_check_next(st, FlatHierarchy_get_init(fh), Nil, false);
//   Compile_CheckAssigns(st, FlatHierarchy_get_assign(fh));
#pragma once

#include "tessel/core/node/node.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

void Compile_check_next(SymbTable_ptr st, node_ptr expr, node_ptr context, bool is_next_allowed);
void Compile_check_input_next(SymbTable_ptr st, node_ptr expr, node_ptr context);
void compileCheckForInputVars(SymbTable_ptr st, FlatHierarchy_ptr fh);
void Compile_CheckAssigns(SymbTable_ptr st, node_ptr procs);
