// The choice, at each step of a product or subset construction, between
// enumerating the letters over the support of the labels involved
// (AUTOMATA_ALGORITHM_ALPHABET) and combining the labels directly
// (AUTOMATA_ALGORITHM_LABELS), when the manager leaves it open
// (AUTOMATA_ALGORITHM_AUTO). The chooser also keeps the support over which
// the letters are enumerated.
//
//   AutomataAlgoChooser_ptr c = AutomataAlgoChooser_create();
//   int algo = AutomataAlgoChooser_choose_from_location_couple(c, m, l1, l2);
//   if (algo == AUTOMATA_ALGORITHM_ALPHABET)
//     letters = AutomataManager_get_alphabet(m, AutomataAlgoChooser_get_last_support(c));
//   AutomataAlgoChooser_destroy(c);
//
// Enumerating pays while the 2^|support| letters are no more than the
// square of the number of transitions involved. A permanent location (the
// initial location of the right operand of a fusion) adds its support to
// every choice and stands for all transitions but one.
#pragma once

#include "tessel/core/set/Set.h"

class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;
struct AutomataTransition;
typedef AutomataTransition* AutomataTransition_ptr;
class AutomataLocSet;
typedef AutomataLocSet* AutomataLocSet_ptr;

struct AutomataAlgoChooser {
  bool has_permanent = false;
  int permanent_transitions = 0;
  Set_t permanent_support = nullptr; // not owned: the permanent location's
  Set_t last_support = nullptr;      // owned
};
typedef AutomataAlgoChooser* AutomataAlgoChooser_ptr;

AutomataAlgoChooser_ptr AutomataAlgoChooser_create();
void AutomataAlgoChooser_destroy(AutomataAlgoChooser_ptr self);

// Only when the manager's algorithm is ALPHABET or AUTO: the location's
// support and number of transitions take part in every later choice.
void AutomataAlgoChooser_set_permanent_location(AutomataAlgoChooser_ptr self,
                                                AutomataManager_ptr manager, AutomataLoc_ptr loc);

// Each returns ALPHABET or LABELS under AUTO, else the manager's algorithm;
// under ALPHABET and AUTO each first recomputes the last support.
int AutomataAlgoChooser_choose_from_location_couple(AutomataAlgoChooser_ptr self,
                                                    AutomataManager_ptr manager,
                                                    AutomataLoc_ptr loc1, AutomataLoc_ptr loc2);
int AutomataAlgoChooser_choose_from_trans(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                          AutomataTransition_ptr trans);
int AutomataAlgoChooser_choose_from_location_set(AutomataAlgoChooser_ptr self,
                                                 AutomataManager_ptr manager,
                                                 AutomataLocSet_ptr locs);

// The support of the last choice (null before any, and always under LABELS);
// owned by the chooser.
Set_t AutomataAlgoChooser_get_last_support(AutomataAlgoChooser_ptr self);
