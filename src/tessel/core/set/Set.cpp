// Node sets over a NodeList (insertion order, occurrence counts for constant
// membership) with an optional reference count that marks the set frozen.
// Changing a frozen set gives up the caller's hold on it and changes a fresh
// copy (copy on write); operations that find nothing to change return the set
// as it is.
#include "tessel/core/set/Set.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"

#include <cstdint>
#include <vector>

// Keeps each set as a record around a NodeList, with null as the empty set. Changing operations go
// through set_for_change, which answers the record itself while it is unfrozen and a private copy
// once it is frozen, and results left without members turn back into null. Set_Freeze starts the
// holder count, Set_Copy raises it, and Set_ReleaseSet lowers it or frees the record, so each hold
// needs its own release. set_pkg_init must have run before Set_Set2List is asked about an empty
// set.
struct Set_TAG {
  NodeList_ptr list = nullptr; // members, each once, in insertion order
  int* fcount = nullptr;       // holders of a frozen set; null while not frozen
};

namespace {

int pkg_users = 0;                   // nested set_pkg_init calls
NodeList_ptr shared_empty = nullptr; // what Set_Set2List gives for the empty set

Set_t set_create() {
  auto* s = new Set_TAG;
  s->list = NodeList_create();
  return s;
}

// The copy gets no fcount, so it starts unfrozen whatever the source was.
Set_t set_copy_unfrozen(Set_t set) {
  auto* s = new Set_TAG;
  s->list = NodeList_copy(set->list);
  return s;
}

void set_free(Set_t set) {
  NodeList_destroy(set->list);
  delete set->fcount;
  delete set;
}

// The set a changing operation may change: the set itself unless frozen,
// else a fresh copy, the caller's hold on the frozen set being given up.
Set_t set_for_change(Set_t set) {
  if (set->fcount == nullptr) return set;
  // Copied before the release, which frees the frozen record when the caller was its last holder.
  Set_t copy = set_copy_unfrozen(set);
  Set_ReleaseSet(set);
  return copy;
}

// Frees an (unfrozen) record left without members and answers null.
Set_t set_or_null_if_empty(Set_t set) {
  // Set_IsEmpty only compares with null, so a record with an empty list must not reach a caller.
  if (NodeList_is_empty(set->list)) {
    set_free(set);
    return nullptr;
  }
  return set;
}

} // namespace

Set_t Set_MakeEmpty() {
  return nullptr;
}

Set_t Set_Make(node_ptr list) {
  Set_t s = Set_MakeEmpty();
  for (; list != Nil; list = cdr(list))
    s = Set_AddMember(s, car(list));
  return s;
}

Set_t Set_MakeSingleton(Set_Element_t el) {
  return Set_AddMember(Set_MakeEmpty(), el);
}

std::vector<node_ptr> Set_union_operands(node_ptr expr) {
  std::vector<node_ptr> operands;
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e != Nil && node_get_type(e) == UNION) {
      // The right operand is pushed first so that the left one is popped first: UNION(UNION(a, b),
      // c) comes out as a, b, c.
      todo.push_back(cdr(e));
      todo.push_back(car(e));
    } else {
      // Nil counts as an operand, so a Nil expression gives one operand rather than none.
      operands.push_back(e);
    }
  }
  return operands;
}

Set_t Set_MakeFromUnion(NodeMgr_ptr nodemgr, node_ptr expr) {
  Set_t s = Set_MakeEmpty();
  for (node_ptr e : Set_union_operands(expr)) {
    // Only a range between two NUMBERs is spelled out: 2..4 adds 2, 3 and 4, while 4..2 adds
    // nothing. Any other range stays a single member.
    if (e != Nil && node_get_type(e) == TWODOTS && car(e) != Nil && cdr(e) != Nil &&
        node_get_type(car(e)) == NUMBER && node_get_type(cdr(e)) == NUMBER) {
      // A 64-bit counter can step past the largest 32-bit bound, so the loop still ends there.
      const std::int64_t low = node_get_int(car(e));
      const std::int64_t high = node_get_int(cdr(e));
      for (std::int64_t i = low; i <= high; ++i)
        s = Set_AddMember(s, NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(i), Nil));
    } else {
      s = Set_AddMember(s, e);
    }
  }
  return s;
}

