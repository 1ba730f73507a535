// Joining a module instance's context with a local name, and finding the
// context that encloses a qualified name. Results are normalised through the
// master normaliser, so equal paths are the same node; BIT names and the
// kinds other than DOT are rebuilt hash-consed around the joined left child.
#include "tessel/core/node/contexts.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

node_ptr normalize(TesselEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(TesselEnv_normalizer(env), n);
}

} // namespace

node_ptr CompileFlatten_concat_contexts(TesselEnv_ptr env, node_ptr context, node_ptr name) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  if (name == Nil) return normalize(env, context);
  switch (node_get_type(name)) {
  case DOT:
    if (car(name) == Nil) return normalize(env, NodeMgr_find_node(nodes, DOT, context, cdr(name)));
    break;
  case ATOM:
  case NUMBER:
    return normalize(env, NodeMgr_find_node(nodes, DOT, context, name));
  case BIT:
    return NodeMgr_find_node(nodes, BIT, CompileFlatten_concat_contexts(env, context, car(name)),
                             cdr(name));
  default:
    break;
  }
  return NodeMgr_find_node(nodes, node_get_type(name),
                           CompileFlatten_concat_contexts(env, context, car(name)),
                           normalize(env, cdr(name)));
}

node_ptr CompileFlatten_pop_context(TesselEnv_ptr env, node_ptr name) {
  while (name != Nil) {
    const int type = node_get_type(name);
    if (type == ATOM || node_is_leaf(name)) return Nil;
    if (type == DOT && car(name) != Nil) return normalize(env, car(name));
    name = car(name);
  }
  return Nil;
}
