// The base of every explicit automaton: the owned locations numbered 1, 2,
// ... in order of addition (the list holds the most recent first), a set of
// initial locations, an optional sink (a non-accepting location whose only
// transition is a self-loop labelled true) and the automaton's type and
// label kind. Printing is left to derived automata; the base stops the
// program (unreachable code, status 4).
//
//   int id = AbstractAutomaton_new_location(manager, a, true);
//   AbstractAutomaton_add_location(a, loc);          // gives loc its id
//   Slist_ptr locs = AbstractAutomaton_get_location_list(a);
//
// Derived automata construct with `new`, call the init of their base and
// override finalize to release their own members, call the base's deinit
// and delete themselves.
#pragma once

#include "tessel/core/set/Set.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/object.h"

#include <cstdio>

class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;

class AbstractAutomaton : public Object {
public:
  AbstractAutomaton() = default;
  AbstractAutomaton(const AbstractAutomaton&) = delete;
  AbstractAutomaton& operator=(const AbstractAutomaton&) = delete;

  void finalize(void* arg) override;

  virtual Slist_ptr get_location_list();
  virtual Set_t get_initial_locations();
  virtual void add_initial_location(AutomataLoc_ptr loc);
  virtual int get_location_count();
  virtual int get_transitions_count();
  virtual int new_loc(AutomataManager_ptr manager, bool is_final);
  virtual void print(TesselEnv_ptr env, FILE* file);
  virtual void print_dot(TesselEnv_ptr env, FILE* file);
  virtual AutomataLoc_ptr create_loc(int label_type, bool keep_support_set);
  virtual AutomataLoc_ptr create_loc_from_manager(AutomataManager_ptr manager);
  virtual void add_loc(AutomataLoc_ptr loc);
  virtual int get_transitions_duplicate_count();
  virtual void set_sink_location(AutomataLoc_ptr loc);
  virtual AutomataLoc_ptr get_sink_location();

  AutomataLoc_ptr sink_location = nullptr; // one of locations, or null
  Set_t initial_locations = nullptr;       // owned set of (not owned) locations
  int location_count = 0;                  // also the last id given
  Slist_ptr locations = nullptr;           // owned, with the locations
  int automaton_type = 0;                  // AutomataType
  int label_type = 0;                      // AutomataLabelType
};
typedef AbstractAutomaton* AbstractAutomaton_ptr;

#define ABSTRACT_AUTOMATON(x) (static_cast<AbstractAutomaton_ptr>(x))

// No locations, no initial location, no sink, type and label kind 0.
AbstractAutomaton_ptr AbstractAutomaton_create();
void abstract_automaton_init(AbstractAutomaton_ptr self);
// What finalize releases (every location, the list, the initial set),
// without freeing the record.
void abstract_automaton_deinit(AbstractAutomaton_ptr self);
void AbstractAutomaton_destroy(AbstractAutomaton_ptr self);

// The base slots, callable directly by derived automata.
void abstract_automaton_add_initial_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc);
AutomataLoc_ptr abstract_automaton_get_sink_location(AbstractAutomaton_ptr self);
void abstract_automaton_set_sink_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc);

// Each forwards to the automaton's slot.
Slist_ptr AbstractAutomaton_get_location_list(AbstractAutomaton_ptr self);
Set_t AbstractAutomaton_get_initial_locations(AbstractAutomaton_ptr self);
void AbstractAutomaton_add_initial_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc);
int AbstractAutomaton_get_location_count(AbstractAutomaton_ptr self);
// The sum of the locations' transition counts.
int AbstractAutomaton_get_transitions_count(AbstractAutomaton_ptr self);
// Per location, the transitions whose target is the target of an earlier
// transition of that location; the total.
int AbstractAutomaton_get_transitions_duplicate_count(AbstractAutomaton_ptr self);
// A location made by the automaton from the manager, added; its id.
int AbstractAutomaton_new_location(AutomataManager_ptr manager, AbstractAutomaton_ptr self,
                                   bool is_final);
// Gives the location the next id and puts it at the front of the list.
void AbstractAutomaton_add_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc);
void AbstractAutomaton_print(AbstractAutomaton_ptr self, TesselEnv_ptr env, FILE* file);
void AbstractAutomaton_print_dot(AbstractAutomaton_ptr self, TesselEnv_ptr env, FILE* file);
void AbstractAutomaton_set_sink_location(AbstractAutomaton_ptr self, AutomataLoc_ptr loc);
AutomataLoc_ptr AbstractAutomaton_get_sink_location(AbstractAutomaton_ptr self);
