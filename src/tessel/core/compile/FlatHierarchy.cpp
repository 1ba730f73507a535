// The flat hierarchy's sections and variable set: INIT, INVAR and TRANS are
// conjunctions grown with the expression manager's and_nil, and the model
// variables are kept in a node set.
#include "tessel/core/compile/FlatHierarchy.h"

#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/wff/ExprMgr.h"

namespace {

// The environment's expression manager, or a temporary one when the formula
// package has not stored one.
node_ptr conjoin(const FlatHierarchy* self, node_ptr a, node_ptr b) {
  TesselEnv_ptr env = SymbTable_get_environment(self->st);
  ExprMgr_ptr em = EXPR_MGR(TesselEnv_get_value(env, ENV_EXPR_MANAGER));
  if (em != nullptr) return ExprMgr_and_nil(em, a, b);
  em = ExprMgr_create(env);
  node_ptr res = ExprMgr_and_nil(em, a, b);
  ExprMgr_destroy(em);
  return res;
}

} // namespace

FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st) {
  auto* self = new FlatHierarchy;
  self->st = st;
  self->nodes = NODE_MGR(TesselEnv_get_value(SymbTable_get_environment(st), ENV_NODE_MGR));
  self->var_set = Set_MakeEmpty();
  return self;
}

void FlatHierarchy_destroy(FlatHierarchy_ptr self) {
  Set_ReleaseSet(self->var_set);
  delete self;
}

SymbTable_ptr FlatHierarchy_get_symb_table(const FlatHierarchy* self) {
  return self->st;
}

node_ptr FlatHierarchy_get_init(const FlatHierarchy* self) {
  return self->init_expr;
}

node_ptr FlatHierarchy_get_invar(const FlatHierarchy* self) {
  return self->invar_expr;
}

node_ptr FlatHierarchy_get_trans(const FlatHierarchy* self) {
  return self->trans_expr;
}

void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr expr) {
  self->init_expr = conjoin(self, self->init_expr, expr);
}

void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr expr) {
  self->invar_expr = conjoin(self, self->invar_expr, expr);
}

void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr expr) {
  self->trans_expr = conjoin(self, self->trans_expr, expr);
}

void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr name) {
  self->var_set = Set_AddMember(self->var_set, name);
}

Set_t FlatHierarchy_get_vars(const FlatHierarchy* self) {
  return self->var_set;
}

void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, FlatHierarchy_ptr other) {
  self->init_expr = conjoin(self, self->init_expr, other->init_expr);
  self->invar_expr = conjoin(self, self->invar_expr, other->invar_expr);
  self->trans_expr = conjoin(self, self->trans_expr, other->trans_expr);
  self->var_set = Set_Union(self->var_set, other->var_set);
}
