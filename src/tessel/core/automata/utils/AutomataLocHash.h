// A map from locations to locations, keyed by pointer: used whenever one
// automaton is copied into another (location of the source -> its image).
// It refers to locations without owning them.
//
//   AutomataLocHash_ptr t = AutomataLocHash_create();
//   AutomataLocHash_insert(t, src_loc, copy);
//   AutomataLoc_ptr image = AutomataLocHash_find(t, src_loc);   // or null
//   AutomataLocHash_destroy(t);
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;

// Open addressing over a power-of-two array of slots (a null key is a free
// slot): an insertion takes no allocation of its own, which matters when
// products and copies of hundreds of thousands of locations are made.
struct AutomataLocHash {
  std::vector<std::pair<AutomataLoc_ptr, AutomataLoc_ptr>> slots;
  std::size_t used = 0;
};
typedef AutomataLocHash* AutomataLocHash_ptr;

AutomataLocHash_ptr AutomataLocHash_create();
void AutomataLocHash_destroy(AutomataLocHash_ptr self);
// Maps key to value (replacing the value it had); key is not null.
void AutomataLocHash_insert(AutomataLocHash_ptr self, AutomataLoc_ptr key, AutomataLoc_ptr value);
AutomataLoc_ptr AutomataLocHash_find(AutomataLocHash_ptr self, AutomataLoc_ptr key);
bool AutomataLocHash_has_key(AutomataLocHash_ptr self, AutomataLoc_ptr key);
