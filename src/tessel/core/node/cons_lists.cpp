// Cons lists: chains of CONS nodes whose left holds the element and whose
// right holds the rest, the empty list being null. Every operation that
// builds a list makes new unshared cells with the node manager; the "_ns"
// variants leave their arguments alone.
#include "tessel/core/node/NodeMgr.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/Olist.h"

#include <utility>

namespace {

// Builds a list in order by appending at a tail pointer.
class ListBuilder {
public:
  // The tail pointer starts at the builder's own head_, so the first append needs no special case.
  // For the same reason a builder must not be copied: the copy's tail would still point into the
  // original.
  explicit ListBuilder(NodeMgr_ptr nodemgr) : nodemgr_(nodemgr) {}
  void push_back(node_ptr element) {
    node_ptr cell = NodeMgr_cons(nodemgr_, element, Nil);
    *tail_ = cell;
    // Keeps the address of the new cell's right link, so each append takes constant time however
    // long the list is.
    tail_ = &cell->right.nodetype;
  }
  node_ptr get() const { return head_; }

private:
  NodeMgr_ptr nodemgr_;     // maker of the cells
  node_ptr head_ = Nil;     // first cell
  node_ptr* tail_ = &head_; // where the next cell is linked
};

} // namespace

node_ptr new_list() {
  return Nil;
}

bool is_list_empty(node_ptr list) {
  return list == Nil;
}

int llength(node_ptr list) {
  int n = 0;
  for (; list != Nil; list = cdr(list))
    ++n;
  return n;
}

// Elements are compared as pointers, so an equal but separate node is not found.
bool in_list(node_ptr element, node_ptr list) {
  for (; list != Nil; list = cdr(list))
    if (car(list) == element) return true;
  return false;
}

// The list needs at least one cell, because its cdr is read before any test for the end.
node_ptr last(node_ptr list) {
  while (cdr(list) != Nil)
    list = cdr(list);
  return car(list);
}

// Only the cells are new; the elements are shared with the source list.
node_ptr copy_list(NodeMgr_ptr nodemgr, node_ptr list) {
  ListBuilder b(nodemgr);
  for (; list != Nil; list = cdr(list))
    b.push_back(car(list));
  return b.get();
}

// Relinks the cells in place, so the old head ends up last and callers must go on with the result.
node_ptr reverse(node_ptr list) {
  node_ptr result = Nil;
  while (list != Nil) {
    // The rest has to be saved first, since setcdr overwrites the only link to it.
    node_ptr next = cdr(list);
    setcdr(list, result);
    result = list;
    list = next;
  }
  return result;
}

node_ptr reverse_ns(NodeMgr_ptr nodemgr, node_ptr list) {
  node_ptr result = Nil;
  for (; list != Nil; list = cdr(list))
    result = NodeMgr_cons(nodemgr, car(list), result);
  return result;
}

// The second list is linked in, not copied, so later changes to its cells show in both. Passing
// the same non-empty list twice would close it into a cycle.
node_ptr append(node_ptr list1, node_ptr list2) {
  if (list1 == Nil) return list2;
  node_ptr cell = list1;
  while (cdr(cell) != Nil)
    cell = cdr(cell);
  setcdr(cell, list2);
  return list1;
}

node_ptr append_ns(NodeMgr_ptr nodemgr, node_ptr list1, node_ptr list2) {
  ListBuilder b(nodemgr);
  for (; list1 != Nil; list1 = cdr(list1))
    b.push_back(car(list1));
  for (; list2 != Nil; list2 = cdr(list2))
    b.push_back(car(list2));
  return b.get();
}

// Frees the cells but not their elements. The next link is read before its cell is given up.
void free_list(NodeMgr_ptr nodemgr, node_ptr list) {
  while (list != Nil) {
    node_ptr next = cdr(list);
    NodeMgr_free_node(nodemgr, list);
    list = next;
  }
}

node_ptr Node_conslist_add(NodeMgr_ptr nodemgr, node_ptr list, node_ptr element) {
  return NodeMgr_cons(nodemgr, element, list);
}

