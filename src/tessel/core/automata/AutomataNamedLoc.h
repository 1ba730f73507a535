// A location with a name (an owned copy, null until set): the locations of
// automata written as XMI and of machines converted into explicit automata.
//
//   AutomataNamedLoc_ptr l =
//       AutomataNamedLoc_create_and_add_to_automaton(manager, automaton, false, "idle");
//   const char* n = AutomataNamedLoc_get_name(l);
#pragma once

#include "tessel/core/automata/AutomataLoc.h"

class AbstractAutomaton;
typedef AbstractAutomaton* AbstractAutomaton_ptr;

class AutomataNamedLoc : public AutomataLoc {
public:
  AutomataNamedLoc() = default;

  void finalize(void* arg) override;

  char* name = nullptr; // owned
};
typedef AutomataNamedLoc* AutomataNamedLoc_ptr;

#define AUTOMATA_NAMED_LOC(x) (static_cast<AutomataNamedLoc_ptr>(x))

AutomataNamedLoc_ptr AutomataNamedLoc_create(int label_type, bool keep_support_set);
void automata_named_loc_init(AutomataNamedLoc_ptr self, int label_type, bool keep_support_set);
AutomataNamedLoc_ptr AutomataNamedLoc_create_from_manager(AutomataManager_ptr manager);
// Made from the manager, final flag set, name copied, then added to the
// automaton (which gives it its id).
AutomataNamedLoc_ptr AutomataNamedLoc_create_and_add_to_automaton(AutomataManager_ptr manager,
                                                                  AbstractAutomaton_ptr automaton,
                                                                  bool is_final, const char* name);
void AutomataNamedLoc_destroy(AutomataNamedLoc_ptr self);
void automata_named_loc_deinit(AutomataNamedLoc_ptr self);

// Stores a copy (null clears the name).
void AutomataNamedLoc_set_name(AutomataNamedLoc_ptr self, const char* name);
const char* AutomataNamedLoc_get_name(const AutomataNamedLoc* self);
// Both names set and equal as C strings.
bool AutomataNamedLoc_have_same_name(const AutomataNamedLoc* self, const AutomataNamedLoc* other);
