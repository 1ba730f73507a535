// A set of locations of one automaton, as used by the subset construction:
// the members in insertion order, the hash-consed NUMBER(id) node of each
// member, and the largest member id. Membership is decided by id, so a set
// must only hold locations of one automaton. The locations are not owned.
//
//   AutomataLocSet_ptr s = AutomataLocSet_create(env);
//   AutomataLocSet_add_element(s, loc);          // once per id
//   if (AutomataLocSet_is_member_from_id(s, 3)) ...
//   for (Set_Iterator_t i = AutomataLocSet_get_first_iter(s); !Set_IsEndIter(i);
//        i = Set_GetNextIter(i))
//     use(AutomataLocSet_get_member(s, i));
//   AutomataLocSet_destroy(s);
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/object.h"

class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;

class AutomataLocSet : public EnvObject {
public:
  explicit AutomataLocSet(TesselEnv_ptr env) : EnvObject(env) {}
  AutomataLocSet(const AutomataLocSet&) = delete;
  AutomataLocSet& operator=(const AutomataLocSet&) = delete;

  void finalize(void* arg) override;

  Set_t locations = nullptr;  // owned set of the member locations
  NodeList_ptr ids = nullptr; // owned list of NUMBER(id) nodes, insertion order
  int max_id = 0;
};
typedef AutomataLocSet* AutomataLocSet_ptr;

AutomataLocSet_ptr AutomataLocSet_create(TesselEnv_ptr env);
void AutomataLocSet_destroy(AutomataLocSet_ptr self);
// Nothing when a member has the location's id already.
void AutomataLocSet_add_element(AutomataLocSet_ptr self, AutomataLoc_ptr loc);
// Adds the other's members; returns the other's largest id.
int AutomataLocSet_union(AutomataLocSet_ptr self, AutomataLocSet_ptr other);
bool AutomataLocSet_is_empty(const AutomataLocSet* self);
Set_t AutomataLocSet_get_set(const AutomataLocSet* self);
Set_Iterator_t AutomataLocSet_get_first_iter(const AutomataLocSet* self);
AutomataLoc_ptr AutomataLocSet_get_member(const AutomataLocSet* self, Set_Iterator_t iter);
bool AutomataLocSet_is_member_from_id(const AutomataLocSet* self, int id);
// Whether the hash-consed NUMBER node is the id node of a member.
bool AutomataLocSet_is_member_from_id_node(const AutomataLocSet* self, node_ptr id_node);
// Whether the location itself is a member (by pointer).
bool AutomataLocSet_is_memeber(const AutomataLocSet* self, AutomataLoc_ptr loc);
int AutomataLocSet_get_max_id(const AutomataLocSet* self);
// A new set in the same environment with the same members, ids and max id.
AutomataLocSet_ptr AutomataLocSet_copy(const AutomataLocSet* self);
