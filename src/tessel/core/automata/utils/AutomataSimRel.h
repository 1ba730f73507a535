// A simulation relation over the locations (ids 1 to n) of one automaton,
// with a representative per location: the pair (q, r) is in the relation
// when r is in q's row, read "q simulates r". Locations related both ways
// share the representative of smaller id. Owns the rows, not the locations.
//
//   AutomataSimRel_ptr s = AutomataSimRel_create(count);
//   AutomataSimRel_insert(s, q, q);          // reflexive pairs first
//   AutomataSimRel_insert(s, q, r);
//   if (AutomataSimRel_has_key(s, q, r)) ...
//   Set_t reps = AutomataSimRel_get_all_rep(s);
//   AutomataSimRel_destroy(s);
#pragma once

#include "tessel/core/set/Set.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>

class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;

struct AutomataSimRel {
  hash_ptr* relation;               // owned: row id - 1, locations -> 1
  AutomataLoc_ptr* representatives; // owned array; entries null until set
  int count;
};
typedef AutomataSimRel* AutomataSimRel_ptr;

AutomataSimRel_ptr AutomataSimRel_create(int count);
void AutomataSimRel_destroy(AutomataSimRel_ptr self);
// Adds r to q's row; q becomes its own representative when q is r; when q
// is in r's row too, both take the representative of smaller id (q's on a
// tie). Both representatives must be set before a two-way pair is entered.
void AutomataSimRel_insert(AutomataSimRel_ptr self, AutomataLoc_ptr q, AutomataLoc_ptr r);
bool AutomataSimRel_has_key(AutomataSimRel_ptr self, AutomataLoc_ptr q, AutomataLoc_ptr r);
AutomataLoc_ptr AutomataSimRel_get_representative(AutomataSimRel_ptr self, AutomataLoc_ptr loc);
// A new Set of the representatives of ids 1 to n, each once, in that order.
Set_t AutomataSimRel_get_all_rep(AutomataSimRel_ptr self);
// Every location of the list gets the representative, and every ordered
// pair of members (each with itself included) enters the relation.
void AutomataSimRel_insert_bisimilar_list(AutomataSimRel_ptr self, Slist_ptr locations,
                                          AutomataLoc_ptr representative);
// "Simulation relation:\n", the pairs "(%d, %d)" separated by ", ", "\n".
void AutomataSimRel_print(AutomataSimRel_ptr self, FILE* file);
// Visits every representative that is set; reports and changes nothing.
void AutomataSimRel_check_consistency(AutomataSimRel_ptr self);
