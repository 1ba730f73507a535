// The stack-like singly linked list: a front pointer and a size, one cell
// per element, and the shared stable merge sort.
#include "tessel/core/utils/Slist.h"

#include "tessel/core/utils/ListMergeSort.h"
#include "tessel/core/utils/UtilsIO.h"

// Keeps a chain of heap cells in which the newest element sits in front, so pushing and popping
// touch only the first cell. The size is stored beside the front pointer, and each function that
// adds or removes cells must keep the two in step. Walks go through a Siter, which is just a cell
// pointer and ends at null. Elements are plain pointers compared by address; only the cells belong
// to the list.
Slist_ptr Slist_create() {
  return new Slist{0, nullptr};
}

void Slist_destroy(Slist_ptr self) {
  Slist_clear(self);
  delete self;
}

void Slist_destroy_and_free_elements(Slist_ptr self, SlistFreeFun fun) {
  // The step to c->next is taken after fun returns, so fun may free the element but must not
  // change this list. An element held by two cells is passed to fun twice.
  for (Snode* c = self->first; c != nullptr; c = c->next)
    fun(c->element);
  Slist_destroy(self);
}

void Slist_clear(Slist_ptr self) {
  Snode* c = self->first;
  while (c != nullptr) {
    // The link is read before the delete, because the cell can't be read afterwards.
    Snode* next = c->next;
    delete c;
    c = next;
  }
  self->first = nullptr;
  self->size = 0;
}

Slist_ptr Slist_copy(Slist_ptr self) {
  Slist_ptr copy = Slist_create();
  // tail is the address of the link to fill next: first copy->first, then the next field of the
  // newest cell. This keeps the order without a special case for the first cell.
  Snode** tail = &copy->first;
  for (Snode* c = self->first; c != nullptr; c = c->next) {
    *tail = new Snode{c->element, nullptr};
    tail = &(*tail)->next;
  }
  copy->size = self->size;
  return copy;
}

// Pushing at the front while walking from the front turns the order round: (a b c) is copied as (c
// b a).
Slist_ptr Slist_copy_reversed(Slist_ptr self) {
  Slist_ptr copy = Slist_create();
  for (Snode* c = self->first; c != nullptr; c = c->next)
    Slist_push(copy, c->element);
  return copy;
}

void Slist_reverse(Slist_ptr self) {
  Snode* reversed = nullptr;
  Snode* c = self->first;
  // Each pass moves one cell from c to the front of reversed. For (a b c), reversed grows as (a),
  // (b a), (c b a).
  while (c != nullptr) {
    Snode* next = c->next;
    c->next = reversed;
    reversed = c;
    c = next;
  }
  self->first = reversed;
}

void Slist_push(Slist_ptr self, void* element) {
  self->first = new Snode{element, self->first};
  ++self->size;
}

void* Slist_pop(Slist_ptr self) {
  // There is no test for an empty list; the caller must make it, since c is dereferenced at once.
  Snode* c = self->first;
  void* element = c->element;
  self->first = c->next;
  delete c;
  --self->size;
  return element;
}

void* Slist_top(Slist_ptr self) {
  return self->first->element;
}

int Slist_get_size(Slist_ptr self) {
  return self->size;
}

bool Slist_is_empty(Slist_ptr self) {
  return self->first == nullptr;
}

bool Slist_equals(Slist_ptr self, Slist_ptr other) {
  if (self == other) return true;
  if (self->size != other->size) return false;
  // Testing only a for the end is enough, because the sizes were found equal and b runs out at the
  // same step.
  for (Snode *a = self->first, *b = other->first; a != nullptr; a = a->next, b = b->next) {
    if (a->element != b->element) return false;
  }
  return true;
}

void Slist_append(Slist_ptr self, Slist_ptr other) {
  // The size is taken first so that appending a list to itself ends.
  int n = other->size;
  Snode* c = other->first;
  for (int i = 0; i < n; ++i, c = c->next)
    Slist_push(self, c->element);
}

bool Slist_contains(Slist_ptr self, const void* element) {
  return !Siter_is_end(Slist_find(self, element));
}

Siter Slist_find(Slist_ptr self, const void* element) {
  for (Snode* c = self->first; c != nullptr; c = c->next) {
    if (c->element == element) return Siter{c};
  }
  return Slist_end();
}

bool Slist_remove(Slist_ptr self, const void* element) {
  bool removed = false;
  // link is the address of the pointer that leads to the current cell, so unlinking the front cell
  // works like unlinking an inner one.
  Snode** link = &self->first;
  while (*link != nullptr) {
    Snode* c = *link;
    if (c->element == element) {
      *link = c->next;
      delete c;
      --self->size;
      removed = true;
    } else {
      // The link advances only past a kept cell. After a removal it already leads to the following
      // cell, so removing a from (a a b) catches both copies.
      link = &c->next;
    }
  }
  return removed;
}

void Slist_sort(Slist_ptr self, SlistSortFun cmp, void* arg) {
  Snode* tail = nullptr;
  // The front may be a different cell after sorting, so it is stored back. The tail is dropped, as
  // the list has no field for it.
  self->first = list_merge_sort(self->first, cmp, arg, &tail);
}

Siter Slist_first(Slist_ptr self) {
  return Siter{self->first};
}

Siter Slist_end() {
  return Siter{nullptr};
}

bool Siter_is_end(Siter iter) {
  return iter.node == nullptr;
}

Siter Siter_next(Siter iter) {
  return Siter{iter.node->next};
}

void* Siter_element(Siter iter) {
  return iter.node->element;
}

bool Siter_is_last(Siter iter) {
  return iter.node != nullptr && iter.node->next == nullptr;
}

void Slist_print(Slist_ptr self, MasterPrinter_ptr printer, SlistPrintFun fun, FILE* out,
                 void* arg) {
  for (Siter it = Slist_first(self); !Siter_is_end(it); it = Siter_next(it)) {
    // Without fun, each element is cast to node_ptr unchecked, so the list must then hold nodes.
    if (fun != nullptr)
      fun(out, Siter_element(it), arg);
    else
      UtilsIO_print_node(printer, out, static_cast<node_ptr>(Siter_element(it)));
    std::fprintf(out, "\n");
  }
}
