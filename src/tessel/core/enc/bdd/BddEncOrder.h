// The current variable order of a BDD encoder, as a list of names and as an
// ordering file that reads back into the same order.
//
//   NodeList_ptr order = BddEnc_get_var_ordering(enc, false);  // scalar names
//   NodeList_destroy(order);
//   BddEnc_write_var_ordering(enc, "model.ord", true);         // one bit a line
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"

// The names at the levels from the top, each once: bits, or the scalar
// variable of a bit at the place of its first bit; next variables skipped.
NodeList_ptr BddEnc_get_var_ordering(BddEnc_ptr self, bool bits);
// Writes the order one name a line to the file (null or empty: the output
// stream); the file becomes the option output_order_file. A model with
// processes has its process selector first. Returns 0.
int BddEnc_write_var_ordering(BddEnc_ptr self, const char* path, bool bits);
