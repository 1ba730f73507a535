// The base of the flattener walkers: a node walker over a range of node
// types with one virtual operation, flatten. The master flattener
// (MasterCompileFlattener.h) hands each node to the first registered walker
// whose range covers it; a walker flattens the sub-expressions it meets with
// flattener_base_throw_flatten, which uses its own flatten when it handles
// the node type and goes through the master otherwise.
//
//   class MyFlattener : public FlattenerBase {
//     node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr e,
//                      node_ptr ctx, int mode) override;
//   };
//   MasterNodeWalker_register_walker(master, new MyFlattener(env, "Mine", 3600, 20, false));
//
// The definition mode is 0 (defines kept as names) or 1 (defines expanded).
#pragma once

#include "tessel/core/node/NodeWalker.h"
#include "tessel/core/utils/assoc.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class FlattenerBase;
typedef FlattenerBase* FlattenerBase_ptr;

#define FLATTENER_BASE(x) (static_cast<FlattenerBase_ptr>(x))
#define FLATTENER_BASE_CHECK_INSTANCE(x) ((void)(x))

class FlattenerBase : public NodeWalker {
public:
  // flattener_base_init: the walker handles the types low .. low + num - 1,
  // and the nil expression when handle_null is set.
  FlattenerBase(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);
  // flattener_base_deinit.
  ~FlattenerBase() override = default;

  // The walker's flatten of one expression in a context. A walker that does
  // not provide one reports the internal error
  // "FlattenerBase: Pure virtual method flatten not implemented\n".
  virtual node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                           int mode);
};

// A walker of the given range that does not handle nil (its flatten is the
// pure one until a subclass provides it).
FlattenerBase_ptr FlattenerBase_create(TesselEnv_ptr env, const char* name, int low,
                                       std::size_t num);
// Calls the walker's flatten.
node_ptr FlattenerBase_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                               node_ptr expr, node_ptr context, int mode);
// How a walker flattens a sub-expression: with its own flatten when it
// handles the expression's type (or nil), otherwise through its master.
node_ptr flattener_base_throw_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                      node_ptr expr, node_ptr context, int mode);
// The elements of a CONS list flattened one by one in order, as a shared
// CONS list.
node_ptr flattener_base_throw_flatten_list(FlattenerBase_ptr self, SymbTable_ptr st,
                                           hash_ptr def_hash, node_ptr list, node_ptr context,
                                           int mode);
