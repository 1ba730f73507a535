// The base of the dependency walkers: a node walker with one operation,
// get_dependencies, giving a new set for an expression in a context. Walkers
// are registered in the master FormulaDependency; other subsystems derive
// their own (or derive DependencyCore to widen its range) and hand operands
// back with dependency_base_throw_get_dependencies.
//
//   class DependencyMine : public DependencyBase {
//     Set_t get_dependencies(SymbTable_ptr st, node_ptr e, node_ptr ctx, int filter,
//                            bool preserve_time, int time, hash_ptr memo) override;
//   };
//   Set_t s = dependency_base_throw_get_dependencies(self, st, left, ctx, filter,
//                                                    preserve_time, time, memo);
#pragma once

#include "tessel/core/node/NodeWalker.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/assoc.h"

#include <cstddef>

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class DependencyBase;
typedef DependencyBase* DependencyBase_ptr;

#define DEPENDENCY_BASE(x) (static_cast<DependencyBase_ptr>(x))
#define DEPENDENCY_BASE_CHECK_INSTANCE(x) ((void)(x))

class DependencyBase : public NodeWalker {
public:
  // dependency_base_init; the destructor is dependency_base_deinit.
  DependencyBase(TesselEnv_ptr env, const char* name, int first_type, std::size_t count,
                 bool handles_null);
  // Pure in the base: an internal error.
  virtual Set_t get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context, int filter,
                                 bool preserve_time, int time, hash_ptr memo);
};

// A base walker that does not handle null nodes.
DependencyBase_ptr DependencyBase_create(TesselEnv_ptr env, const char* name, int first_type,
                                         std::size_t count);
// Calls the walker's get_dependencies.
Set_t DependencyBase_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                      node_ptr context, int filter, bool preserve_time, int time,
                                      hash_ptr memo);
// The recursion on an operand: another walker's node goes to the master's
// dispatch; this walker's node is looked up in the memo and, on a miss,
// computed by this walker's get_dependencies.
Set_t dependency_base_throw_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st,
                                             node_ptr formula, node_ptr context, int filter,
                                             bool preserve_time, int time, hash_ptr memo);
