// The master of the dependency walkers: hands each node to the first
// registered DependencyBase whose node-type range covers it, and keeps the
// memo operations the walkers share. The memo is the symbol table's handled
// hash "fdh", keyed by frozen Tuple5 (expression, context, filter,
// preserve-time flag, time) and emptied whenever a symbol is removed.
//
//   FormulaDependency_ptr fd = FormulaDependency_create(env);
//   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(fd),
//                                    NODE_WALKER(DependencyCore_create(env, "Dependency core")));
//   Set_t deps = FormulaDependency_get_dependencies(fd, st, expr, Nil);
//   Set_ReleaseSet(deps);
//   FormulaDependency_destroy(fd);   // destroys the walkers too
//
// Memo values are a frozen set (held by the memo), DEPENDENCY_EMPTY_SET (the
// computed set is empty) or DEPENDENCY_IN_PROGRESS (the define under this
// key is being computed).
#pragma once

#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/assoc.h"

#include <cstddef>

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class FormulaDependency;
typedef FormulaDependency* FormulaDependency_ptr;

#define FORMULA_DEPENDENCY(x) (static_cast<FormulaDependency_ptr>(x))
#define FORMULA_DEPENDENCY_CHECK_INSTANCE(x) ((void)(x))

// The name of the symbol table's dependency memo.
#define DEPENDENCY_HASH_NAME "fdh"
// Memo markers (stored as pointer values).
#define DEPENDENCY_IN_PROGRESS ((Set_t)(intptr_t)-10)
#define DEPENDENCY_EMPTY_SET ((Set_t)(intptr_t)-11)
// The time of an expression at the current state, and inside next().
#define DEPENDENCY_TIME_NONE -2
#define DEPENDENCY_TIME_NEXT -1

class FormulaDependency : public MasterNodeWalker {
public:
  // formula_dependency_init / formula_dependency_deinit.
  explicit FormulaDependency(TesselEnv_ptr env);
  ~FormulaDependency() override;

protected:
  MasterNodeWalker_ptr make_empty() const override;
};

FormulaDependency_ptr FormulaDependency_create(TesselEnv_ptr env);
void FormulaDependency_destroy(FormulaDependency_ptr self);

Set_t FormulaDependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                         node_ptr formula, node_ptr context);
Set_t FormulaDependency_get_dependencies_by_type(FormulaDependency_ptr self, SymbTable_ptr st,
                                                 node_ptr formula, node_ptr context, int filter,
                                                 bool preserve_time);
Set_t FormulaDependency_formulae_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                                  node_ptr formula1, node_ptr formula2,
                                                  node_ptr formula3);
Set_t FormulaDependency_formulae_get_dependencies_by_type(FormulaDependency_ptr self,
                                                          SymbTable_ptr st, node_ptr formula1,
                                                          node_ptr formula2, node_ptr formula3,
                                                          int filter, bool preserve_time);

// Empties the memo "fdh" of the table when it holds more than `most`
// entries: the bound of a memo that passing expressions (the observations
// of a monitor) fill; what is asked again is computed again. Not to be
// called while a dependency is being computed.
void FormulaDependency_bound_memo(FormulaDependency_ptr self, SymbTable_ptr st, std::size_t most);

// The memo "fdh" of the table (created on first use).
hash_ptr formula_dependency_get_hash(FormulaDependency_ptr self, SymbTable_ptr st);
// The dispatch: the first walker that can handle the node (none: the empty
// set), through the memo.
Set_t formula_dependency_get_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                          node_ptr formula, node_ptr context, int filter,
                                          bool preserve_time, int time, hash_ptr memo);
// What a flattened name contributes (a variable, parameter, function,
// define, array define, variable array or constant).
Set_t formula_dependency_get_definition_dependencies(FormulaDependency_ptr self, SymbTable_ptr st,
                                                     node_ptr name, int filter, bool preserve_time,
                                                     int time, hash_ptr memo);

// Fills and freezes a key in the caller's storage.
void formula_dependency_mk_hash_key(node_ptr formula, node_ptr context, int filter,
                                    bool preserve_time, int time, Tuple5_ptr key);
// The stored value (a set or a marker) or null.
Set_t formula_dependency_lookup_hash(hash_ptr memo, Tuple5_ptr key);
// Stores the value under a new heap copy of the key; a set is frozen and a
// reference of its own is stored, so the caller keeps its reference.
void formula_dependency_insert_hash(hash_ptr memo, Tuple5_ptr key, Set_t value);
// Replaces the value of an existing entry the same way, keeping its key.
void formula_dependency_close_define_hash(hash_ptr memo, Tuple5_ptr key, Set_t value);

// Reports the name as recursively defined (a located error; does not
// return). Used on finding the in-progress marker of a define.
[[noreturn]] void formula_dependency_report_circular(SymbTable_ptr st, node_ptr name);
