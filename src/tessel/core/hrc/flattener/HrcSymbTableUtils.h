// Declares what one module-hierarchy node declares (parameters, variables,
// frozen functions, defines, array defines, constants) in a symbol-table
// layer, under the node's context. The hierarchy flattener calls it for every
// node, parents first.
//
//   hrc_symb_table_utils_populate_symb_table(st, layer, node, context, false);
//
// With allow_update set, a symbol the table already holds in the same
// category is skipped instead of declared again, so a node can be populated
// twice. Errors (redefinitions, shadowed parameters, bad types) are reports
// of the error manager that unwind to the innermost recovery point.
#pragma once

#include "tessel/core/node/node.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class HrcNode;
typedef HrcNode* HrcNode_ptr;

void hrc_symb_table_utils_populate_symb_table(SymbTable_ptr st, SymbLayer_ptr layer,
                                              HrcNode_ptr node, node_ptr context,
                                              bool allow_update);
