// What one module-hierarchy node depends on: the variables, defines and
// parameters the hierarchy tools record while they localise a hierarchy.
// The record owns its four sets; the sets handed out stay its own.
//
//   HrcVarDependencies_ptr d = HrcVarDependencies_create(nodemgr);
//   HrcVarDependencies_add_variable(d, x);
//   HrcVarDependencies_add_parameter(d, formal, actual);
//   if (HrcVarDependencies_has_formal_parameter(d, formal)) ...
//   HrcVarDependencies_destroy(d);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

struct HrcVarDependencies {
  NodeMgr_ptr nodemgr; // not owned
  Set_t variables;     // variable names
  Set_t defines;       // define names
  Set_t formal_par;    // hash-consed formal parameter names
  Set_t actual_par;    // actual parameter expressions
};
typedef HrcVarDependencies* HrcVarDependencies_ptr;

HrcVarDependencies_ptr HrcVarDependencies_create(NodeMgr_ptr nodemgr);
void HrcVarDependencies_destroy(HrcVarDependencies_ptr self);
NodeMgr_ptr HrcVarDependencies_get_node_manager(HrcVarDependencies_ptr self);

void HrcVarDependencies_add_variable(HrcVarDependencies_ptr self, node_ptr variable);
void HrcVarDependencies_add_define(HrcVarDependencies_ptr self, node_ptr define);
// Records the hash-consed formal name and the actual expression.
void HrcVarDependencies_add_parameter(HrcVarDependencies_ptr self, node_ptr formal,
                                      node_ptr actual);

Set_t HrcVarDependencies_get_variables_set(HrcVarDependencies_ptr self);
Set_t HrcVarDependencies_get_defines_set(HrcVarDependencies_ptr self);
Set_t HrcVarDependencies_get_formal_par_set(HrcVarDependencies_ptr self);
Set_t HrcVarDependencies_get_actual_par_set(HrcVarDependencies_ptr self);
// Whether the hash-consed form of the name is a recorded formal parameter.
bool HrcVarDependencies_has_formal_parameter(HrcVarDependencies_ptr self, node_ptr name);
