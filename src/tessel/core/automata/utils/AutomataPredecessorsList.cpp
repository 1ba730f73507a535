// The predecessor lists of the locations of one automaton, by id.
#include "tessel/core/automata/utils/AutomataPredecessorsList.h"

#include "tessel/core/automata/AutomataLoc.h"

namespace {

// Keeps an array of lists indexed by location id minus 1, so ids must lie in 1 to count: id 3 uses
// lists[2]. Insertion and both ways of reading go through entry, which creates a missing list on
// first use. Even a lookup can therefore change the table.
Slist_ptr& entry(AutomataPredecessorsList_ptr self, AutomataLoc_ptr loc) {
  Slist_ptr& l = self->lists[AutomataLoc_get_id(loc) - 1];
  if (l == nullptr) l = Slist_create();
  return l;
}

} // namespace

AutomataPredecessorsList_ptr AutomataPredecessorsList_create(int count) {
  // The trailing () sets the entries to null, which entry and destroy rely on to recognise lists
  // not yet created.
  return new AutomataPredecessorsList{count, new Slist_ptr[count > 0 ? count : 0]()};
}

void AutomataPredecessorsList_destroy(AutomataPredecessorsList_ptr self) {
  for (int i = 0; i < self->count; ++i)
    if (self->lists[i] != nullptr) Slist_destroy(self->lists[i]);
  delete[] self->lists;
  delete self;
}

void AutomataPredecessorsList_insert(AutomataPredecessorsList_ptr self, AutomataLoc_ptr loc,
                                     AutomataLoc_ptr predecessor) {
  // No duplicate check: two transitions from one source give two entries.
  Slist_push(entry(self, loc), predecessor);
}

Slist_ptr AutomataPredecessorsList_get_predecessor(AutomataPredecessorsList_ptr self,
                                                   AutomataLoc_ptr loc) {
  return entry(self, loc);
}

void AutomataPredecessorsList_add_pred_to_list(AutomataPredecessorsList_ptr self,
                                               AutomataLoc_ptr loc, Slist_ptr out) {
  Slist_ptr preds = entry(self, loc);
  // Self-loops are left out and repeated predecessors are kept. Pushing at the front reverses the
  // order: a, b arrives in out as b, a.
  for (Siter i = Slist_first(preds); !Siter_is_end(i); i = Siter_next(i))
    if (Siter_element(i) != loc) Slist_push(out, Siter_element(i));
}