Set_t Set_AddMembersFromList(Set_t set, NodeList_ptr list) {
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    set = Set_AddMember(set, NodeList_get_elem_at(list, it));
  return set;
}

// The iterator must belong to this set; the set itself is left as it is.
Set_t Set_GetRest(Set_t set, Set_Iterator_t from) {
  Set_t rest = Set_MakeEmpty();
  for (Set_Iterator_t it = from; !Set_IsEndIter(it); it = Set_GetNextIter(it))
    rest = Set_AddMember(rest, Set_GetMember(set, it));
  return rest;
}

node_ptr Set_Set2Union(Set_t set, NodeMgr_ptr nodemgr) {
  node_ptr result = Nil;
  // A flag of its own, because a first member that is Nil would look like no result yet.
  bool first = true;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr m = Set_GetMember(set, it);
    result = first ? m : NodeMgr_find_node(nodemgr, UNION, m, result);
    first = false;
  }
  return result;
}

node_ptr Set_Set2Node(Set_t set, NodeMgr_ptr nodemgr) {
  node_ptr result = Nil;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    result = NodeMgr_cons(nodemgr, Set_GetMember(set, it), result);
  return result;
}

NodeList_ptr Set_Set2List(Set_t set) {
  // This is null outside the span between the first set_pkg_init and the last set_pkg_quit.
  if (set == nullptr) return shared_empty;
  if (set->list == nullptr) set->list = NodeList_create();
  return set->list;
}

Set_t Set_Copy(Set_t set) {
  if (set == nullptr) return nullptr;
  if (set->fcount != nullptr) {
    // A frozen set is shared by one more hold, while an unfrozen one is copied, since its owner
    // may still change it in place.
    ++*set->fcount;
    return set;
  }
  return set_copy_unfrozen(set);
}

Set_t Set_Freeze(Set_t set) {
  // The count starts at 1 for the caller's own hold, and freezing again does not raise it. Nothing
  // thaws a set, so even a sole holder changes a copy.
  if (set != nullptr && set->fcount == nullptr) set->fcount = new int(1);
  return set;
}

bool Set_IsFrozen(Set_t set) {
  return set != nullptr && set->fcount != nullptr;
}

void Set_ReleaseSet(Set_t set) {
  if (set == nullptr) return;
  // With two holders the count drops from 2 to 1 and the record stays; the last holder, or the
  // owner of an unfrozen set, frees it.
  if (set->fcount != nullptr && *set->fcount > 1) {
    --*set->fcount;
    return;
  }
  set_free(set);
}

void Set_ReleaseSetOfSet(Set_t set) {
  if (set == nullptr) return;
  if (set->fcount != nullptr && *set->fcount > 1) {
    --*set->fcount;
    return;
  }
  // Reached only with the last hold, because the other holders still need the members.
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    Set_ReleaseSet(reinterpret_cast<Set_t>(Set_GetMember(set, it)));
  set_free(set);
}

bool Set_IsEmpty(Set_t set) {
  return set == nullptr;
}

bool Set_IsMember(Set_t set, Set_Element_t el) {
  return set != nullptr && NodeList_belongs_to(set->list, el);
}

int Set_GiveCardinality(Set_t set) {
  return set == nullptr ? 0 : NodeList_get_length(set->list);
}

bool Set_IsSingleton(Set_t set) {
  return Set_GiveCardinality(set) == 1;
}