// The first list names what to leave out of the second: set (b) and list (a b c b) give (a c).
// Order is kept, and the set is searched once per element.
node_ptr node_subtract(NodeMgr_ptr nodemgr, node_ptr set, node_ptr list) {
  ListBuilder b(nodemgr);
  for (; list != Nil; list = cdr(list))
    if (!in_list(car(list), set)) b.push_back(car(list));
  return b.get();
}

// Drops every occurrence, then frees the old cells, so the list passed in is dead afterwards and
// only the result may be used.
node_ptr Node_conslist_remove(NodeMgr_ptr nodemgr, node_ptr list, node_ptr element) {
  ListBuilder b(nodemgr);
  for (node_ptr l = list; l != Nil; l = cdr(l))
    if (car(l) != element) b.push_back(car(l));
  free_list(nodemgr, list);
  return b.get();
}

// The empty list passes. Each type is tested before cdr is taken, so the right word of another
// kind of node is never followed.
bool Node_is_conslist(node_ptr node) {
  for (; node != Nil; node = cdr(node))
    if (node_get_type(node) != CONS) return false;
  return true;
}

node_ptr map(NodeMgr_ptr nodemgr, NPFN fun, node_ptr list) {
  ListBuilder b(nodemgr);
  for (; list != Nil; list = cdr(list))
    b.push_back(fun(car(list)));
  return b.get();
}

node_ptr map_param(NodeMgr_ptr nodemgr, NPFNV fun, node_ptr list, void* arg) {
  ListBuilder b(nodemgr);
  for (; list != Nil; list = cdr(list))
    b.push_back(fun(car(list), arg));
  return b.get();
}

// The first list sets the length. The second must be at least as long, and its surplus elements
// are ignored.
node_ptr map2(NodeMgr_ptr nodemgr, NPFNN fun, node_ptr list1, node_ptr list2) {
  ListBuilder b(nodemgr);
  for (; list1 != Nil; list1 = cdr(list1), list2 = cdr(list2))
    b.push_back(fun(car(list1), car(list2)));
  return b.get();
}

namespace {

// Positions count from one: (a b c d) gives (a c) when the first is kept and (b d) when it is not.
node_ptr every_other(NodeMgr_ptr nodemgr, node_ptr list, bool keep_first) {
  ListBuilder b(nodemgr);
  bool keep = keep_first;
  for (; list != Nil; list = cdr(list), keep = !keep)
    if (keep) b.push_back(car(list));
  return b.get();
}

} // namespace

node_ptr odd_elements(NodeMgr_ptr nodemgr, node_ptr list) {
  return every_other(nodemgr, list, true);
}

node_ptr even_elements(NodeMgr_ptr nodemgr, node_ptr list) {
  return every_other(nodemgr, list, false);
}

void walk(VPFN fun, node_ptr list) {
  for (; list != Nil; list = cdr(list))
    fun(car(list));
}

void swap_nodes(node_ptr* n1, node_ptr* n2) {
  std::swap(*n1, *n2);
}

node_ptr assoc_get_keys(hash_ptr hash, NodeMgr_ptr nodemgr, bool ignore_nils) {
  node_ptr keys = Nil;
  st_generator* gen = nullptr;
  node_ptr key = Nil;
  node_ptr value = Nil;
  st_foreach_item(hash, gen, &key, &value) {
    if (ignore_nils && value == Nil) continue;
    // Prepending returns the keys in the reverse of the order in which the table yields them.
    keys = NodeMgr_cons(nodemgr, key, keys);
  }
  return keys;
}

node_ptr Utils_olist_to_nodelist(NodeMgr_ptr nodemgr, Olist_ptr list) {
  node_ptr result = Nil;
  node_ptr tail = Nil;
  for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i)) {
    node_ptr cell = NodeMgr_new_node(nodemgr, CONS, static_cast<node_ptr>(Oiter_element(i)), Nil);
    if (tail == Nil)
      result = cell;
    else
      setcdr(tail, cell);
    tail = cell;
  }
  return result;
}

Olist_ptr Utils_nodelist_to_olist(node_ptr list) {
  Olist_ptr result = Olist_create();
  // Null elements are dropped, so (a Nil b) becomes an Olist of two and a round trip may shorten a
  // list.
  for (node_ptr l = list; l != Nil; l = cdr(l))
    if (car(l) != Nil) Olist_append(result, car(l));
  return result;
}
