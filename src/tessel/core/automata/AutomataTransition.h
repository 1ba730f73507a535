// A transition of an explicit automaton: its target location (not owned)
// and its label (owned). Transitions are kept in the outgoing list of their
// source location, which owns them.
//
//   AutomataTransition_ptr t = AutomataTransition_create_from_location_label(target, label);
//   AutomataLoc_ptr to = AutomataTransition_get_end_location(t);
//   AutomataTransition_destroy(t);                  // destroys the label
#pragma once

class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;
class AutomataLabel;
typedef AutomataLabel* AutomataLabel_ptr;

struct AutomataTransition {
  AutomataLoc_ptr end_location; // not owned
  AutomataLabel_ptr label;      // owned
};
typedef AutomataTransition* AutomataTransition_ptr;

AutomataTransition_ptr AutomataTransition_create();
AutomataTransition_ptr AutomataTransition_create_from_location_label(AutomataLoc_ptr end_location,
                                                                     AutomataLabel_ptr label);
AutomataLoc_ptr AutomataTransition_get_end_location(const AutomataTransition* self);
void AutomataTransition_set_end_location(AutomataTransition_ptr self, AutomataLoc_ptr loc);
AutomataLabel_ptr AutomataTransition_get_label(const AutomataTransition* self);
// The old label is not destroyed.
void AutomataTransition_set_label(AutomataTransition_ptr self, AutomataLabel_ptr label);
// Destroys the label and frees the record.
void AutomataTransition_destroy(AutomataTransition_ptr self);
