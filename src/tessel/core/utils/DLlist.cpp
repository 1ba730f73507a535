// The doubly linked list. Its header doubles as the end position: it is the
// last node's "next" and holds the last node as its "prev", so every
// insertion and removal is one relinking of two neighbours. Also the small
// self-test of the list that the developer command runs.
#include "tessel/core/utils/DLlist.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

namespace {

DLnode* end_of(DLlist_ptr l) {
  return &l->header;
}

// Links a new node between prev (null: at the front) and next (a node or the
// header).
DLiter link_between(DLlist_ptr l, DLnode* prev, DLnode* next, void* element) {
  auto* n = new DLnode;
  n->element = element;
  n->prev = prev;
  n->next = next;
  if (prev == nullptr)
    l->first = n;
  else
    prev->next = n;
  next->prev = n;
  ++l->size;
  return n;
}

} // namespace

DLlist_ptr DLlist_create() {
  auto* self = new DLlist;
  self->header.element = nullptr;
  self->header.prev = nullptr;
  self->header.next = nullptr;
  self->first = &self->header;
  self->size = 0;
  return self;
}

void DLlist_destroy(DLlist_ptr self) {
  DLnode* n = self->first;
  while (n != end_of(self)) {
    DLnode* next = n->next;
    delete n;
    n = next;
  }
  delete self;
}

DLlist_ptr DLlist_copy(DLlist_ptr self) {
  DLlist_ptr c = DLlist_create();
  for (DLiter i = DLlist_first(self); !DLiter_is_end(i); i = DLiter_next(i))
    DLlist_append(c, i->element);
  return c;
}

DLlist_ptr DLlist_copy_reversed(DLlist_ptr self) {
  DLlist_ptr c = DLlist_create();
  for (DLiter i = DLlist_first(self); !DLiter_is_end(i); i = DLiter_next(i))
    DLlist_prepend(c, i->element);
  return c;
}

void DLlist_reverse(DLlist_ptr self) {
  if (self->size < 2) return;
  DLnode* old_first = self->first;
  DLnode* old_last = self->header.prev;
  for (DLnode* n = old_first; n != end_of(self);) {
    DLnode* next = n->next;
    n->next = n->prev;
    n->prev = next;
    n = next;
  }
  // the old first node is now the last one, the old last the first
  old_first->next = end_of(self);
  old_last->prev = nullptr;
  self->first = old_last;
  self->header.prev = old_first;
}

DLiter DLlist_prepend(DLlist_ptr self, void* element) {
  return link_between(self, nullptr, self->first, element);
}

DLiter DLlist_append(DLlist_ptr self, void* element) {
  return link_between(self, self->header.prev, end_of(self), element);
}

void* DLlist_delete_first(DLlist_ptr self) {
  void* element = nullptr;
  DLlist_delete(self, self->first, &element);
  return element;
}

void* DLlist_delete_last(DLlist_ptr self) {
  void* element = nullptr;
  DLlist_delete(self, self->header.prev, &element);
  return element;
}

DLiter DLlist_insert_after(DLlist_ptr self, DLiter iter, void* element) {
  if (DLiter_is_end(iter)) error_unreachable_code();
  return link_between(self, iter, iter->next, element);
}

DLiter DLlist_insert_before(DLlist_ptr self, DLiter iter, void* element) {
  return link_between(self, iter->prev, iter, element);
}

DLiter DLlist_delete(DLlist_ptr self, DLiter iter, void** element) {
  if (DLiter_is_end(iter)) error_unreachable_code();
  DLnode* prev = iter->prev;
  DLnode* next = iter->next;
  if (prev == nullptr)
    self->first = next;
  else
    prev->next = next;
  next->prev = prev;
  --self->size;
  if (element != nullptr) *element = iter->element;
  delete iter;
  return next;
}

std::uint32_t DLlist_get_size(DLlist_ptr self) {
  return self->size;
}
bool DLlist_is_empty(DLlist_ptr self) {
  return self->size == 0;
}
DLiter DLlist_first(DLlist_ptr self) {
  return self->first;
}
DLiter DLlist_end(DLlist_ptr self) {
  return end_of(self);
}

DLiter DLiter_next(DLiter iter) {
  return iter->next;
}
DLiter DLiter_prev(DLiter iter) {
  return iter->prev;
}
void* DLiter_element(DLiter iter) {
  return iter->element;
}
bool DLiter_is_end(DLiter iter) {
  return iter->next == nullptr;
}
bool DLiter_is_first(DLiter iter) {
  return iter->prev == nullptr && iter->next != nullptr;
}

void dl_list_testing_function(TesselEnv_ptr env) {
  auto* streams = TesselEnv_streams(env);
  StreamMgr_print_output(streams, "TESTING DLlist class : in process ....\n");

  // builds 1..4 around the ends and the middle, then takes it apart again
  auto as_elem = [](std::uintptr_t v) { return reinterpret_cast<void*>(v); };
  DLlist_ptr l = DLlist_create();
  DLiter two = DLlist_append(l, as_elem(2));
  DLlist_prepend(l, as_elem(1));
  DLlist_insert_after(l, two, as_elem(4));
  DLlist_insert_before(l, DLiter_next(two), as_elem(3));
  DLlist_ptr r = DLlist_copy_reversed(l);
  DLlist_reverse(r);
  DLlist_ptr c = DLlist_copy(r);
  for (DLiter i = DLlist_first(c); !DLiter_is_end(i);)
    i = DLlist_delete(c, i, nullptr);
  while (!DLlist_is_empty(r)) {
    DLlist_delete_first(r);
    if (!DLlist_is_empty(r)) DLlist_delete_last(r);
  }
  DLlist_destroy(c);
  DLlist_destroy(r);
  DLlist_destroy(l);

  StreamMgr_print_output(streams, "TESTING DLlist class : DONE\n");
}
