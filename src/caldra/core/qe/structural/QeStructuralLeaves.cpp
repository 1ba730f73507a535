// The BDD leaves of structural elimination (the genbdds option): projections
// kept as BDDs inside the result, the context holding their references,
// until the entry point turns them into expressions or one BDD.
#include "caldra/core/qe/structural/QeStructuralInternal.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace qe_structural {

DDMgr_ptr dd_of(StructuralContext_ptr ctx) {
  return BddEnc_get_dd_manager(ctx->bdd);
}

// The leaf of a BDD; the context takes over the reference.
node_ptr make_leaf(StructuralContext_ptr ctx, bdd_ptr b) {
  ctx->leaves.push_back(b);
  return NodeMgr_find_node(TesselEnv_nodes(ctx->env), BDD_LEAF, reinterpret_cast<node_ptr>(b), Nil);
}

bool is_false_result(StructuralContext_ptr ctx, node_ptr n) {
  return node_get_type(n) == FALSEEXP || (is_bdd_leaf(n) && bdd_is_false(dd_of(ctx), leaf_bdd(n)));
}

namespace {

bool no_bdd_nodes(node_ptr e) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_terminal(n)) continue;
    if (is_bdd_leaf(n)) return false;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return true;
}

// Every BDD leaf replaced by the expression of its BDD.
struct LeafRemover {
  StructuralContext_ptr ctx;
  bool leaf(node_ptr e, int, node_ptr& out) {
    if (e == Nil || node_is_terminal(e)) {
      out = e;
      return true;
    }
    if (is_bdd_leaf(e)) {
      out = BddEnc_bdd_to_expr(ctx->bdd, leaf_bdd(e));
      return true;
    }
    return false;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    kids[1] = cdr(e);
  }
  node_ptr combine(node_ptr e, int, node_ptr l, node_ptr r) {
    if (l == car(e) && r == cdr(e)) return e;
    return NodeMgr_find_node(TesselEnv_nodes(ctx->env), node_get_type(e), l, r);
  }
};

} // namespace

node_ptr remove_bdd_leaves(StructuralContext_ptr ctx, node_ptr e) {
  if (no_bdd_nodes(e)) return e;
  LeafRemover w{ctx};
  return PostOrderWalk<node_ptr, LeafRemover>(w).run(e, 0);
}

namespace {

// A referenced BDD of an expression that may hold BDD leaves: AND, OR and
// NOT are combined from their operands, a leaf gives its BDD and any other
// part is encoded with its leaves replaced by expressions.
struct LeafEncoder {
  StructuralContext_ptr ctx;
  std::vector<bdd_ptr> made; // references taken during the walk
  bool leaf(node_ptr e, int, bdd_ptr& out) {
    if (e == Nil) {
      out = nullptr;
      return true;
    }
    if (is_bdd_leaf(e)) {
      out = leaf_bdd(e);
      return true;
    }
    const int kind = node_get_type(e);
    if (kind == AND || kind == OR || kind == NOT) {
      if (!no_bdd_nodes(e)) return false;
    }
    out = BddEnc_expr_to_bdd(ctx->bdd, remove_bdd_leaves(ctx, e), Nil);
    made.push_back(out);
    return true;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    kids[1] = node_get_type(e) == NOT ? Nil : cdr(e);
  }
  bdd_ptr combine(node_ptr e, int, bdd_ptr l, bdd_ptr r) {
    DDMgr_ptr dd = dd_of(ctx);
    bdd_ptr out = node_get_type(e) == NOT   ? bdd_not(dd, l)
                  : node_get_type(e) == AND ? bdd_and(dd, l, r)
                                            : bdd_or(dd, l, r);
    made.push_back(out);
    return out;
  }
};

} // namespace

bdd_ptr expr_to_bdd(StructuralContext_ptr ctx, node_ptr e) {
  if (no_bdd_nodes(e)) return BddEnc_expr_to_bdd(ctx->bdd, e, Nil);
  LeafEncoder w{ctx, {}};
  bdd_ptr r = nullptr;
  const int failed = ErrorMgr_protect(TesselEnv_errors(ctx->env), [&] {
    r = bdd_dup(PostOrderWalk<bdd_ptr, LeafEncoder>(w).run(e, 0));
  });
  for (bdd_ptr b : w.made)
    bdd_free(dd_of(ctx), b);
  if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(ctx->env), 1);
  return r;
}

} // namespace qe_structural
