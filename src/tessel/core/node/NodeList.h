// A doubly linked list of nodes that also counts the occurrences of each
// element, so membership is a hash lookup. Cells come from a pool shared by
// all node lists and go back to the system only when the last list is gone.
//
//   NodeList_ptr l = NodeList_create();
//   NodeList_append(l, n);
//   for (ListIter_ptr i = NodeList_get_first_iter(l); !ListIter_is_end(i);
//        i = ListIter_get_next(i)) use(NodeList_get_elem_at(l, i));
//   if (NodeList_belongs_to(l, n)) ...
//   NodeList_destroy(l);                  // the elements are not freed
//
// Iterators stay valid across insertions; a removed cell's iterator is no
// longer valid. Inserting after, or removing at, the end iterator is a
// caller error.
#pragma once

#include "tessel/core/node/node.h"

#include <cstdio>

class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;

struct NodeList;
struct NodeListCell;
typedef NodeList* NodeList_ptr;
typedef NodeListCell* ListIter_ptr;

typedef bool (*NodeListPred)(node_ptr element, void* arg);
typedef bool (*NodeListDisposer)(node_ptr element, void* arg);
typedef bool (*NodeListForeachFun)(NodeList_ptr list, ListIter_ptr iter, void* arg);
typedef node_ptr (*NodeListMapFun)(node_ptr element);
typedef bool (*NodeListFilterFun)(node_ptr element);
// qsort comparison: receives the addresses of two node_ptr slots.
typedef int (*NodeListSortFun)(const void* a, const void* b);

NodeList_ptr NodeList_create();
// A list of the elements of a CONS list (car/cdr), in order.
NodeList_ptr NodeList_create_from_list(node_ptr list);
NodeList_ptr NodeList_create_from_element(node_ptr element);
// A new list with the same elements in the same order.
NodeList_ptr NodeList_copy(NodeList_ptr self);
void NodeList_destroy(NodeList_ptr self);

void NodeList_append(NodeList_ptr self, node_ptr element);
void NodeList_prepend(NodeList_ptr self, node_ptr element);
// Before the iterator's cell; at the end for the end iterator.
void NodeList_insert_before(NodeList_ptr self, ListIter_ptr iter, node_ptr element);
// After the iterator's cell; the iterator must not be the end.
void NodeList_insert_after(NodeList_ptr self, ListIter_ptr iter, node_ptr element);
// Removes the cell and returns its element.
node_ptr NodeList_remove_elem_at(NodeList_ptr self, ListIter_ptr iter);
// Removes, in list order, every cell whose element occurs in `other`,
// calling disposer(element, arg) (when given) after each removal; a false
// answer stops. Returns the number of cells removed.
int NodeList_remove_elems(NodeList_ptr self, NodeList_ptr other, NodeListDisposer disposer,
                          void* arg);

int NodeList_get_length(NodeList_ptr self);
bool NodeList_is_empty(NodeList_ptr self);
bool NodeList_belongs_to(NodeList_ptr self, node_ptr element);
// The number of occurrences of the element.
int NodeList_count_elem(NodeList_ptr self, node_ptr element);

void NodeList_reverse(NodeList_ptr self);
// Appends every element of `other`.
void NodeList_concat(NodeList_ptr self, NodeList_ptr other);
// Appends, in other's order, each element of `other` not yet in the list.
void NodeList_concat_unique(NodeList_ptr self, NodeList_ptr other);

// The first cell whose element satisfies pred(element, arg); without a
// predicate, the first cell whose element is `arg` itself. The end when none.
ListIter_ptr NodeList_search(NodeList_ptr self, NodeListPred pred, void* arg);
// Calls fun(list, iter, arg) on each cell from the first, stopping after a
// false answer; returns the number of calls. `fun` must not remove cells.
int NodeList_foreach(NodeList_ptr self, NodeListForeachFun fun, void* arg);
// A new list of fun(element) / of the elements satisfying pred.
NodeList_ptr NodeList_map(NodeList_ptr self, NodeListMapFun fun);
NodeList_ptr NodeList_filter(NodeList_ptr self, NodeListFilterFun pred);
// Sorts with the platform's qsort (not stable).
void NodeList_sort(NodeList_ptr self, NodeListSortFun cmp);

ListIter_ptr NodeList_get_first_iter(NodeList_ptr self);
// The last cell (the end for an empty list) and the cell before one (the
// end before the first).
ListIter_ptr NodeList_get_last_iter(NodeList_ptr self);
ListIter_ptr ListIter_get_prev(ListIter_ptr iter);
ListIter_ptr ListIter_get_next(ListIter_ptr iter);
bool ListIter_is_end(ListIter_ptr iter);
ListIter_ptr ListIter_get_end();
node_ptr NodeList_get_elem_at(NodeList_ptr self, ListIter_ptr iter);

// Prints each element with print_node followed by one blank.
void NodeList_print_nodes(NodeList_ptr self, MasterPrinter_ptr printer, FILE* out);
