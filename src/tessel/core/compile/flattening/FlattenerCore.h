// The core flattener walker: flattens every node type of the model language
// (types 100 to 270, and nil): identifiers are resolved to their qualified
// names, parameters replaced by their actuals, CONTEXT wrappers consumed,
// defines kept or expanded, and the type-directed rewritings (bool, toint,
// count, floor, word constants) and array operations done on the way.
//
//   MasterNodeWalker_register_walker(master, FlattenerCore_create(env, "Flattener core"));
//
// Operators, casts, word and array operations and the other node types
// whose rule flattens its operands first are walked with an explicit
// stack, so long sections, case chains and deep nestings do not grow the
// call stack.
#pragma once

#include "tessel/core/compile/flattening/FlattenerBase.h"

class FlattenerCore;
typedef FlattenerCore* FlattenerCore_ptr;

#define FLATTENER_CORE(x) (static_cast<FlattenerCore_ptr>(x))
#define FLATTENER_CORE_CHECK_INSTANCE(x) ((void)(x))

class FlattenerCore : public FlattenerBase {
public:
  // flattener_core_init: a core walker over the given range, handling nil.
  FlattenerCore(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  // flattener_core_deinit.
  ~FlattenerCore() override = default;

  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                   int mode) override;
  // A new, unregistered core walker with the same name and range.
  Object_ptr copy() const override;
  // Whether this walker's flatten of the node is the core's rule (a walker
  // extending the core says no for the types it rewrites itself), so that
  // the core may walk such nodes in its own loop.
  virtual bool flattens_in_core(node_ptr e) const;
};

// A core walker over the node types 100 to 270 and nil.
FlattenerCore_ptr FlattenerCore_create(TesselEnv_ptr env, const char* name);
// The core walker's flatten (walkers that extend the core one call it for
// the types they do not handle themselves).
node_ptr flattener_core_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                node_ptr expr, node_ptr context, int mode);
