// A doubly linked list of pointers with stable iterators. The list header is
// laid out like a node and serves as the end position, so appending,
// inserting before the end and deleting the last node need no special case.
//
//   DLlist_ptr l = DLlist_create();
//   DLlist_append(l, p);
//   for (DLiter i = DLlist_first(l); !DLiter_is_end(i); i = DLiter_next(i))
//     use(DLiter_element(i));
//   DLiter i = DLlist_first(l);
//   i = DLlist_delete(l, i, nullptr);      // now at the following position
//   DLlist_destroy(l);                     // the elements are not freed
//
// Removing from an empty list and using an iterator of another list are
// caller errors. An iterator stays valid while its node exists.
#pragma once

#include <cstdint>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct DLnode {
  void* element;
  DLnode* prev; // null for the first node (for the header: the last node)
  DLnode* next; // the header for the last node (null for the header itself)
};

struct DLlist {
  DLnode header;      // element unused, prev the last node, next always null
  DLnode* first;      // the first node, or the header when empty
  std::uint32_t size; // number of nodes
};

typedef DLlist* DLlist_ptr;
typedef DLnode* DLiter;

DLlist_ptr DLlist_create();
// Frees the nodes and the list, not the elements.
void DLlist_destroy(DLlist_ptr self);
// New lists with the same elements in the same, or in reversed, order.
DLlist_ptr DLlist_copy(DLlist_ptr self);
DLlist_ptr DLlist_copy_reversed(DLlist_ptr self);
void DLlist_reverse(DLlist_ptr self);

// Add an element at the front or at the back; return its iterator.
DLiter DLlist_prepend(DLlist_ptr self, void* element);
DLiter DLlist_append(DLlist_ptr self, void* element);
// Remove the first or last node and return its element (list not empty).
void* DLlist_delete_first(DLlist_ptr self);
void* DLlist_delete_last(DLlist_ptr self);
// A new node after a node, or before a node or the end (before the end is an
// append); returns its iterator.
DLiter DLlist_insert_after(DLlist_ptr self, DLiter iter, void* element);
DLiter DLlist_insert_before(DLlist_ptr self, DLiter iter, void* element);
// Removes the node, stores its element in *element (when given) and returns
// the following position.
DLiter DLlist_delete(DLlist_ptr self, DLiter iter, void** element);

std::uint32_t DLlist_get_size(DLlist_ptr self);
bool DLlist_is_empty(DLlist_ptr self);
// The first position (the end when empty) and the end position.
DLiter DLlist_first(DLlist_ptr self);
DLiter DLlist_end(DLlist_ptr self);

DLiter DLiter_next(DLiter iter);
// The previous node: null before the first node; the last node for the end.
DLiter DLiter_prev(DLiter iter);
void* DLiter_element(DLiter iter);
bool DLiter_is_end(DLiter iter);
// Whether the position is the first node (not the end of an empty list).
bool DLiter_is_first(DLiter iter);

// Runs a fixed sequence of list operations, reporting on the environment's
// output stream.
void dl_list_testing_function(TesselEnv_ptr env);
