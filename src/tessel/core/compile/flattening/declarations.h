// Declaring the symbols of an instantiated module: types written in the
// model become symbol types (widths and bounds resolved as constant
// expressions, enumeration and range values declared as constants), and
// variables, functions and array defines are declared in a layer, array
// variables and array defines together with all their elements.
//
//   SymbType_ptr t = Compile_InstantiateType(st, layer, name, type_node, ctx);
//   Compile_DeclareVariable(st, layer, name, t, ctx, 0);  // 0 state, 1 frozen, 2 input
//   compile_declare_array_define(st, layer, name, ctx, body);
//   node_ptr r = CompileFlatten_expand_range(env, 2, 4);   // NUMBERs 2, 3, 4
//
// Every error is a located report through the error manager that unwinds
// to the innermost recovery point.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class SymbType;
typedef SymbType* SymbType_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

// The symbol type of a type node read in the context; the values of an
// enumeration or a range are declared as constants of the layer.
SymbType_ptr Compile_InstantiateType(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                     node_ptr type, node_ptr context);
// Declares each listed name as a constant of the layer (a value already a
// constant is kept; a name of another kind is a redefinition).
void compile_declare_constants(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr list);
// Declares a variable of the kind (0 state, 1 frozen, 2 input), or a
// variable array with all its elements. False when a single-valued
// enumeration variable was stored as a define instead (its type is then
// destroyed).
bool Compile_DeclareVariable(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                             SymbType_ptr type, node_ptr context, int kind);
// Declares a frozen function (kind 1); false for a null type.
bool Compile_DeclareFunction(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                             SymbType_ptr type, node_ptr context, int kind);
// Declares a define, or for an ARRAY_DEF body an array define with all its
// elements (defines or array defines name[i], i from 0).
void compile_declare_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                  node_ptr context, node_ptr body);
// Adds the innermost elements of an array variable of the given array type
// to the flat hierarchy's variables.
void compile_add_array_element_vars(node_ptr name, SymbType_ptr type, FlatHierarchy_ptr fh);
// The shared list of the NUMBERs lo .. hi, nil when hi < lo.
node_ptr CompileFlatten_expand_range(TesselEnv_ptr env, int lo, int hi);
// A fresh list, reversed, of the normalised elements (the parser's
// enumeration lists come out in written order).
node_ptr CompileFlatten_normalise_value_list(TesselEnv_ptr env, node_ptr list);
