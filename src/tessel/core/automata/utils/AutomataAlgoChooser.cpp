// The algorithm chooser of the product and subset constructions.
#include "tessel/core/automata/utils/AutomataAlgoChooser.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/automata/utils/AutomataLocSet.h"

#include <cmath>

AutomataAlgoChooser_ptr AutomataAlgoChooser_create() {
  return new AutomataAlgoChooser();
}

void AutomataAlgoChooser_destroy(AutomataAlgoChooser_ptr self) {
  Set_ReleaseSet(self->last_support);
  delete self;
}

namespace {

bool computes_support(AutomataManager_ptr manager) {
  const int algo = AutomataManager_get_algorithm_type(manager);
  return algo == AUTOMATA_ALGORITHM_ALPHABET || algo == AUTOMATA_ALGORITHM_AUTO;
}

// Starts a new last support from the given one (taken over), with the
// permanent location's support added.
void set_last_support(AutomataAlgoChooser_ptr self, Set_t support) {
  Set_ReleaseSet(self->last_support);
  if (!Set_IsEmpty(self->permanent_support)) support = Set_Union(support, self->permanent_support);
  self->last_support = support;
}

// The decision under AUTO for n transitions involved (the permanent
// location's count stands in for them when it has a support).
int choose(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager, int n) {
  const int algo = AutomataManager_get_algorithm_type(manager);
  if (algo != AUTOMATA_ALGORITHM_AUTO) return algo;
  if (!Set_IsEmpty(self->permanent_support)) n = self->permanent_transitions + 1;
  const double letters = std::pow(2.0, Set_GiveCardinality(self->last_support));
  const double pairs = static_cast<double>(n) * static_cast<double>(n);
  return letters > pairs ? AUTOMATA_ALGORITHM_LABELS : AUTOMATA_ALGORITHM_ALPHABET;
}

} // namespace

void AutomataAlgoChooser_set_permanent_location(AutomataAlgoChooser_ptr self,
                                                AutomataManager_ptr manager, AutomataLoc_ptr loc) {
  if (!computes_support(manager)) return;
  self->has_permanent = true;
  self->permanent_support = AutomataLoc_get_support_set(loc);
  self->permanent_transitions = AutomataLoc_get_transitions_count(loc);
}

int AutomataAlgoChooser_choose_from_location_couple(AutomataAlgoChooser_ptr self,
                                                    AutomataManager_ptr manager,
                                                    AutomataLoc_ptr loc1, AutomataLoc_ptr loc2) {
  if (computes_support(manager)) {
    Set_t support = Set_Copy(AutomataLoc_get_support_set(loc1));
    support = Set_Union(support, AutomataLoc_get_support_set(loc2));
    set_last_support(self, support);
  }
  return choose(self, manager,
                AutomataLoc_get_transitions_count(loc1) + AutomataLoc_get_transitions_count(loc2));
}

int AutomataAlgoChooser_choose_from_trans(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                          AutomataTransition_ptr trans) {
  if (computes_support(manager))
    set_last_support(self, AutomataLabel_get_support(AutomataTransition_get_label(trans)));
  return choose(self, manager, 1);
}

int AutomataAlgoChooser_choose_from_location_set(AutomataAlgoChooser_ptr self,
                                                 AutomataManager_ptr manager,
                                                 AutomataLocSet_ptr locs) {
  const bool support_needed = computes_support(manager);
  Set_t support = Set_MakeEmpty();
  int n = 0;
  Set_t members = AutomataLocSet_get_set(locs);
  for (Set_Iterator_t it = Set_GetFirstIter(members); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    AutomataLoc_ptr loc = AutomataLocSet_get_member(locs, it);
    n += AutomataLoc_get_transitions_count(loc);
    if (support_needed) support = Set_Union(support, AutomataLoc_get_support_set(loc));
  }
  if (support_needed)
    set_last_support(self, support);
  else
    Set_ReleaseSet(support);
  return choose(self, manager, n);
}

Set_t AutomataAlgoChooser_get_last_support(AutomataAlgoChooser_ptr self) {
  return self->last_support;
}
