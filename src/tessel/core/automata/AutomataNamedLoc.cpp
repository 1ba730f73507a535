// Locations with a name.
#include "tessel/core/automata/AutomataNamedLoc.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataManager.h"

#include <cstdlib>
#include <cstring>

// Builds, names and tears down automaton locations that carry an owned C string. Creation
// allocates the object and then runs the init function, which sets up the base location first;
// teardown mirrors this, releasing the name before the base part and the object last. The name
// lives in malloc storage, so the setter and the teardown both release it with free.
void AutomataNamedLoc::finalize(void*) {
  automata_named_loc_deinit(this);
  delete this;
}

AutomataNamedLoc_ptr AutomataNamedLoc_create(int label_type, bool keep_support_set) {
  AutomataNamedLoc_ptr self = new AutomataNamedLoc();
  automata_named_loc_init(self, label_type, keep_support_set);
  return self;
}

// Meant for a fresh object: the name pointer is overwritten without being freed, so a name already
// held would leak.
void automata_named_loc_init(AutomataNamedLoc_ptr self, int label_type, bool keep_support_set) {
  automata_loc_init(self, label_type, keep_support_set);
  self->name = nullptr;
}

AutomataNamedLoc_ptr AutomataNamedLoc_create_from_manager(AutomataManager_ptr manager) {
  return AutomataNamedLoc_create(AutomataManager_get_label_type(manager),
                                 AutomataManager_is_keep_support_set_in_location(manager));
}

AutomataNamedLoc_ptr AutomataNamedLoc_create_and_add_to_automaton(AutomataManager_ptr manager,
                                                                  AbstractAutomaton_ptr automaton,
                                                                  bool is_final, const char* name) {
  AutomataNamedLoc_ptr self = AutomataNamedLoc_create_from_manager(manager);
  // The flag is set before the location is added because Automaton::add_loc reads it at that
  // moment to decide whether to list the location as accepting.
  AutomataLoc_set_final(self, is_final);
  AutomataNamedLoc_set_name(self, name);
  AbstractAutomaton_add_location(automaton, self);
  return self;
}

void AutomataNamedLoc_destroy(AutomataNamedLoc_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void automata_named_loc_deinit(AutomataNamedLoc_ptr self) {
  std::free(self->name);
  // Resetting to null leaves no dangling pointer behind, and a later free of it does nothing.
  self->name = nullptr;
  automata_loc_deinit(self);
}

void AutomataNamedLoc_set_name(AutomataNamedLoc_ptr self, const char* name) {
  std::free(self->name);
  self->name = name != nullptr ? strdup(name) : nullptr;
}

const char* AutomataNamedLoc_get_name(const AutomataNamedLoc* self) {
  return self->name;
}

// The null tests keep strcmp away from null, so two unnamed locations do not count as having the
// same name.
bool AutomataNamedLoc_have_same_name(const AutomataNamedLoc* self, const AutomataNamedLoc* other) {
  return self->name != nullptr && other->name != nullptr &&
         std::strcmp(self->name, other->name) == 0;
}
