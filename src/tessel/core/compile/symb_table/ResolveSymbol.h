// Name resolution: turns a name as written in a module (identifier, dotted
// name, array element, bit selection) in an instance context into the fully
// qualified name the symbol table knows, and classifies it.
//
//   ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, name, context);
//   if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env);
//   node_ptr full = ResolveSymbol_get_resolved_name(rs);
//
// A resolver is reused: each resolution overwrites the previous answer.
#pragma once

#include "tessel/core/node/node.h"

#include <cstddef>
#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

struct ResolveSymbol;
typedef ResolveSymbol* ResolveSymbol_ptr;

ResolveSymbol_ptr ResolveSymbol_create();
void ResolveSymbol_destroy(ResolveSymbol_ptr self);

// Resolves and classifies; returns the resolved name (null on failure).
node_ptr ResolveSymbol_resolve(ResolveSymbol_ptr self, SymbTable_ptr st, node_ptr name,
                               node_ptr context);
node_ptr ResolveSymbol_get_resolved_name(ResolveSymbol_ptr self);

// What the parameter (a resolved name) stands for: its flattened actual
// without CONTEXT wrappers, followed on in a loop while that is an
// identifier naming another parameter (a parameter passed on through many
// nested instances costs no call depth). `context` comes in as the context
// of the reference and goes out as the context of the returned expression.
node_ptr ResolveSymbol_follow_parameter(SymbTable_ptr st, node_ptr parameter, node_ptr& context);

// A resolver remembers the qualified prefixes of the shared names it
// resolved. Between enter and leave it remembers those of names made of
// unshared nodes too (until the outermost scope is left): open a scope
// around a series of resolutions of nested names, such as the selections of
// a long a[i][j]... chain, during which no node is freed or changed.
void ResolveSymbol_enter_scope(ResolveSymbol_ptr self);
void ResolveSymbol_leave_scope(ResolveSymbol_ptr self);
// Forgets the qualified names resolved so far (the memo fills again): for
// a release of the nodes they were made of.
void ResolveSymbol_forget(ResolveSymbol_ptr self);
// The qualified names the memo holds.
std::size_t ResolveSymbol_memo_size(ResolveSymbol_ptr self);

// A scope of the resolver open for the object's lifetime.
class ResolveSymbolScope {
public:
  explicit ResolveSymbolScope(ResolveSymbol_ptr resolver) : resolver_(resolver) {
    ResolveSymbol_enter_scope(resolver_);
  }
  ~ResolveSymbolScope() { ResolveSymbol_leave_scope(resolver_); }
  ResolveSymbolScope(const ResolveSymbolScope&) = delete;
  ResolveSymbolScope& operator=(const ResolveSymbolScope&) = delete;

private:
  ResolveSymbol_ptr resolver_;
};

bool ResolveSymbol_is_var(ResolveSymbol_ptr self);
bool ResolveSymbol_is_define(ResolveSymbol_ptr self);
bool ResolveSymbol_is_array_def(ResolveSymbol_ptr self);
bool ResolveSymbol_is_array(ResolveSymbol_ptr self);
bool ResolveSymbol_is_parameter(ResolveSymbol_ptr self);
bool ResolveSymbol_is_function(ResolveSymbol_ptr self);
bool ResolveSymbol_is_constant(ResolveSymbol_ptr self);
bool ResolveSymbol_is_undefined(ResolveSymbol_ptr self);
bool ResolveSymbol_is_defined(ResolveSymbol_ptr self);
bool ResolveSymbol_is_ambiguous(ResolveSymbol_ptr self);
bool ResolveSymbol_is_error(ResolveSymbol_ptr self);

// A new string (free it) or null when the name is neither undefined nor
// ambiguous.
char* ResolveSymbol_get_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer);
void ResolveSymbol_print_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer,
                                       FILE* stream);
[[noreturn]] void ResolveSymbol_throw_error(ResolveSymbol_ptr self, TesselEnv_ptr env);
