// A map from sets of locations (of one automaton, ids 1 to n) to locations,
// used by the subset construction. The key of a set is the reduced decision
// tree of its characteristic function over the bits of a variable with
// values 0 to n, declared in the symbol-table layer
// "__AUTOMATA_LOC_HASH_LAYER__" and committed to the Boolean encoder: every
// node of the tree is hash-consed, so sets with the same members have the
// same key pointer. The table keeps neither the sets nor the locations.
//
//   AutomataLocSetHash_ptr h = AutomataLocSetHash_create(bool_enc, count);
//   AutomataLocSetHash_insert(h, set, loc);      // the set may be destroyed now
//   AutomataLoc_ptr l = AutomataLocSetHash_find(h, other_set_same_members);
//   AutomataLocSetHash_destroy(h);               // layer removed from the encoder
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/assoc.h"

class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;
class AutomataLocSet;
typedef AutomataLocSet* AutomataLocSet_ptr;
class BoolEnc;
typedef BoolEnc* BoolEnc_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;

#define AUTOMATA_LOC_HASH_LAYER_NAME "__AUTOMATA_LOC_HASH_LAYER__"
#define AUTOMATA_LOC_HASH_VAR_NAME "__AUTOMATA_LOC_HASH_VAR__"

struct AutomataLocSetHash {
  int max_location;  // the largest id the table handles
  node_ptr encoding; // Boolean encoding of the key variable
  SymbLayer_ptr layer;
  hash_ptr table; // owned: key node -> location
  BoolEnc_ptr bool_enc;
};
typedef AutomataLocSetHash* AutomataLocSetHash_ptr;

AutomataLocSetHash_ptr AutomataLocSetHash_create(BoolEnc_ptr bool_enc, int max_location);
// Removes the layer from the Boolean encoder (its variables stay declared).
void AutomataLocSetHash_destroy(AutomataLocSetHash_ptr self);
void AutomataLocSetHash_insert(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set,
                               AutomataLoc_ptr loc);
AutomataLoc_ptr AutomataLocSetHash_find(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set);
bool AutomataLocSetHash_has_key(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set);
