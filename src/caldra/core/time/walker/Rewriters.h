// Rewriters of expressions built on BaseNodeWalker. BaseRewriter holds the
// flat hierarchy and the symbol layer monitors go to, with the value
// domains of the hierarchy's variables; NextRewriter replaces next(e) by
// monitor variables defined by v = next(e); AtExprRewriter replaces each
// e @F~ c (e @O~ c) by a monitor variable equal, in every state, to e in the
// nearest later (earlier) state where c holds, defined by an LTL
// constraint.
//
//   AtExprRewriter_ptr r = AtExprRewriter_create(env);
//   node_ptr res = AtExprRewriter_rewrite(r, phi, hierarchy, layer);
//   // car(res): phi over monitors; cdr(res): their constraint, or Nil
//   AtExprRewriter_destroy(r);
//
// A monitor is the state variable "\"__<printed expression>__\"" declared in
// the layer and added to the hierarchy's variables; the caller removes the
// layer when done.
#pragma once

#include "caldra/core/time/walker/BaseNodeWalker.h"

#include "tessel/core/utils/assoc.h"

#include <unordered_map>

class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

class BaseRewriter : public BaseNodeWalker {
public:
  BaseRewriter(TesselEnv_ptr env, const char* name);
  ~BaseRewriter() override;
  // Pure here: the internal error "pure virtual method".
  int visit(node_ptr n, int phase) override;

  FlatHierarchy_ptr hierarchy = nullptr; // not owned
  SymbLayer_ptr layer = nullptr;         // not owned
  hash_ptr ranges = nullptr;             // variable -> value domain, owned
};
typedef BaseRewriter* BaseRewriter_ptr;

class NextRewriter : public BaseRewriter {
public:
  NextRewriter(TesselEnv_ptr env, const char* name);
  int visit(node_ptr n, int phase) override;

  std::unordered_map<node_ptr, node_ptr> next_memo; // node -> rewritten node
  node_ptr definitions = Nil;                       // list of v = next(e), newest first
};
typedef NextRewriter* NextRewriter_ptr;

class AtExprRewriter : public NextRewriter {
public:
  explicit AtExprRewriter(TesselEnv_ptr env);
  int visit(node_ptr n, int phase) override;

  std::unordered_map<node_ptr, node_ptr> memo; // node -> CONS(rewritten, constraint or Nil)
  bool check_mode = false;                     // only looking whether rewriting is needed
  bool needed = false;                         // the answer of a check
  bool as_next = false;                        // visiting as the next rewriter
};
typedef AtExprRewriter* AtExprRewriter_ptr;

BaseRewriter_ptr BaseRewriter_create(TesselEnv_ptr env, const char* name);
void BaseRewriter_destroy(BaseRewriter_ptr self);
// Setting another hierarchy or layer recomputes the variable ranges from
// the hierarchy; setting the same one changes nothing.
void base_rewriter_set_flat_hierarchy(BaseRewriter_ptr self, FlatHierarchy_ptr hierarchy);
FlatHierarchy_ptr base_rewriter_get_flat_hierarchy(BaseRewriter_ptr self);
SymbTable_ptr base_rewriter_get_symb_table(BaseRewriter_ptr self);
void base_rewriter_set_symb_layer(BaseRewriter_ptr self, SymbLayer_ptr layer);
SymbLayer_ptr base_rewriter_get_symb_layer(BaseRewriter_ptr self);
// Declares the state variable as the monitor of the expression: true when
// declared now, false when it existed. A type that cannot be computed, or
// an infinite one in a finite-state table, prints "ERROR: failed to compute
// monitor type for: ..." and ends through the error manager (status 1).
bool base_rewriter_declare_state_var_monitor_for_expr(BaseRewriter_ptr self, node_ptr var,
                                                      node_ptr expr);
// The monitor variable of an expression (not declared).
node_ptr base_rewriter_monitor_name(BaseRewriter_ptr self, node_ptr expr);

NextRewriter_ptr NextRewriter_create(TesselEnv_ptr env, const char* name);
void NextRewriter_destroy(NextRewriter_ptr self);
// CONS(rewritten expression, G(definitions) or Nil); each call starts with
// no definitions.
node_ptr NextRewriter_rewrite(NextRewriter_ptr self, node_ptr expr, FlatHierarchy_ptr hierarchy,
                              SymbLayer_ptr layer);

AtExprRewriter_ptr AtExprRewriter_create(TesselEnv_ptr env);
void AtExprRewriter_destroy(AtExprRewriter_ptr self);
// CONS(rewritten expression, constraint or Nil).
node_ptr AtExprRewriter_rewrite(AtExprRewriter_ptr self, node_ptr expr, FlatHierarchy_ptr hierarchy,
                                SymbLayer_ptr layer);
bool AtExprRewriter_is_rewriting_needed(AtExprRewriter_ptr self, node_ptr expr);
