// A walker that substitutes sub-expressions: given preset replacements
// (from -> to), it rebuilds an expression bottom-up with every occurrence
// of a `from` node replaced by its `to`, sharing the nodes it leaves alone.
// The executors of infinite traces use it to move a loop pass on, mapping
// the loop index L to L + 1.
//
//   ReplaceExprWalker_ptr w = ReplaceExprWalker_create(env);
//   ReplaceExprWalker_add_mapping(w, idx, ExprMgr_plus(em, idx, one));
//   node_ptr shifted = ReplaceExprWalker_replace(w, expr);
//   ReplaceExprWalker_destroy(w);
//
// A replaced node is not descended into; a node without children maps to
// itself; any other node maps to the node of its type built from the
// replacements of its children (a missing child stays missing). The result
// is hash-consed. Each replacement starts again from the presets alone, so
// a mapping added later applies to every later call.
#pragma once

#include "caldra/core/time/walker/BaseNodeWalker.h"

#include <unordered_map>

class ReplaceExprWalker : public BaseNodeWalker {
public:
  explicit ReplaceExprWalker(TesselEnv_ptr env);
  int visit(node_ptr n, int phase) override;

  std::unordered_map<node_ptr, node_ptr> mappings; // presets: from -> to
  std::unordered_map<node_ptr, node_ptr> replaced; // the running walk's results
};
typedef ReplaceExprWalker* ReplaceExprWalker_ptr;

ReplaceExprWalker_ptr ReplaceExprWalker_create(TesselEnv_ptr env);
void replace_expr_walker_init(ReplaceExprWalker_ptr self, TesselEnv_ptr env);
void replace_expr_walker_deinit(ReplaceExprWalker_ptr self);
void ReplaceExprWalker_destroy(ReplaceExprWalker_ptr self);
// Replaces a preset of `from`.
void ReplaceExprWalker_add_mapping(ReplaceExprWalker_ptr self, node_ptr from, node_ptr to);
// The expression with the presets applied (Nil for Nil). A node type
// outside the walker's table is the internal error "unhandled node type: %d".
node_ptr ReplaceExprWalker_replace(ReplaceExprWalker_ptr self, node_ptr expr);
