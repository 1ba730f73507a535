// Location triples of the product work lists.
#include "tessel/core/automata/utils/AutomataLocTriple.h"

// Allocates records of three location pointers and gives plain access to each field. Both create
// functions return a heap object that the caller hands to destroy.
AutomataLocTriple_ptr AutomataLocTriple_create() {
  return new AutomataLocTriple{nullptr, nullptr, nullptr};
}

// The pointers are stored as given, null included, and the locations must outlive any use made of
// them through the triple.
AutomataLocTriple_ptr AutomataLocTriple_create_from_locations(AutomataLoc_ptr first,
                                                              AutomataLoc_ptr second,
                                                              AutomataLoc_ptr third) {
  return new AutomataLocTriple{first, second, third};
}

void AutomataLocTriple_destroy(AutomataLocTriple_ptr self) {
  // Frees the record alone; the three locations are untouched.
  delete self;
}

AutomataLoc_ptr AutomataLocTriple_get_first(const AutomataLocTriple* self) {
  return self->first;
}
// The former pointer is simply overwritten, as in the other two setters.
void AutomataLocTriple_set_first(AutomataLocTriple_ptr self, AutomataLoc_ptr loc) {
  self->first = loc;
}
AutomataLoc_ptr AutomataLocTriple_get_second(const AutomataLocTriple* self) {
  return self->second;
}
void AutomataLocTriple_set_second(AutomataLocTriple_ptr self, AutomataLoc_ptr loc) {
  self->second = loc;
}
AutomataLoc_ptr AutomataLocTriple_get_third(const AutomataLocTriple* self) {
  return self->third;
}
void AutomataLocTriple_set_third(AutomataLocTriple_ptr self, AutomataLoc_ptr loc) {
  self->third = loc;
}
