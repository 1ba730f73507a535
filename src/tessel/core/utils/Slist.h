// A singly linked list of pointers used as a stack: push and pop at the
// front, iteration from the front (the last pushed element first).
//
//   Slist_ptr s = Slist_create();
//   Slist_push(s, p);
//   for (Siter i = Slist_first(s); !Siter_is_end(i); i = Siter_next(i))
//     use(Siter_element(i));
//   void* top = Slist_pop(s);            // the list must not be empty
//   Slist_destroy(s);                    // the elements are not freed
#pragma once

#include <cstdio>

class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;

typedef void (*SlistPrintFun)(FILE* file, void* element, void* arg);

struct Snode {
  void* element;
  Snode* next;
};

struct Slist {
  int size;
  Snode* first;
};
typedef Slist* Slist_ptr;

// A cell of the list; the end is null.
struct Siter {
  Snode* node;
};

typedef int (*SlistSortFun)(void* a, void* b, void* arg);
typedef void (*SlistFreeFun)(void* element);

Slist_ptr Slist_create();
void Slist_destroy(Slist_ptr self);
// Calls fun on every element, then destroys the list.
void Slist_destroy_and_free_elements(Slist_ptr self, SlistFreeFun fun);
// Frees every cell; size 0.
void Slist_clear(Slist_ptr self);
// A copy in the same order / in reversed order.
Slist_ptr Slist_copy(Slist_ptr self);
Slist_ptr Slist_copy_reversed(Slist_ptr self);
void Slist_reverse(Slist_ptr self);

void Slist_push(Slist_ptr self, void* element);
// Removes the front cell and returns its element; the list must not be empty.
void* Slist_pop(Slist_ptr self);
// The front element; the list must not be empty.
void* Slist_top(Slist_ptr self);
int Slist_get_size(Slist_ptr self);
bool Slist_is_empty(Slist_ptr self);

// True for the same list, or equal sizes and the same pointers in order.
bool Slist_equals(Slist_ptr self, Slist_ptr other);
// Pushes other's elements, taken in other's order, one by one at the front:
// (a b) appended to (c) gives (b a c). Other is unchanged.
void Slist_append(Slist_ptr self, Slist_ptr other);
bool Slist_contains(Slist_ptr self, const void* element);
// The first cell holding the element, or the end.
Siter Slist_find(Slist_ptr self, const void* element);
// Removes every cell holding the element; true when any was removed.
bool Slist_remove(Slist_ptr self, const void* element);
// Stable merge sort by cmp(a, b, arg).
void Slist_sort(Slist_ptr self, SlistSortFun cmp, void* arg);

Siter Slist_first(Slist_ptr self);
Siter Slist_end();
bool Siter_is_end(Siter iter);
Siter Siter_next(Siter iter);
void* Siter_element(Siter iter);
// A non-end iterator with no following cell.
bool Siter_is_last(Siter iter);

// Writes each element followed by a newline: with fun(file, element, arg)
// when a function is given, otherwise with print_node.
void Slist_print(Slist_ptr self, MasterPrinter_ptr printer, SlistPrintFun fun, FILE* out,
                 void* arg);
