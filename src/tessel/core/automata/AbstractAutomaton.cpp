// The base automaton: owned locations numbered in order of addition, the
// initial set and the sink.
#include "tessel/core/automata/AbstractAutomaton.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/utils/error_stops.h"

#include <unordered_set>

// Releases the contents, then the object itself, so the automaton must have been made with new and
// must not be touched afterwards.
void AbstractAutomaton::finalize(void*) {
  abstract_automaton_deinit(this);
  delete this;
}

// Hands out the automaton's own list, not a copy: it stays owned here and dies with the automaton.
Slist_ptr AbstractAutomaton::get_location_list() {
  return locations;
}

// A set fetched earlier may be out of date after another initial location is added, since adding
// stores whatever set Set_AddMember returns.
Set_t AbstractAutomaton::get_initial_locations() {
  return initial_locations;
}

void AbstractAutomaton::add_initial_location(AutomataLoc_ptr loc) {
  abstract_automaton_add_initial_location(this, loc);
}

int AbstractAutomaton::get_location_count() {
  return location_count;
}

// Recounted on each call by summing the transitions of every listed location; nothing is cached.
int AbstractAutomaton::get_transitions_count() {
  int count = 0;
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i))
    count += AutomataLoc_get_transitions_count(static_cast<AutomataLoc_ptr>(Siter_element(i)));
  return count;
}

// The returned id is the one add_loc assigns, so it can be read only after that call.
int AbstractAutomaton::new_loc(AutomataManager_ptr manager, bool is_final) {
  AutomataLoc_ptr loc = create_loc_from_manager(manager);
  AutomataLoc_set_final(loc, is_final);
  add_loc(loc);
  return AutomataLoc_get_id(loc);
}

// The base has no text form of its own; reaching this is reported as an unreachable-code error.
void AbstractAutomaton::print(TesselEnv_ptr, FILE*) {
  error_unreachable_code_at("core/automata/AbstractAutomaton", __LINE__,
                            "abstract_automaton_print");
}

void AbstractAutomaton::print_dot(TesselEnv_ptr, FILE*) {
  error_unreachable_code_at("core/automata/AbstractAutomaton", __LINE__,
                            "abstract_automaton_print_dot");
}

// The new location belongs to no automaton and has no number from one until it goes through
// add_loc.
AutomataLoc_ptr AbstractAutomaton::create_loc(int label_type, bool keep_support_set) {
  return AutomataLoc_create(label_type, keep_support_set);
}

AutomataLoc_ptr AbstractAutomaton::create_loc_from_manager(AutomataManager_ptr manager) {
  return AutomataLoc_create_from_manager(manager);
}

// Counting before numbering makes ids start at 1: three additions get 1, 2 and 3. The list takes
// ownership, so a location may be added only once and to one automaton; a second addition would
// renumber it and have it destroyed twice.
void AbstractAutomaton::add_loc(AutomataLoc_ptr loc) {
  ++location_count;
  AutomataLoc_set_id(loc, location_count);
  Slist_push(locations, loc);
}

// Counts transitions beyond the first between the same two locations: ends 2, 2, 3, 2 from one
// location count as 2. Ends are compared by id, so they need distinct ids, as add_loc gives them.
int AbstractAutomaton::get_transitions_duplicate_count() {
  int count = 0;
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
    // A new set per location, so two locations that both lead to location 3 are not duplicates.
    std::unordered_set<int> seen;
    Slist_ptr ts = AutomataLoc_get_transitions(static_cast<AutomataLoc_ptr>(Siter_element(i)));
    for (Siter j = Slist_first(ts); !Siter_is_end(j); j = Siter_next(j)) {
      auto t = static_cast<AutomataTransition_ptr>(Siter_element(j));
      if (!seen.insert(AutomataLoc_get_id(t->end_location)).second) ++count;
    }
  }
  return count;
}

