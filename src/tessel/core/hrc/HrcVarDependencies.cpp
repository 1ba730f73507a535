// The dependency record of a module-hierarchy node: four owned sets.
#include "tessel/core/hrc/HrcVarDependencies.h"

#include "tessel/core/node/NodeMgr.h"

HrcVarDependencies_ptr HrcVarDependencies_create(NodeMgr_ptr nodemgr) {
  return new HrcVarDependencies{nodemgr, Set_MakeEmpty(), Set_MakeEmpty(), Set_MakeEmpty(),
                                Set_MakeEmpty()};
}

// The sets go before the record that holds them, and the node manager is left alone. Sets obtained
// through the getters must not be used after this call.
void HrcVarDependencies_destroy(HrcVarDependencies_ptr self) {
  Set_ReleaseSet(self->variables);
  Set_ReleaseSet(self->defines);
  Set_ReleaseSet(self->formal_par);
  Set_ReleaseSet(self->actual_par);
  delete self;
}

NodeMgr_ptr HrcVarDependencies_get_node_manager(HrcVarDependencies_ptr self) {
  return self->nodemgr;
}

void HrcVarDependencies_add_variable(HrcVarDependencies_ptr self, node_ptr variable) {
  // The set returned by the addition has to be stored back in the field; the other add functions
  // do the same.
  self->variables = Set_AddMember(self->variables, variable);
}

void HrcVarDependencies_add_define(HrcVarDependencies_ptr self, node_ptr define) {
  self->defines = Set_AddMember(self->defines, define);
}

void HrcVarDependencies_add_parameter(HrcVarDependencies_ptr self, node_ptr formal,
                                      node_ptr actual) {
  // The formal is normalised through the node manager so that later lookups can find it, while the
  // actual is stored as given. The two sets are filled separately, so the record does not keep
  // which actual belongs to which formal.
  self->formal_par = Set_AddMember(self->formal_par, NodeMgr_find_atom(self->nodemgr, formal));
  self->actual_par = Set_AddMember(self->actual_par, actual);
}

Set_t HrcVarDependencies_get_variables_set(HrcVarDependencies_ptr self) {
  return self->variables;
}
Set_t HrcVarDependencies_get_defines_set(HrcVarDependencies_ptr self) {
  return self->defines;
}
Set_t HrcVarDependencies_get_formal_par_set(HrcVarDependencies_ptr self) {
  return self->formal_par;
}
Set_t HrcVarDependencies_get_actual_par_set(HrcVarDependencies_ptr self) {
  return self->actual_par;
}

bool HrcVarDependencies_has_formal_parameter(HrcVarDependencies_ptr self, node_ptr name) {
  // The name goes through the same normalisation as in HrcVarDependencies_add_parameter; without
  // it an equal name held in another node could be missed.
  return Set_IsMember(self->formal_par, NodeMgr_find_atom(self->nodemgr, name));
}
