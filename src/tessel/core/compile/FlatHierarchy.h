// The flat hierarchy: the record of a flattened model. For now it holds the
// INIT, INVAR and TRANS sections (conjunctions) and the set of model
// variables, over a symbol table it does not own.
//
//   FlatHierarchy_ptr fh = FlatHierarchy_create(st);
//   FlatHierarchy_add_trans(fh, ExprMgr_iff(em, m, i));   // TRANS &= (m <-> i)
//   FlatHierarchy_add_var(fh, m);
//   FlatHierarchy_mergeinto(main_fh, fh);
//   FlatHierarchy_destroy(fh);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

struct FlatHierarchy {
  SymbTable_ptr st = nullptr;   // not owned
  NodeMgr_ptr nodes = nullptr;  // the environment's node manager; not owned
  node_ptr init_expr = nullptr; // INIT section, an AND tree
  node_ptr invar_expr = nullptr;
  node_ptr trans_expr = nullptr;
  Set_t var_set = nullptr; // the model variables; owned
};
typedef FlatHierarchy* FlatHierarchy_ptr;

#define FLAT_HIERARCHY(x) (static_cast<FlatHierarchy_ptr>(x))
#define FLAT_HIERARCHY_CHECK_INSTANCE(x) ((void)(x))

// A new hierarchy over the table: every section null, no variable.
FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st);
void FlatHierarchy_destroy(FlatHierarchy_ptr self);
SymbTable_ptr FlatHierarchy_get_symb_table(const FlatHierarchy* self);

node_ptr FlatHierarchy_get_init(const FlatHierarchy* self);
node_ptr FlatHierarchy_get_invar(const FlatHierarchy* self);
node_ptr FlatHierarchy_get_trans(const FlatHierarchy* self);
// Conjoin the expression to the section (ExprMgr_and_nil).
void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr expr);
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr expr);
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr expr);
// Adds the name to the variable set.
void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr name);
// The variable set (owned by the hierarchy; null when empty).
Set_t FlatHierarchy_get_vars(const FlatHierarchy* self);
// Conjoins each section of the source into the destination's and adds the
// source's variables to the destination's set.
void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, const FlatHierarchy* other);
