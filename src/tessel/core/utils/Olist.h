// A singly linked list of pointers with head, tail and size, whose iterator
// is the address of the link to the current cell, so that it can insert
// before, and delete at, the current position.
//
//   Olist_ptr l = Olist_create();
//   Olist_append(l, p);
//   for (Oiter i = Olist_first(l); !Oiter_is_end(i); i = Oiter_next(i))
//     use(Oiter_element(i));
//   Oiter i = Olist_first(l);
//   i = Olist_delete(l, i, nullptr);     // now at the following cell
//   Olist_destroy(l);                    // the elements are not freed
//
// Preconditions are not checked: deleting the first cell of an empty list,
// inserting after the end iterator or deleting at it are caller errors.
// The iterator of Olist_last serves to read the last element and to step to
// the end, not to insert or delete.
#pragma once

#include <cstdio>

class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;

struct Onode {
  void* element;
  Onode* next;
};

struct Olist {
  Onode* first;
  Onode* last;
  int size;
};
typedef Olist* Olist_ptr;

// The link pointing to the current cell: the list's `first` field for the
// first cell, otherwise the previous cell's `next` field. At the end when
// the link is null.
struct Oiter {
  Onode** node;
};

// Comparison of Olist_sort: negative, zero or positive.
typedef int (*OlistSortFun)(void* a, void* b, void* arg);
typedef void (*OlistMapFun)(void* element);

Olist_ptr Olist_create();
void Olist_destroy(Olist_ptr self);
// Frees every cell; the list becomes empty.
void Olist_clean(Olist_ptr self);
Olist_ptr Olist_copy(Olist_ptr self);
Olist_ptr Olist_copy_reversed(Olist_ptr self);
// A copy without the cells holding the element.
Olist_ptr Olist_copy_without_element(Olist_ptr self, const void* element);
void Olist_reverse(Olist_ptr self);

bool Olist_is_empty(Olist_ptr self);
int Olist_get_size(Olist_ptr self);
bool Olist_contains(Olist_ptr self, const void* element);

void Olist_append(Olist_ptr self, void* element);
void Olist_prepend(Olist_ptr self, void* element);
// Removes the first cell and returns its element; the list must not be empty.
void* Olist_delete_first(Olist_ptr self);
// Removes every cell holding the element; true when any was removed.
bool Olist_remove(Olist_ptr self, const void* element);
// Appends copies of other's elements; other is unchanged.
void Olist_concat(Olist_ptr self, Olist_ptr other);
// Relinks every cell of `from` into `to` before the iterator's position (at
// the end for the end iterator); an empty `to` takes over from's cells,
// whatever the iterator. `from` is left empty.
void Olist_move(Olist_ptr from, Olist_ptr to, Oiter iter);
// Relinks every cell of `from` to the end of `to`.
void Olist_move_all(Olist_ptr from, Olist_ptr to);

Oiter Olist_first(Olist_ptr self);
// The end iterator: the last cell's next field, or `first` when empty.
Oiter Olist_end(Olist_ptr self);
// An iterator at the last element (the first iterator when empty).
Oiter Olist_last(Olist_ptr self);
Oiter Oiter_next(Oiter iter);
bool Oiter_is_end(Oiter iter);
void* Oiter_element(Oiter iter);
void Oiter_set_element(Oiter iter, void* element);
bool Olist_iter_is_first(Olist_ptr self, Oiter iter);
bool Olist_iter_is_last(Olist_ptr self, Oiter iter);

// Adds a cell after the current one (not the end); returns its iterator.
Oiter Olist_insert_after(Olist_ptr self, Oiter iter, void* element);
// Adds a cell at the iterator's position (at the end for the end iterator)
// and returns the same iterator, now at the new cell.
Oiter Olist_insert_before(Olist_ptr self, Oiter iter, void* element);
// Removes the current cell, storing its element at `element` when not null;
// returns the iterator, now at the following cell.
Oiter Olist_delete(Olist_ptr self, Oiter iter, void** element);

// Stable merge sort by cmp(a, b, arg).
void Olist_sort(Olist_ptr self, OlistSortFun cmp, void* arg);
// Calls fun(element) on each element in order.
void Olist_map(Olist_ptr self, OlistMapFun fun);

// Prints the elements (nodes) with print_node, separated by ", ".
void Olist_print_node(Olist_ptr self, MasterPrinter_ptr printer, FILE* out);
