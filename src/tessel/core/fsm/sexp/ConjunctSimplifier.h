// Removes repeated conjuncts from expressions: an expression already
// recorded under the same kind becomes TRUE, a conjunction is rebuilt from
// its simplified operands (left first), and every expression visited is
// recorded with the kind, hiding an older record. So a conjunct enters each
// section once, however many constraint lists name it. The walk keeps its
// own stack: a model may hold 10^5 constraints.
//
//   ConjunctSimplifier simplify(TesselEnv_exprs(env));
//   node_ptr init = simplify.run(init_expr, INIT);
//   node_ptr trans = simplify.run(trans_expr, TRANS);
//   simplify.clear();
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/PtrMap.h"

class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;

class ConjunctSimplifier {
public:
  explicit ConjunctSimplifier(ExprMgr_ptr exprs) : exprs_(exprs) {}

  // The expression without the conjuncts recorded under kind; an absent
  // expression gives TRUE.
  node_ptr run(node_ptr root, int kind);
  // Forgets every record.
  void clear() { seen_.clear(); }

private:
  ExprMgr_ptr exprs_;
  PtrMap<int> seen_;
};
