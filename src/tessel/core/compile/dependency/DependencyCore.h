// The dependency walker of the core node types (100-270), null nodes
// included. The extended checker derives it to widen the range and hands
// the core nodes back to dependency_core_get_dependencies.
//
//   DependencyCore_ptr w = DependencyCore_create(env, "Dependency core");
//   MasterNodeWalker_register_walker(master, NODE_WALKER(w));
#pragma once

#include "tessel/core/compile/dependency/DependencyBase.h"

class DependencyCore;
typedef DependencyCore* DependencyCore_ptr;

#define DEPENDENCY_CORE(x) (static_cast<DependencyCore_ptr>(x))
#define DEPENDENCY_CORE_CHECK_INSTANCE(x) ((void)(x))

class DependencyCore : public DependencyBase {
public:
  // dependency_core_init: handles null nodes.
  DependencyCore(TesselEnv_ptr env, const char* name, int first_type, std::size_t count);
  Set_t get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context, int filter,
                         bool preserve_time, int time, hash_ptr memo) override;
};

// Over the node types 100-270.
DependencyCore_ptr DependencyCore_create(TesselEnv_ptr env, const char* name);
Set_t dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                       node_ptr context, int filter, bool preserve_time, int time,
                                       hash_ptr memo);
