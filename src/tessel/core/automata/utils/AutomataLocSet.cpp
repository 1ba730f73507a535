// Sets of locations of one automaton, members decided by id.
#include "tessel/core/automata/utils/AutomataLocSet.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Holds each set twice, as a Set of location pointers for iteration and as a list of NUMBER(id)
// nodes for tests by id, plus a running maximum id. Adding and uniting update all three, and the
// copy duplicates all three. Tests by id build or find the hash-consed node first, so comparing
// node pointers is enough. A new object has null containers until create or copy fills them.
node_ptr id_node(const AutomataLocSet* self, int id) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), NUMBER, NODE_FROM_INT(id), Nil);
}

} // namespace

void AutomataLocSet::finalize(void*) {
  // Releases the two owned containers before the object that points to them; self is gone once
  // this returns.
  Set_ReleaseSet(locations);
  NodeList_destroy(ids);
  delete this;
}

AutomataLocSet_ptr AutomataLocSet_create(TesselEnv_ptr env) {
  AutomataLocSet_ptr self = new AutomataLocSet(env);
  self->locations = Set_MakeEmpty();
  self->ids = NodeList_create();
  return self;
}

void AutomataLocSet_destroy(AutomataLocSet_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void AutomataLocSet_add_element(AutomataLocSet_ptr self, AutomataLoc_ptr loc) {
  const int id = AutomataLoc_get_id(loc);
  node_ptr n = id_node(self, id);
  // The id decides: a second location with a known id changes neither container.
  if (NodeList_belongs_to(self->ids, n)) return;
  NodeList_append(self->ids, n);
  self->locations = Set_AddMember(self->locations, reinterpret_cast<node_ptr>(loc));
  // The maximum starts at 0, so an empty set reports 0; adding ids 3 and then 1 leaves it at 3.
  if (id > self->max_id) self->max_id = id;
}

int AutomataLocSet_union(AutomataLocSet_ptr self, AutomataLocSet_ptr other) {
  // Pointers are merged here and ids in the loop below. The two stay in step only for sets of one
  // automaton: two locations sharing an id would both enter the pointers but give one id node.
  self->locations = Set_Union(self->locations, other->locations);
  for (ListIter_ptr it = NodeList_get_first_iter(other->ids); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr n = NodeList_get_elem_at(other->ids, it);
    if (!NodeList_belongs_to(self->ids, n)) NodeList_append(self->ids, n);
  }
  if (other->max_id > self->max_id) self->max_id = other->max_id;
  // This is not the maximum of the union: {2, 5} united with {3} keeps 5 in self and returns 3.
  return other->max_id;
}

bool AutomataLocSet_is_empty(const AutomataLocSet* self) {
  return Set_IsEmpty(self->locations);
}

Set_t AutomataLocSet_get_set(const AutomataLocSet* self) {
  return self->locations;
}

Set_Iterator_t AutomataLocSet_get_first_iter(const AutomataLocSet* self) {
  return Set_GetFirstIter(self->locations);
}

AutomataLoc_ptr AutomataLocSet_get_member(const AutomataLocSet* self, Set_Iterator_t iter) {
  return reinterpret_cast<AutomataLoc_ptr>(Set_GetMember(self->locations, iter));
}

bool AutomataLocSet_is_member_from_id(const AutomataLocSet* self, int id) {
  return NodeList_belongs_to(self->ids, id_node(self, id));
}

bool AutomataLocSet_is_member_from_id_node(const AutomataLocSet* self, node_ptr id_node) {
  return NodeList_belongs_to(self->ids, id_node);
}

bool AutomataLocSet_is_memeber(const AutomataLocSet* self, AutomataLoc_ptr loc) {
  return Set_IsMember(self->locations, reinterpret_cast<node_ptr>(loc));
}

int AutomataLocSet_get_max_id(const AutomataLocSet* self) {
  return self->max_id;
}

AutomataLocSet_ptr AutomataLocSet_copy(const AutomataLocSet* self) {
  // Built without create, whose empty set and list would need releasing before being overwritten.
  AutomataLocSet_ptr copy = new AutomataLocSet(self->environment);
  copy->locations = Set_Copy(self->locations);
  copy->ids = NodeList_copy(self->ids);
  copy->max_id = self->max_id;
  return copy;
}