bool Set_Contains(Set_t set, Set_t other) {
  if (other == nullptr || set == other) return true;
  // Members are unique, so a smaller set cannot contain a larger one and the member loop is saved.
  if (Set_GiveCardinality(set) < Set_GiveCardinality(other)) return false;
  for (Set_Iterator_t it = Set_GetFirstIter(other); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (!Set_IsMember(set, Set_GetMember(other, it))) return false;
  return true;
}

// Insertion order plays no part: with equal counts, containment one way is equality.
bool Set_Equals(Set_t set, Set_t other) {
  if (set == other) return true;
  return Set_GiveCardinality(set) == Set_GiveCardinality(other) && Set_Contains(set, other);
}

bool Set_Intersects(Set_t set, Set_t other) {
  if (set == nullptr || other == nullptr) return false;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (Set_IsMember(other, Set_GetMember(set, it))) return true;
  return false;
}

Set_Iterator_t Set_GetFirstIter(Set_t set) {
  // Giving the end iterator for null lets the loops over a set run on the empty one without a test
  // of their own.
  return set == nullptr ? ListIter_get_end() : NodeList_get_first_iter(set->list);
}

bool Set_IsEndIter(Set_Iterator_t iter) {
  return ListIter_is_end(iter);
}

Set_Iterator_t Set_GetNextIter(Set_Iterator_t iter) {
  return ListIter_get_next(iter);
}

Set_Element_t Set_GetMember(Set_t set, Set_Iterator_t iter) {
  return NodeList_get_elem_at(set->list, iter);
}

Set_t Set_AddMember(Set_t set, Set_Element_t el) {
  // Membership is tested before set_for_change, so adding a member that is already there never
  // copies a frozen set.
  if (set == nullptr)
    set = set_create();
  else if (NodeList_belongs_to(set->list, el))
    return set;
  else
    set = set_for_change(set);
  NodeList_append(set->list, el);
  return set;
}

Set_t Set_RemoveMember(Set_t set, Set_Element_t el) {
  if (set == nullptr || !NodeList_belongs_to(set->list, el)) return set;
  set = set_for_change(set);
  // Searched only now, as the position must belong to the list being changed, which may be the
  // fresh copy.
  NodeList_remove_elem_at(set->list, NodeList_search(set->list, nullptr, el));
  return set_or_null_if_empty(set);
}

Set_t Set_Difference(Set_t set, Set_t other) {
  if (set == nullptr || other == nullptr) return set;
  set = set_for_change(set);
  NodeList_remove_elems(set->list, other->list, nullptr, nullptr);
  return set_or_null_if_empty(set);
}

// One pass over other: the members before its first one missing from set
// are skipped, the rest appended when new, so that a frozen set is copied
// only when it grows and no member is looked up twice.
Set_t Set_Union(Set_t set, Set_t other) {
  if (other == nullptr || set == other) return set;
  // The result has a hold or a copy of its own, so releasing it leaves other to its owner.
  if (set == nullptr) return NodeList_is_empty(other->list) ? set : Set_Copy(other);
  Set_Iterator_t it = Set_GetFirstIter(other);
  while (!Set_IsEndIter(it) && Set_IsMember(set, Set_GetMember(other, it)))
    it = Set_GetNextIter(it);
  if (Set_IsEndIter(it)) return set;
  set = set_for_change(set);
  // The scan stopped at a member known to be missing, so it needs no second lookup. With {a, b}
  // and {b, c, a, d}, b is skipped, c is added here and the loop adds only d.
  NodeList_append(set->list, Set_GetMember(other, it));
  for (it = Set_GetNextIter(it); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr el = Set_GetMember(other, it);
    if (!NodeList_belongs_to(set->list, el)) NodeList_append(set->list, el);
  }
  return set;
}

Set_t Set_Intersection(Set_t set, Set_t other) {
  if (set == nullptr || other == nullptr) {
    // The caller's hold is used up here as in the other changing operations, though nothing is
    // returned.
    Set_ReleaseSet(set);
    return nullptr;
  }
  // Computed as set - (set - other): {a, b, c} with {b, c, d} has a missing and leaves {b, c} in
  // the order of set. The extra Set_Copy is what Set_Difference consumes, so set is still held for
  // the next step.
  Set_t missing = Set_Difference(Set_Copy(set), other); // members of set not in other
  Set_t result = Set_Difference(set, missing);
  Set_ReleaseSet(missing);
  return result;
}

void Set_PrintSet(MasterPrinter_ptr printer, FILE* file, Set_t set, Set_PrintFun fun, void* arg) {
  std::fprintf(file, "{");
  bool first = true;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    if (!first) std::fprintf(file, ", ");
    first = false;
    node_ptr m = Set_GetMember(set, it);
    if (fun != nullptr)
      fun(file, m, arg);
    else
      print_node(printer, file, m);
  }
  std::fprintf(file, "}");
}

void set_pkg_init() {
  // Only the outermost start makes the shared list; nested ones just count.
  if (pkg_users++ == 0) shared_empty = NodeList_create();
}

void set_pkg_quit() {
  // A stop without a matching start is ignored, which keeps the count from going negative.
  if (pkg_users == 0) return;
  if (--pkg_users == 0) {
    NodeList_destroy(shared_empty);
    shared_empty = nullptr;
  }
}
