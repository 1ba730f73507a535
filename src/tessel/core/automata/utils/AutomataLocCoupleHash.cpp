// The map keyed by the ids of a pair of locations.
#include "tessel/core/automata/utils/AutomataLocCoupleHash.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

node_ptr couple_key(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr a, AutomataLoc_ptr b) {
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  return NodeMgr_find_node(
      nodes, CONS, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(AutomataLoc_get_id(a)), Nil),
      NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(AutomataLoc_get_id(b)), Nil));
}

} // namespace

void AutomataLocCoupleHash::finalize(void*) {
  clear_assoc(table);
  free_assoc(table);
  delete this;
}

AutomataLocCoupleHash_ptr AutomataLocCoupleHash_create(TesselEnv_ptr env) {
  AutomataLocCoupleHash_ptr self = new AutomataLocCoupleHash(env);
  self->table = new_assoc();
  return self;
}

void AutomataLocCoupleHash_destroy(AutomataLocCoupleHash_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void AutomataLocCoupleHash_insert(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr loc1,
                                  AutomataLoc_ptr loc2, void* value) {
  insert_assoc(self->table, couple_key(self, loc1, loc2), static_cast<node_ptr>(value));
}

void* AutomataLocCoupleHash_find(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr loc1,
                                 AutomataLoc_ptr loc2) {
  return find_assoc(self->table, couple_key(self, loc1, loc2));
}

bool AutomataLocCoupleHash_has_key(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr loc1,
                                   AutomataLoc_ptr loc2) {
  return AutomataLocCoupleHash_find(self, loc1, loc2) != nullptr;
}

node_ptr AutomataLocCoupleHash_get_keys(AutomataLocCoupleHash_ptr self) {
  return assoc_get_keys(self->table, TesselEnv_nodes(self->environment), false);
}
