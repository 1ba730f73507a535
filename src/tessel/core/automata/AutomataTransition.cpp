// Transitions: a target and an owned label.
#include "tessel/core/automata/AutomataTransition.h"

#include "tessel/core/automata/labels/AutomataLabel.h"

// Creates, reads and releases the records that link a source location to a target through a label.
// Setters only overwrite pointers, so a caller replacing a label must fetch the old one first if
// it still has to be destroyed.
AutomataTransition_ptr AutomataTransition_create() {
  return new AutomataTransition{nullptr, nullptr};
}

AutomataTransition_ptr AutomataTransition_create_from_location_label(AutomataLoc_ptr end_location,
                                                                     AutomataLabel_ptr label) {
  return new AutomataTransition{end_location, label};
}

AutomataLoc_ptr AutomataTransition_get_end_location(const AutomataTransition* self) {
  return self->end_location;
}
void AutomataTransition_set_end_location(AutomataTransition_ptr self, AutomataLoc_ptr loc) {
  self->end_location = loc;
}
AutomataLabel_ptr AutomataTransition_get_label(const AutomataTransition* self) {
  return self->label;
}
void AutomataTransition_set_label(AutomataTransition_ptr self, AutomataLabel_ptr label) {
  self->label = label;
}

void AutomataTransition_destroy(AutomataTransition_ptr self) {
  // A record from AutomataTransition_create may still have no label; the target location is left
  // alone.
  if (self->label != nullptr) AutomataLabel_destroy(self->label);
  delete self;
}
