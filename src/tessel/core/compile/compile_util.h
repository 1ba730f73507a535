// Expression and symbol utilities of the compile package: identifiers made
// from printed expressions, simplifying temporal formulas, rewriting bounded
// temporal operators, and ordering variables by an ordering list. Identifier
// atoms made from text and the comparison of names are in node/symbols.h.
//
//   node_ptr f = Compile_remove_ltl_bop(env, Compile_pop_distrib_ops(env, g));
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/utils/UStringMgr.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct Set_TAG;
typedef Set_TAG* Set_t;

// An ATOM named prefix + printed expression + suffix; when the prefix or the
// suffix is not empty and the expression prints as a quoted identifier, its
// quotes are dropped and the whole name is quoted once.
node_ptr Compile_Util_symbol_from_expr(TesselEnv_ptr env, node_ptr expr, const char* prefix,
                                       const char* suffix);
// Pops distributive temporal operators: G a & G b -> G(a & b), F a | F b ->
// F(a | b), G G a -> G a, and the like. The input is not changed.
node_ptr Compile_pop_distrib_ops(TesselEnv_ptr env, node_ptr formula);
// Rewrites bounded temporal operators into nested next-time and
// previous-time operators. The input is not changed.
node_ptr Compile_remove_ltl_bop(TesselEnv_ptr env, node_ptr formula);
// A new set of the resolved variables of vars: first those named by the
// ordering list, in its order, then the others in their own order.
Set_t Compile_make_sorted_vars_list_from_order(SymbTable_ptr st, NodeList_ptr vars,
                                               NodeList_ptr vars_order);

// Constants, names and types: the expressions the rewritings and the DAG
// conversion never open.
bool Compile_is_leaf_kind(node_ptr n);
