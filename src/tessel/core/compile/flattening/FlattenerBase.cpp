// The flattener walker base: the walker range and the dispatch of
// sub-expressions either to the walker itself or, for node types it does
// not handle, back through its master flattener.
#include "tessel/core/compile/flattening/FlattenerBase.h"

#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

FlattenerBase::FlattenerBase(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                             bool handle_null)
    : NodeWalker(env, name, low, num, handle_null) {}

// Defined rather than pure virtual because FlattenerBase_create instantiates the base itself.
// There is no return statement, so the body relies on the error call not coming back.
node_ptr FlattenerBase::flatten(SymbTable_ptr, hash_ptr, node_ptr, node_ptr, int) {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "FlattenerBase: Pure virtual method flatten not implemented\n");
}

FlattenerBase_ptr FlattenerBase_create(TesselEnv_ptr env, const char* name, int low,
                                       std::size_t num) {
  return new FlattenerBase(env, name, low, num, false);
}

node_ptr FlattenerBase_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                               node_ptr expr, node_ptr context, int mode) {
  return self->flatten(st, def_hash, expr, context, mode);
}

// The walker's own range is tested first, so a node it covers stays with it whatever the
// registration order in the master. A walker of types 3600 to 3619 flattens a 3605 node itself and
// sends a 3700 node to the master, so self->master must be set by then.
node_ptr flattener_base_throw_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                      node_ptr expr, node_ptr context, int mode) {
  if (NodeWalker_can_handle(self, expr)) return self->flatten(st, def_hash, expr, context, mode);
  return master_compile_flattener_flatten(MASTER_COMPILE_FLATTENER(self->master), st, def_hash,
                                          expr, context, mode);
}

node_ptr flattener_base_throw_flatten_list(FlattenerBase_ptr self, SymbTable_ptr st,
                                           hash_ptr def_hash, node_ptr list, node_ptr context,
                                           int mode) {
  // Elements are flattened front to back, which keeps any errors in list order, and are held here
  // because the result is built from its tail. A Nil element is passed on like the others; only a
  // Nil cdr ends the walk.
  std::vector<node_ptr> items;
  for (node_ptr i = list; i != Nil; i = cdr(i))
    items.push_back(flattener_base_throw_flatten(self, st, def_hash, car(i), context, mode));
  NodeMgr_ptr nm = TesselEnv_nodes(self->environment);
  node_ptr r = Nil;
  // A shared cell can be looked up only once its tail exists, hence the reverse order: for (a b),
  // CONS(b', Nil) comes first, then CONS(a', that cell). An empty list gives Nil.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    r = NodeMgr_find_node(nm, CONS, *it, r);
  return r;
}