void AbstractAutomaton::set_sink_location(AutomataLoc_ptr loc) {
  abstract_automaton_set_sink_location(this, loc);
}

AutomataLoc_ptr AbstractAutomaton::get_sink_location() {
  return abstract_automaton_get_sink_location(this);
}

AbstractAutomaton_ptr AbstractAutomaton_create() {
  AbstractAutomaton_ptr self = new AbstractAutomaton();
  abstract_automaton_init(self);
  return self;
}

// Overwrites the pointers without releasing anything, so it is meant for a fresh object; on one in
// use it would leak the list and the set. A null sink means that none was chosen.
void abstract_automaton_init(AbstractAutomaton_ptr self) {
  self->sink_location = nullptr;
  self->initial_locations = Set_MakeEmpty();
  self->location_count = 0;
  self->locations = Slist_create();
  self->automaton_type = 0;
  self->label_type = 0;
}

// Locations are destroyed through the list alone. The initial set and the sink only point to them,
// so both are reset once those pointers no longer lead anywhere.
void abstract_automaton_deinit(AbstractAutomaton_ptr self) {
  if (self->locations != nullptr) {
    while (!Slist_is_empty(self->locations))
      AutomataLoc_destroy(static_cast<AutomataLoc_ptr>(Slist_pop(self->locations)));
    Slist_destroy(self->locations);
    self->locations = nullptr;
  }
  Set_ReleaseSet(self->initial_locations);
  self->initial_locations = nullptr;
  self->sink_location = nullptr;
}

void AbstractAutomaton_destroy(AbstractAutomaton_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// Only records membership: the location also has to go through add_loc to be numbered, listed and
// destroyed with the automaton. The result of Set_AddMember must be stored back, as it may be
// another set than the one passed in.
void abstract_automaton_add_initial_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc) {
  self->initial_locations = Set_AddMember(self->initial_locations, reinterpret_cast<node_ptr>(loc));
}

AutomataLoc_ptr abstract_automaton_get_sink_location(AbstractAutomaton_ptr self) {
  return self->sink_location;
}

// The sink is not owned or added to the list here, and a later call simply replaces it.
void abstract_automaton_set_sink_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc) {
  self->sink_location = loc;
}

// From here on, plain functions forward to the methods of the same purpose. They dereference self
// unchecked, so it must not be null.
Slist_ptr AbstractAutomaton_get_location_list(AbstractAutomaton_ptr self) {
  return self->get_location_list();
}
Set_t AbstractAutomaton_get_initial_locations(AbstractAutomaton_ptr self) {
  return self->get_initial_locations();
}
void AbstractAutomaton_add_initial_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc) {
  self->add_initial_location(loc);
}
int AbstractAutomaton_get_location_count(AbstractAutomaton_ptr self) {
  return self->get_location_count();
}
int AbstractAutomaton_get_transitions_count(AbstractAutomaton_ptr self) {
  return self->get_transitions_count();
}
int AbstractAutomaton_get_transitions_duplicate_count(AbstractAutomaton_ptr self) {
  return self->get_transitions_duplicate_count();
}
// Unlike in its neighbours, the manager comes before the automaton in the argument order.
int AbstractAutomaton_new_location(AutomataManager_ptr manager, AbstractAutomaton_ptr self,
                                   bool is_final) {
  return self->new_loc(manager, is_final);
}
void AbstractAutomaton_add_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc) {
  self->add_loc(loc);
}
void AbstractAutomaton_print(AbstractAutomaton_ptr self, TesselEnv_ptr env, FILE* file) {
  self->print(env, file);
}
void AbstractAutomaton_print_dot(AbstractAutomaton_ptr self, TesselEnv_ptr env, FILE* file) {
  self->print_dot(env, file);
}
void AbstractAutomaton_set_sink_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc) {
  self->set_sink_location(loc);
}
AutomataLoc_ptr AbstractAutomaton_get_sink_location(AbstractAutomaton_ptr self) {
  return self->get_sink_location();
}
