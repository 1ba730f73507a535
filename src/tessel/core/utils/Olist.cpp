// The ordered singly linked list: cells with head and tail pointers, and
// iterators that are link addresses so that insertion before and deletion at
// the current position need no previous-cell pointer.
#include "tessel/core/utils/Olist.h"

#include "tessel/core/utils/ListMergeSort.h"

#include <cstddef>
#include "tessel/core/utils/UtilsIO.h"

namespace {

Onode* new_cell(void* element, Onode* next) {
  return new Onode{element, next};
}

// The cell whose `next` field is at `link` (link is not the list's first).
Onode* cell_of_next_field(Onode** link) {
  return reinterpret_cast<Onode*>(reinterpret_cast<char*>(link) - offsetof(Onode, next));
}

} // namespace

Olist_ptr Olist_create() {
  return new Olist{nullptr, nullptr, 0};
}

void Olist_destroy(Olist_ptr self) {
  Olist_clean(self);
  delete self;
}

// Only the cells are freed; the elements are left to whoever owns them.
void Olist_clean(Olist_ptr self) {
  Onode* c = self->first;
  while (c != nullptr) {
    // The successor is read before the cell holding it is deleted.
    Onode* next = c->next;
    delete c;
    c = next;
  }
  self->first = nullptr;
  self->last = nullptr;
  self->size = 0;
}

Olist_ptr Olist_copy(Olist_ptr self) {
  Olist_ptr copy = Olist_create();
  for (Onode* c = self->first; c != nullptr; c = c->next)
    Olist_append(copy, c->element);
  return copy;
}

Olist_ptr Olist_copy_reversed(Olist_ptr self) {
  Olist_ptr copy = Olist_create();
  for (Onode* c = self->first; c != nullptr; c = c->next)
    Olist_prepend(copy, c->element);
  return copy;
}

Olist_ptr Olist_copy_without_element(Olist_ptr self, const void* element) {
  Olist_ptr copy = Olist_create();
  for (Onode* c = self->first; c != nullptr; c = c->next) {
    // Elements are compared by pointer, and every occurrence is left out.
    if (c->element != element) Olist_append(copy, c->element);
  }
  return copy;
}

void Olist_reverse(Olist_ptr self) {
  Onode* reversed = nullptr;
  Onode* c = self->first;
  // The old first cell becomes the tail. For a, b, c the loop turns the links round one by one,
  // ending with first at c and last at a; an empty list leaves both null.
  self->last = c;
  while (c != nullptr) {
    Onode* next = c->next;
    c->next = reversed;
    reversed = c;
    c = next;
  }
  self->first = reversed;
}

bool Olist_is_empty(Olist_ptr self) {
  return self->first == nullptr;
}

int Olist_get_size(Olist_ptr self) {
  return self->size;
}

bool Olist_contains(Olist_ptr self, const void* element) {
  for (Onode* c = self->first; c != nullptr; c = c->next) {
    if (c->element == element) return true;
  }
  return false;
}

void Olist_append(Olist_ptr self, void* element) {
  Onode* cell = new_cell(element, nullptr);
  if (self->last != nullptr)
    self->last->next = cell;
  else
    self->first = cell;
  self->last = cell;
  ++self->size;
}

void Olist_prepend(Olist_ptr self, void* element) {
  self->first = new_cell(element, self->first);
  // In an empty list the new cell is also the tail; without this the next append would overwrite
  // first and lose it.
  if (self->last == nullptr) self->last = self->first;
  ++self->size;
}

void* Olist_delete_first(Olist_ptr self) {
  void* element = nullptr;
  // The list must not be empty, as Olist_delete reads the cell at the iterator unchecked.
  Olist_delete(self, Olist_first(self), &element);
  return element;
}

bool Olist_remove(Olist_ptr self, const void* element) {
  bool removed = false;
  Oiter i = Olist_first(self);
  while (!Oiter_is_end(i)) {
    if (Oiter_element(i) == element) {
      // The returned iterator already stands at the following element, so stepping as well would
      // skip one.
      i = Olist_delete(self, i, nullptr);
      removed = true;
    } else {
      i = Oiter_next(i);
    }
  }
  return removed;
}

void Olist_concat(Olist_ptr self, Olist_ptr other) {
  // The size is taken first so that concatenating a list to itself ends.
  int n = other->size;
  Onode* c = other->first;
  for (int i = 0; i < n; ++i, c = c->next)
    Olist_append(self, c->element);
}

