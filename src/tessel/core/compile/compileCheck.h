// Well-formedness checks of a flattened model: places of `next`, places of
// input variables, and the assignments (targets, multiple and circular
// assignments). A failed check is a located error through the error manager.
//
//   Compile_check_next(st, FlatHierarchy_get_init(fh), Nil, false);
//   Compile_CheckAssigns(st, FlatHierarchy_get_assign(fh));
#pragma once

#include "tessel/core/node/node.h"

#include <vector>

class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

void Compile_check_next(SymbTable_ptr st, node_ptr expr, node_ptr context, bool is_next_allowed);
void Compile_check_input_next(SymbTable_ptr st, node_ptr expr, node_ptr context);
// The two checks above of every definition of the table, each named as a
// whole expression (`next` allowed): those the checks' memos already hold
// are not looked at again.
void Compile_check_table_defines(SymbTable_ptr st);
// Records for the two checks above that the named definitions hold no
// `next`, nor do the definitions they use: a reader that builds a model
// from a circuit knows it by construction, and the checks then stop at
// those names. The caller answers for the names; the marks last as the
// checks' memos do (until a symbol is removed or a check fails).
void Compile_check_note_next_free(SymbTable_ptr st, const std::vector<node_ptr>& defines);
void compileCheckForInputVars(SymbTable_ptr st, FlatHierarchy_ptr fh);
void Compile_CheckAssigns(SymbTable_ptr st, node_ptr procs);
