// Substitution of sub-expressions over the iterative node walk.
#include "caldra/core/time/walker/ReplaceExprWalker.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Rebuilds an expression from the leaves up, keeping the result of each node in one table. That
// table starts as a copy of the presets, so a preset and a finished node look alike to the walk,
// and both are skipped. Children are finished before their parent, which then finds their results
// ready.
ReplaceExprWalker::ReplaceExprWalker(TesselEnv_ptr env)
    : BaseNodeWalker(env, "replace expr walker") {}

int ReplaceExprWalker::visit(node_ptr n, int phase) {
  if (phase == 0) return replaced.count(n) != 0 ? 1 : 0;
  const int code = get_children_code(n);
  if (code == 0) {
    replaced.emplace(n, n);
    return 0;
  }
  auto child = [&](node_ptr c, bool walked) {
    // A child that is not walked has no entry, and at() would throw, so it is kept as it is.
    if (!walked || c == Nil) return c;
    return replaced.at(c);
  };
  replaced.emplace(n, NodeMgr_find_node(TesselEnv_nodes(environment), node_get_type(n),
                                        child(car(n), (code & 1) != 0),
                                        child(cdr(n), (code & 2) != 0)));
  return 0;
}

ReplaceExprWalker_ptr ReplaceExprWalker_create(TesselEnv_ptr env) {
  auto* self = new ReplaceExprWalker(env);
  replace_expr_walker_init(self, env);
  return self;
}

void replace_expr_walker_init(ReplaceExprWalker_ptr self, TesselEnv_ptr) {
  self->mappings.clear();
  self->replaced.clear();
}

void replace_expr_walker_deinit(ReplaceExprWalker_ptr self) {
  self->mappings.clear();
  self->replaced.clear();
}

void ReplaceExprWalker_destroy(ReplaceExprWalker_ptr self) {
  replace_expr_walker_deinit(self);
  delete self;
}

void ReplaceExprWalker_add_mapping(ReplaceExprWalker_ptr self, node_ptr from, node_ptr to) {
  self->mappings[from] = to;
}

node_ptr ReplaceExprWalker_replace(ReplaceExprWalker_ptr self, node_ptr expr) {
  if (expr == Nil) return Nil;
  // An inserted `to` is not walked: with L mapped to L + 1, the L inside the new sum stays.
  self->replaced = self->mappings;
  BaseNodeWalker_walk(self, expr);
  node_ptr result = self->replaced.at(expr);
  self->replaced.clear();
  return result;
}
