// The bijective map: two pointer-keyed tables for the two directions, two
// parallel node lists for the insertion order, and the memory of the last
// (domain, codomain) pair looked up or put.
#include "tessel/core/node/BiMap.h"

namespace {

// Overwrites all the pointers without freeing what they held, so a map in use must go through
// release first.
void make_empty(BiMap_ptr self) {
  self->map = new_assoc();
  self->inverse_map = new_assoc();
  self->domain = NodeList_create();
  self->codomain = NodeList_create();
  self->last_dom = Nil;
  self->last_cod = Nil;
}

// Frees the containers but not the elements, and leaves the pointers dangling. The caller must
// delete the map or refill it at once.
void release(BiMap_ptr self) {
  free_assoc(self->map);
  free_assoc(self->inverse_map);
  NodeList_destroy(self->domain);
  NodeList_destroy(self->codomain);
}

} // namespace

BiMap_ptr BiMap_create() {
  auto* self = new BiMap;
  make_empty(self);
  return self;
}

void BiMap_destroy(BiMap_ptr self) {
  release(self);
  delete self;
}

// Both tables and both lists change together, and nothing here tests for duplicates. Putting (a,
// x) and then (a, y) would list a twice and let both x and y lead back to a.
void BiMap_put(BiMap_ptr self, node_ptr d, node_ptr c) {
  insert_assoc(self->map, d, c);
  insert_assoc(self->inverse_map, c, d);
  NodeList_append(self->domain, d);
  NodeList_append(self->codomain, c);
  self->last_dom = d;
  self->last_cod = c;
}

node_ptr BiMap_get(BiMap_ptr self, node_ptr d) {
  // The null test matters after a failed inverse lookup of c, which leaves the memory as (null,
  // c): without it, looking up null would return c. Misses are remembered too, and stay correct
  // because every put overwrites the memory.
  if (d != Nil && d == self->last_dom) return self->last_cod;
  node_ptr c = find_assoc(self->map, d);
  self->last_dom = d;
  self->last_cod = c;
  return c;
}

node_ptr BiMap_inverse_get(BiMap_ptr self, node_ptr c) {
  if (c != Nil && c == self->last_cod) return self->last_dom;
  node_ptr d = find_assoc(self->inverse_map, c);
  self->last_dom = d;
  self->last_cod = c;
  return d;
}

// Relies on null never being stored as a value. The lookup leaves its pair in the memory, so a
// BiMap_get of the same element right after needs no table.
bool BiMap_domain_contains(BiMap_ptr self, node_ptr d) {
  return BiMap_get(self, d) != Nil;
}

bool BiMap_codomain_contains(BiMap_ptr self, node_ptr c) {
  return BiMap_inverse_get(self, c) != Nil;
}

// The count matches the length of the lists only as long as no codomain element has been put
// twice.
unsigned BiMap_size(BiMap_ptr self) {
  return static_cast<unsigned>(st_count(self->inverse_map));
}

bool BiMap_is_empty(BiMap_ptr self) {
  return BiMap_size(self) == 0;
}

// Iterators, lists and tables obtained from the map before this call are invalid afterwards.
void BiMap_clear(BiMap_ptr self) {
  release(self);
  make_empty(self);
}

void BiMap_gen_iter(BiMap_ptr self, BiMapIter* iter) {
  iter->d_iter = NodeList_get_first_iter(self->domain);
  iter->c_iter = NodeList_get_first_iter(self->codomain);
}

bool BiMap_iter_is_end(BiMap_ptr, BiMapIter* iter) {
  // Testing one position is enough, since each put appends to both lists and they stay equally
  // long.
  return ListIter_is_end(iter->d_iter);
}

void BiMap_iter_next(BiMap_ptr, BiMapIter* iter) {
  iter->d_iter = ListIter_get_next(iter->d_iter);
  iter->c_iter = ListIter_get_next(iter->c_iter);
}

node_ptr BiMap_iter_get_domain_element(BiMap_ptr self, BiMapIter* iter) {
  return NodeList_get_elem_at(self->domain, iter->d_iter);
}

node_ptr BiMap_iter_get_codomain_element(BiMap_ptr self, BiMapIter* iter) {
  return NodeList_get_elem_at(self->codomain, iter->c_iter);
}

// Callers get the live list, not a copy: adding or removing elements through it would break the
// pairing with the codomain list and the tables.
NodeList_ptr BiMap_domain(BiMap_ptr self) {
  return self->domain;
}
NodeList_ptr BiMap_codomain(BiMap_ptr self) {
  return self->codomain;
}
hash_ptr BiMap_map(BiMap_ptr self) {
  return self->map;
}
hash_ptr BiMap_inverse_map(BiMap_ptr self) {
  return self->inverse_map;
}
