// The predecessors of every location of one automaton: entry id - 1 is the
// list of locations with a transition into the location of that id (one
// entry per transition). Owns the lists, not the locations.
//
//   AutomataPredecessorsList_ptr p = AutomataPredecessorsList_create(count);
//   AutomataPredecessorsList_insert(p, target, source);
//   Slist_ptr preds = AutomataPredecessorsList_get_predecessor(p, target);
//   AutomataPredecessorsList_destroy(p);
#pragma once

#include "tessel/core/utils/Slist.h"

class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;

struct AutomataPredecessorsList {
  int count;
  Slist_ptr* lists; // owned; entries null until first used
};
typedef AutomataPredecessorsList* AutomataPredecessorsList_ptr;

AutomataPredecessorsList_ptr AutomataPredecessorsList_create(int count);
void AutomataPredecessorsList_destroy(AutomataPredecessorsList_ptr self);
// Pushes the predecessor at the front of the location's list.
void AutomataPredecessorsList_insert(AutomataPredecessorsList_ptr self, AutomataLoc_ptr loc,
                                     AutomataLoc_ptr predecessor);
// The location's list, created empty when absent; owned by the table.
Slist_ptr AutomataPredecessorsList_get_predecessor(AutomataPredecessorsList_ptr self,
                                                   AutomataLoc_ptr loc);
// Pushes onto out every predecessor of the location other than itself.
void AutomataPredecessorsList_add_pred_to_list(AutomataPredecessorsList_ptr self,
                                               AutomataLoc_ptr loc, Slist_ptr out);
