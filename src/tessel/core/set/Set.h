// Node sets: members kept once each in insertion order, constant-time
// membership, used functionally. Every changing operation returns the set to
// use afterwards, so a set variable is always reassigned:
//
//   Set_t s = Set_MakeEmpty();              // null is the empty set
//   s = Set_AddMember(s, a);
//   s = Set_Union(s, other);                // other is never changed
//   s = Set_Freeze(s);                      // shared from now on
//   Set_t t = Set_Copy(s);                  // same pointer, one more holder
//   t = Set_AddMember(t, b);                // copy on write: t is a new set
//   Set_ReleaseSet(t);
//   Set_ReleaseSet(s);
//
// A frozen set is never changed again: it is shared by reference counting and
// every changing operation works on a private copy, giving up the caller's
// hold on the frozen one. No operation returns an empty record: results that
// become empty are null.
#pragma once

#include "tessel/core/node/NodeList.h"

#include <vector>
#include "tessel/core/node/node.h"

#include <cstdio>

class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;

struct Set_TAG;
typedef Set_TAG* Set_t;
// Iterators are those of the member list; the end iterator is null.
typedef ListIter_ptr Set_Iterator_t;
typedef node_ptr Set_Element_t;

// Writes one member: (file, member, argument).
typedef void (*Set_PrintFun)(FILE* file, node_ptr member, void* arg);

Set_t Set_MakeEmpty();
// The elements of a cons list, in list order.
Set_t Set_Make(node_ptr list);
Set_t Set_MakeSingleton(Set_Element_t el);
// The leaves of a UNION tree; a TWODOTS of two NUMBERs adds the NUMBER nodes
// of the range.
Set_t Set_MakeFromUnion(NodeMgr_ptr nodemgr, node_ptr expr);
// The operands of a UNION tree that are no UNION, left to right (an
// explicit stack keeps deep chains off the call stack).
std::vector<node_ptr> Set_union_operands(node_ptr expr);
Set_t Set_AddMembersFromList(Set_t set, NodeList_ptr list);
// A new set of the members from the iterator to the end.
Set_t Set_GetRest(Set_t set, Set_Iterator_t from);
// UNION(c, UNION(b, a)) for {a, b, c}; null for the empty set.
node_ptr Set_Set2Union(Set_t set, NodeMgr_ptr nodemgr);
// A cons list (new cells) of the members in reverse insertion order.
node_ptr Set_Set2Node(Set_t set, NodeMgr_ptr nodemgr);
// The set's own member list (a shared empty list for the empty set); read
// only.
NodeList_ptr Set_Set2List(Set_t set);

Set_t Set_Copy(Set_t set);
Set_t Set_Freeze(Set_t set);
bool Set_IsFrozen(Set_t set);
void Set_ReleaseSet(Set_t set);
// For sets of sets: when the set is freed, its members are released first.
void Set_ReleaseSetOfSet(Set_t set);

bool Set_IsEmpty(Set_t set);
bool Set_IsMember(Set_t set, Set_Element_t el);
int Set_GiveCardinality(Set_t set);
bool Set_IsSingleton(Set_t set);
// Whether other is a subset of set.
bool Set_Contains(Set_t set, Set_t other);
bool Set_Equals(Set_t set, Set_t other);
bool Set_Intersects(Set_t set, Set_t other);

Set_Iterator_t Set_GetFirstIter(Set_t set);
bool Set_IsEndIter(Set_Iterator_t iter);
Set_Iterator_t Set_GetNextIter(Set_Iterator_t iter);
Set_Element_t Set_GetMember(Set_t set, Set_Iterator_t iter);

// Changing operations: each returns the set to use; other is never changed.
Set_t Set_AddMember(Set_t set, Set_Element_t el);
Set_t Set_RemoveMember(Set_t set, Set_Element_t el);
Set_t Set_Difference(Set_t set, Set_t other);
Set_t Set_Union(Set_t set, Set_t other);
Set_t Set_Intersection(Set_t set, Set_t other);

// "{m1, m2, ...}": each member by the function when given, else print_node.
void Set_PrintSet(MasterPrinter_ptr printer, FILE* file, Set_t set, Set_PrintFun fun, void* arg);

// Package start and stop (nested calls are counted).
void set_pkg_init();
void set_pkg_quit();