void Olist_move(Olist_ptr from, Olist_ptr to, Oiter iter) {
  if (from->first == nullptr) return;
  // An empty target takes over the whole chain, and iter is not used.
  if (to->first == nullptr) {
    to->first = from->first;
    to->last = from->last;
    to->size = from->size;
  } else {
    // The tail of the moved chain is joined to the cell at iter before that link is overwritten.
    // Moving 8, 9 into 1, 2 with iter at 2 links 9 to 2, then 1 to 8, giving 1, 8, 9, 2. No cell
    // is copied.
    from->last->next = *iter.node;
    if (*iter.node == nullptr) to->last = from->last;
    *iter.node = from->first;
    to->size += from->size;
  }
  // The cells now belong to the target, so the source is emptied to keep them from being freed
  // twice.
  from->first = nullptr;
  from->last = nullptr;
  from->size = 0;
}

void Olist_move_all(Olist_ptr from, Olist_ptr to) {
  Olist_move(from, to, Olist_end(to));
}

Oiter Olist_first(Olist_ptr self) {
  return Oiter{&self->first};
}

Oiter Olist_end(Olist_ptr self) {
  // Either link holds null, so inserting before the end appends, in an empty list as well.
  return Oiter{self->last != nullptr ? &self->last->next : &self->first};
}

Oiter Olist_last(Olist_ptr self) {
  // This is the address of the last field itself, not of a link in the chain, so the iterator
  // follows the tail when later appends change it.
  return self->last != nullptr ? Oiter{&self->last} : Olist_first(self);
}

Oiter Oiter_next(Oiter iter) {
  // The iterator must not be at the end, since the cell is read to find its next link.
  return Oiter{&(*iter.node)->next};
}

bool Oiter_is_end(Oiter iter) {
  return *iter.node == nullptr;
}

void* Oiter_element(Oiter iter) {
  return (*iter.node)->element;
}

void Oiter_set_element(Oiter iter, void* element) {
  (*iter.node)->element = element;
}

bool Olist_iter_is_first(Olist_ptr self, Oiter iter) {
  // Link addresses are compared, not cells, so in an empty list the end also counts as first.
  return iter.node == &self->first;
}

bool Olist_iter_is_last(Olist_ptr self, Oiter iter) {
  // Without the null test the end of an empty list would match, as last is null there too.
  return *iter.node != nullptr && *iter.node == self->last;
}

Oiter Olist_insert_after(Olist_ptr self, Oiter iter, void* element) {
  Onode* current = *iter.node;
  Onode* cell = new_cell(element, current->next);
  current->next = cell;
  if (self->last == current) self->last = cell;
  ++self->size;
  return Oiter{&current->next};
}

Oiter Olist_insert_before(Olist_ptr self, Oiter iter, void* element) {
  // The new cell is stored through iter, which must therefore be first or some cell's next field.
  // The same iterator then stands at the new element, with the old one a step further on.
  Onode* cell = new_cell(element, *iter.node);
  *iter.node = cell;
  if (cell->next == nullptr) self->last = cell;
  ++self->size;
  return iter;
}

Oiter Olist_delete(Olist_ptr self, Oiter iter, void** element) {
  Onode* cell = *iter.node;
  *iter.node = cell->next;
  if (element != nullptr) *element = cell->element;
  // When the tail goes, its predecessor becomes last: none if the link was first, otherwise the
  // cell that contains the link.
  if (cell == self->last) {
    self->last = iter.node == &self->first ? nullptr : cell_of_next_field(iter.node);
  }
  delete cell;
  --self->size;
  return iter;
}

void Olist_sort(Olist_ptr self, OlistSortFun cmp, void* arg) {
  Onode* tail = nullptr;
  // Sorting can leave another cell at the end, so the tail is handed back through the last
  // argument; size does not change.
  self->first = list_merge_sort(self->first, cmp, arg, &tail);
  self->last = tail;
}

void Olist_map(Olist_ptr self, OlistMapFun fun) {
  for (Onode* c = self->first; c != nullptr; c = c->next)
    fun(c->element);
}

void Olist_print_node(Olist_ptr self, MasterPrinter_ptr printer, FILE* out) {
  for (Oiter it = Olist_first(self); !Oiter_is_end(it); it = Oiter_next(it)) {
    if (it.node != &self->first) std::fprintf(out, ", ");
    // Elements are untyped pointers, so this may only be used on a list of nodes.
    UtilsIO_print_node(printer, out, static_cast<node_ptr>(Oiter_element(it)));
  }
}
