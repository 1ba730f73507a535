// Flattening of expressions written in a module context: every name is
// replaced by the fully qualified name the symbol table knows, defines are
// kept as names (or expanded into their flattened bodies), and constant
// sub-expressions can be resolved to the number they denote.
//
//   node_ptr f = Compile_FlattenSexp(st, expr, Nil);            // names qualified
//   node_ptr g = Compile_FlattenSexpExpandDefine(st, expr, Nil); // defines expanded
//   node_ptr n = CompileFlatten_resolve_number(st, width, Nil);  // NUMBER or null
//   node_ptr body = Flatten_GetDefinition(st, define_name, 1);   // memoised body
//
// The flattened bodies of defines are memoised per symbol table in its
// handled hash "compile_flatten_def_hash", emptied whenever symbols are
// removed. Errors (undefined or ambiguous names, circular defines) go
// through the error manager and unwind to the caller's recovery point.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

// The name of the symbol table's memo of flattened define bodies.
#define FLATTEN_DEF_HASH_NAME "compile_flatten_def_hash"

// The expression flattened in the context, defines kept as names; a located
// error inside is reported again to the caller's recovery point with the
// "in definition of" trail. Null gives null.
node_ptr Compile_FlattenSexp(SymbTable_ptr st, node_ptr expr, node_ptr context);
// As Compile_FlattenSexp with every define replaced by its flattened body.
node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr expr, node_ptr context);
// The NUMBER, NUMBER_UNSIGNED_WORD or NUMBER_SIGNED_WORD the expression
// evaluates to in the context (defines and constants followed); null
// otherwise.
node_ptr CompileFlatten_resolve_number(SymbTable_ptr st, node_ptr expr, node_ptr context);
// For a define (qualified name), its body flattened in its context with
// defines expanded, computed once; with mode 0 the name itself is returned
// unless that body is an internal array structure. A variable, constant,
// array define, variable array or function gives the name; any other name
// is reported undefined; a define reached through its own body is reported
// circular.
node_ptr Flatten_GetDefinition(SymbTable_ptr st, node_ptr name, int mode);
// Forgets the memoised body of the name in the main symbol table
// ("+-_symb_table") and its entry in "compile_module_hash" when present.
void Flatten_remove_symbol_info(TesselEnv_ptr env, node_ptr name);
