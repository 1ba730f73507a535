// A location (state) of an explicit automaton: its number within the
// automaton (-1 until added to one), whether it is accepting, what is known
// of its determinism (AutomataType) and completeness, and its outgoing
// transitions, the most recently added first. Every label of its
// transitions has the location's label kind. The location owns its
// transitions (and through them their labels) and its support set, never
// the target locations.
//
//   AutomataLoc_ptr l = AutomataLoc_create_from_manager(manager);
//   AutomataLoc_create_transition(l, target, label, errors);   // takes label
//   AutomataLoc_merge_duplicates(l);        // one transition per target
//   AutomataLoc_update_is_complete(l, sink, bdd_enc);
//   AutomataLoc_print_dot(l, env, file);
//   AutomataLoc_destroy(l);
//
// Derived locations construct with `new`, call the init of their base and
// override finalize to release their own members, call the base's deinit
// and delete themselves.
#pragma once

#include "tessel/core/set/Set.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/object.h"

#include <cstdio>

class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
class AutomataLabel;
typedef AutomataLabel* AutomataLabel_ptr;
struct AutomataTransition;
typedef AutomataTransition* AutomataTransition_ptr;
class ErrorMgr;
typedef ErrorMgr* ErrorMgr_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;

class AutomataLoc : public Object {
public:
  AutomataLoc() = default;
  AutomataLoc(const AutomataLoc&) = delete;
  AutomataLoc& operator=(const AutomataLoc&) = delete;

  void finalize(void* arg) override;

  int id = -1;
  bool is_final = false;
  int type = 0; // AutomataType
  int label_type = 0;
  bool is_complete = false;
  int transitions_count = 0;
  Slist_ptr transitions = nullptr; // owned AutomataTransition records
  bool keep_support_set = false;
  Set_t support_set = nullptr; // owned
};
typedef AutomataLoc* AutomataLoc_ptr;

#define AUTOMATA_LOC(x) (static_cast<AutomataLoc_ptr>(x))

// Id -1, not final, type 0, not complete, no transitions, empty support.
AutomataLoc_ptr AutomataLoc_create(int label_type, bool keep_support_set);
void automata_loc_init(AutomataLoc_ptr self, int label_type, bool keep_support_set);
// Label kind and keep-support flag of the manager.
AutomataLoc_ptr AutomataLoc_create_from_manager(AutomataManager_ptr manager);
void AutomataLoc_destroy(AutomataLoc_ptr self);
// What finalize releases (transitions, their list, the support set),
// without freeing the record.
void automata_loc_deinit(AutomataLoc_ptr self);

int AutomataLoc_get_id(const AutomataLoc* self);
void AutomataLoc_set_id(AutomataLoc_ptr self, int id);
bool AutomataLoc_is_final(const AutomataLoc* self);
// Does not update any automaton's list of accepting locations.
void AutomataLoc_set_final(AutomataLoc_ptr self, bool is_final);
int AutomataLoc_get_type(const AutomataLoc* self);
void AutomataLoc_set_type(AutomataLoc_ptr self, int type);
bool AutomataLoc_is_complete(const AutomataLoc* self);
void AutomataLoc_set_is_complete(AutomataLoc_ptr self, bool is_complete);
int AutomataLoc_get_transitions_count(const AutomataLoc* self);
// The list itself (not a copy).
Slist_ptr AutomataLoc_get_transitions(const AutomataLoc* self);

// Adds a transition to the target at the front of the list; the location
// takes the label. A label of another kind than the location's is the
// package's wrong-label-type error.
AutomataTransition_ptr AutomataLoc_create_transition(AutomataLoc_ptr self, AutomataLoc_ptr target,
                                                     AutomataLabel_ptr label, ErrorMgr_ptr errors);
// A new location made like AutomataLoc_create, final when asked and the
// given one is; no id, no transitions.
AutomataLoc_ptr AutomataLoc_copy(const AutomataLoc* self, bool copy_final, int label_type,
                                 bool keep_support_set);
// Destroys every outgoing transition.
void AutomataLoc_reset_transitions(AutomataLoc_ptr self);
// Folds the transitions to one target into the first of them (labels
// united). The kept transitions end in the reverse order of their first
// occurrences.
void AutomataLoc_merge_duplicates(AutomataLoc_ptr self);
// 1 (non-deterministic) when two outgoing labels intersect, else 0; stored
// as the location's type.
int AutomataLoc_update_type(AutomataLoc_ptr self);
// Adds a transition to the sink labelled with the letters no outgoing label
// covers, when there are any; marks the location complete. True when a
// transition was added. The sink itself without transitions gets none.
bool AutomataLoc_update_is_complete(AutomataLoc_ptr self, AutomataLoc_ptr sink, BddEnc_ptr enc);
// The support of the outgoing labels (accumulated, or computed and
// stored); owned by the location.
Set_t AutomataLoc_get_support_set(AutomataLoc_ptr self);

// "STATE %d\n", "FINAL STATE\n" when accepting, then "NO OUT TRANS\n" or
// "START TRANS: \n", a line "End location: %d - label: <label>" per
// transition, and "END TRANS\n".
void AutomataLoc_print(AutomataLoc_ptr self, TesselEnv_ptr env, FILE* file);
// The location's node (doublecircle when accepting) and one edge per
// transition, labelled with the printed label.
void AutomataLoc_print_dot(AutomataLoc_ptr self, TesselEnv_ptr env, FILE* file);
// The edges alone, for locations whose node is drawn otherwise.
void AutomataLoc_print_dot_transitions(AutomataLoc_ptr self, TesselEnv_ptr env, FILE* file);
