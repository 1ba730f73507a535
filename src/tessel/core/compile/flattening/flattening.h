// Flattening of expressions written in a module context: every name is
// replaced by the fully qualified name the symbol table knows, defines are
// kept as names (or expanded into their flattened bodies), and constant
// sub-expressions can be resolved to the number they denote.
//
//   node_ptr f = Compile_FlattenSexp(st, expr, Nil);            // names qualified
//   node_ptr g = Compile_FlattenSexpExpandDefine(st, expr, Nil); // defines expanded
//   node_ptr n = CompileFlatten_resolve_number(st, width, Nil);  // NUMBER or null
//   node_ptr body = Flatten_GetDefinition(st, define_name, 1);   // memoised body
//   FlatteningPkg_init(env);  /* at compile-package start: "+=_flattener" */
//
// The flattened bodies of defines are memoised per symbol table in its
// handled hash "compile_flatten_def_hash", emptied whenever symbols are
// removed. Errors (undefined or ambiguous names, circular defines) go
// through the error manager and unwind to the caller's recovery point.
#pragma once

#include "tessel/core/node/node.h"

#include <unordered_map>

class SymbType;
typedef SymbType* SymbType_ptr;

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
// While one lives, the flattenings over the symbol table (in its
// environment) keep what they made of operator nodes (by node, context, walker and mode)
// and take it again instead of walking the node's operands anew: for a
// caller that flattens many nested parts of one expression one after the
// other, each part's own flattening walking every level below it again.
// The symbol table and its defines must not change while it lives; scopes
// nest (the innermost one is used).
class FlattenReuseScope {
public:
  explicit FlattenReuseScope(SymbTable_ptr st);
  ~FlattenReuseScope();
  FlattenReuseScope(const FlattenReuseScope&) = delete;
  FlattenReuseScope& operator=(const FlattenReuseScope&) = delete;

private:
  void* previous_;
  void* own_;
};
// As Compile_FlattenSexp with every define replaced by its flattened body.
node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr expr, node_ptr context);
// The NUMBER, NUMBER_UNSIGNED_WORD or NUMBER_SIGNED_WORD the expression
// evaluates to in the context (defines and constants followed); null
// otherwise.
node_ptr CompileFlatten_resolve_number(SymbTable_ptr st, node_ptr expr, node_ptr context);
// The same, where an integer past 32 bits (NUMBER_BIG) is a number too.
node_ptr CompileFlatten_resolve_integer(SymbTable_ptr st, node_ptr expr, node_ptr context);
// For a define (qualified name), its body flattened in its context with
// defines expanded, computed once; with mode 0 the name itself is returned
// unless that body is an internal array structure. A variable, constant,
// array define, variable array or function gives the name; any other name
// is reported undefined; a define reached through its own body is reported
// circular.
node_ptr Flatten_GetDefinition(SymbTable_ptr st, node_ptr name, int mode);
// The body of a define that flattening would only copy, or null: a define
// of the empty context that the type checker has found Boolean (so not
// circular) whose body is a small Boolean connective (at most 8 nodes of
// binary connectives, NOT, TRUE and FALSE) over flat names. Its flattened
// body is the same connective over the flattened bodies of the names, so a
// walk that follows names as they come may read this body instead of having
// the whole cone flattened; it holds no NEXT.
node_ptr Flatten_flat_define_body(SymbTable_ptr st, node_ptr name);
// Forgets the memoised body of the name in the main symbol table
// ("+-_symb_table") and its entry in "compile_module_hash" when present.
void Flatten_remove_symbol_info(TesselEnv_ptr env, node_ptr name);

// Creates the master flattener with the core walker "Flattener core" and
// stores it under "+=_flattener"; FlatteningPkg_quit removes and destroys
// it with its walkers.
void FlatteningPkg_init(TesselEnv_ptr env);
void FlatteningPkg_quit(TesselEnv_ptr env);

// The expression with chains of defines and parameters followed to their
// end: the final variable, constant, array or non-name expression, fully
// qualified, with one next applied when any next was met on the way.
node_ptr CompileFlatten_resolve_define_chains(SymbTable_ptr st, node_ptr expr, node_ptr context);
// The same, with the ends of the chains already followed: each define the
// walk passes (before any next) is stored with its end, and a stored define
// answers its end at once, so that resolving every define of a long chain
// walks the chain once.
typedef std::unordered_map<node_ptr, node_ptr> DefineChainEnds;
node_ptr CompileFlatten_resolve_define_chains_through(SymbTable_ptr st, node_ptr expr,
                                                      node_ptr context, DefineChainEnds* ends);
// The integer expression equal to the value of a word expression of the
// given word type (unsigned below 32 bits, signed up to 32 bits; wider is
// an error); null when the type is not a word.
node_ptr compile_flatten_rewrite_word_toint_cast(TesselEnv_ptr env, node_ptr expr,
                                                 SymbType_ptr type);
// Reports that an assignment to a bit selection is not supported.
void error_bit_selection_assignment_not_supported(TesselEnv_ptr env, node_ptr target);
// The integer of a NUMBER, or the unsigned value of a word constant; any
// other node is the unreachable-code stop.
int compile_flatten_get_int(node_ptr value);
