// The dependency walker of the PSL node types (1000-1061), null nodes
// included: each PSL operator is split into its operands, which go back
// through the master.
//
//   DependencyPsl_ptr w = DependencyPsl_create(env, "Dependency psl");
//   MasterNodeWalker_register_walker(master, NODE_WALKER(w));
#pragma once

#include "tessel/core/compile/dependency/DependencyBase.h"

class DependencyPsl;
typedef DependencyPsl* DependencyPsl_ptr;

#define DEPENDENCY_PSL(x) (static_cast<DependencyPsl_ptr>(x))
#define DEPENDENCY_PSL_CHECK_INSTANCE(x) ((void)(x))

class DependencyPsl : public DependencyBase {
public:
  // dependency_psl_init: handles null nodes.
  DependencyPsl(TesselEnv_ptr env, const char* name, int first_type, std::size_t count);
  Set_t get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context, int filter,
                         bool preserve_time, int time, hash_ptr memo) override;
};

// Over the node types 1000-1061.
DependencyPsl_ptr DependencyPsl_create(TesselEnv_ptr env, const char* name);
Set_t dependency_psl_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                      node_ptr context, int filter, bool preserve_time, int time,
                                      hash_ptr memo);
