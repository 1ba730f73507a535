// A bijective map: answers in both directions and remembers the insertion
// order of its pairs. A one-entry memory of the last lookup lets the common
// "contains, then get" pattern cost one table lookup.
//
//   BiMap_ptr m = BiMap_create();
//   BiMap_put(m, d, c);                     // neither d nor c yet present
//   node_ptr x = BiMap_get(m, d);           // c; null when absent
//   node_ptr y = BiMap_inverse_get(m, c);   // d
//   BiMapIter it;
//   for (BiMap_gen_iter(m, &it); !BiMap_iter_is_end(m, &it); BiMap_iter_next(m, &it))
//     use(BiMap_iter_get_domain_element(m, &it), BiMap_iter_get_codomain_element(m, &it));
//   BiMap_destroy(m);                       // the elements are not freed
//
// Null elements cannot be stored (null means absent); putting an element
// already present is a caller error.
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/assoc.h"

struct BiMap {
  hash_ptr map;          // domain element -> codomain element
  hash_ptr inverse_map;  // codomain element -> domain element
  NodeList_ptr domain;   // domain elements in insertion order
  NodeList_ptr codomain; // the codomain elements, parallel to domain
  node_ptr last_dom;     // the memory of the last lookup or put
  node_ptr last_cod;
};

typedef BiMap* BiMap_ptr;

// A pair of parallel positions in the domain and codomain lists.
struct BiMapIter {
  ListIter_ptr d_iter;
  ListIter_ptr c_iter;
};

BiMap_ptr BiMap_create();
void BiMap_destroy(BiMap_ptr self);

void BiMap_put(BiMap_ptr self, node_ptr d, node_ptr c);
node_ptr BiMap_get(BiMap_ptr self, node_ptr d);
node_ptr BiMap_inverse_get(BiMap_ptr self, node_ptr c);
bool BiMap_domain_contains(BiMap_ptr self, node_ptr d);
bool BiMap_codomain_contains(BiMap_ptr self, node_ptr c);
unsigned BiMap_size(BiMap_ptr self);
bool BiMap_is_empty(BiMap_ptr self);
// Empties the map (new tables and lists) and forgets the memory.
void BiMap_clear(BiMap_ptr self);

void BiMap_gen_iter(BiMap_ptr self, BiMapIter* iter);
bool BiMap_iter_is_end(BiMap_ptr self, BiMapIter* iter);
void BiMap_iter_next(BiMap_ptr self, BiMapIter* iter);
node_ptr BiMap_iter_get_domain_element(BiMap_ptr self, BiMapIter* iter);
node_ptr BiMap_iter_get_codomain_element(BiMap_ptr self, BiMapIter* iter);

// The map's own lists and tables (owned by the map).
NodeList_ptr BiMap_domain(BiMap_ptr self);
NodeList_ptr BiMap_codomain(BiMap_ptr self);
hash_ptr BiMap_map(BiMap_ptr self);
hash_ptr BiMap_inverse_map(BiMap_ptr self);
