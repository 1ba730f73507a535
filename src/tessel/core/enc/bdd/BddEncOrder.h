// The current variable order of a BDD encoder, as a list of names and as an
// ordering file that reads back into the same order, and a new order forced
// on an encoder that already has its variables.
//
//   NodeList_ptr order = BddEnc_get_var_ordering(enc, false);  // scalar names
//   NodeList_destroy(order);
//   BddEnc_write_var_ordering(enc, "model.ord", true);         // one bit a line
//   BddEnc_force_order_from_file(enc, f);                      // f: an open ordering file
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"

#include <cstdio>

// The names at the levels from the top, each once: bits, or the scalar
// variable of a bit at the place of its first bit; next variables skipped.
NodeList_ptr BddEnc_get_var_ordering(BddEnc_ptr self, bool bits);
// The scalar variables of the list that BddEnc_get_var_ordering(self,
// false) lists, in its order, found from their own bits' levels (the other
// variables of the encoder are not visited). The caller destroys the list.
NodeList_ptr BddEnc_get_var_ordering_of(BddEnc_ptr self, NodeList_ptr vars);
// Writes the order one name a line to the file (null or empty: the output
// stream); the file becomes the option output_order_file. A model with
// processes has its process selector first. Returns 0.
int BddEnc_write_var_ordering(BddEnc_ptr self, const char* path, bool bits);

// Moves the encoded variables into the order of the groups (the groups stay
// the caller's): each group's names together, groups in number order, the
// variables no group names where the option vars_order_type puts them. Each
// group gets a block of levels that reordering keeps together. Every name of
// the groups must be an encoded variable.
void BddEnc_force_order(BddEnc_ptr self, OrdGroups_ptr groups);
// Reads an ordering file from the stream (not closed) and forces its order.
void BddEnc_force_order_from_file(BddEnc_ptr self, FILE* file);
