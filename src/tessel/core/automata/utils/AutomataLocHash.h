// A map from locations to locations, keyed by pointer: used whenever one
// automaton is copied into another (location of the source -> its image).
// It refers to locations without owning them.
//
//   AutomataLocHash_ptr t = AutomataLocHash_create();
//   AutomataLocHash_insert(t, src_loc, copy);
//   AutomataLoc_ptr image = AutomataLocHash_find(t, src_loc);   // or null
//   AutomataLocHash_destroy(t);
#pragma once

#include "tessel/core/utils/assoc.h"

class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;

struct AutomataLocHash {
  hash_ptr table; // owned
};
typedef AutomataLocHash* AutomataLocHash_ptr;

AutomataLocHash_ptr AutomataLocHash_create();
void AutomataLocHash_destroy(AutomataLocHash_ptr self);
// Inserts or replaces.
void AutomataLocHash_insert(AutomataLocHash_ptr self, AutomataLoc_ptr key, AutomataLoc_ptr value);
AutomataLoc_ptr AutomataLocHash_find(AutomataLocHash_ptr self, AutomataLoc_ptr key);
bool AutomataLocHash_has_key(AutomataLocHash_ptr self, AutomataLoc_ptr key);
