// Three location pointers: an entry of the work lists of product
// constructions (two source locations and their image). Owns nothing.
//
//   AutomataLocTriple_ptr t = AutomataLocTriple_create_from_locations(a, b, r);
//   AutomataLoc_ptr a2 = AutomataLocTriple_get_first(t);
//   AutomataLocTriple_destroy(t);
#pragma once

class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;

struct AutomataLocTriple {
  AutomataLoc_ptr first;
  AutomataLoc_ptr second;
  AutomataLoc_ptr third;
};
typedef AutomataLocTriple* AutomataLocTriple_ptr;

AutomataLocTriple_ptr AutomataLocTriple_create();
AutomataLocTriple_ptr AutomataLocTriple_create_from_locations(AutomataLoc_ptr first,
                                                              AutomataLoc_ptr second,
                                                              AutomataLoc_ptr third);
void AutomataLocTriple_destroy(AutomataLocTriple_ptr self);

AutomataLoc_ptr AutomataLocTriple_get_first(const AutomataLocTriple* self);
void AutomataLocTriple_set_first(AutomataLocTriple_ptr self, AutomataLoc_ptr loc);
AutomataLoc_ptr AutomataLocTriple_get_second(const AutomataLocTriple* self);
void AutomataLocTriple_set_second(AutomataLocTriple_ptr self, AutomataLoc_ptr loc);
AutomataLoc_ptr AutomataLocTriple_get_third(const AutomataLocTriple* self);
void AutomataLocTriple_set_third(AutomataLocTriple_ptr self, AutomataLoc_ptr loc);
