// The automaton of the automata package: an AbstractAutomaton with exactly
// one initial location, the list of its accepting locations, a completeness
// flag and the language operations. Every language operation is called with
// (manager, automaton, further operands), dispatches through the slot of
// its first automaton, never changes its operands and returns a new
// automaton owned by the caller (or a Boolean). An automaton owns its
// locations, a location its transitions, a transition its label.
//
//   Automaton_ptr a = Automaton_create_empty(manager);       // location 1
//   int f = AbstractAutomaton_new_location(manager, ABSTRACT_AUTOMATON(a), true);
//   Automaton_new_transition(manager, a, 1, f, expr);
//   AbstractAutomaton_print_dot(ABSTRACT_AUTOMATON(a), env, file);
//   Automaton_destroy(a);
//
// The construction steps below (automaton_*) are shared by the language
// operations: R is the automaton being built, S a source automaton, T a map
// from locations of S to their images in R.
#pragma once

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/assoc.h"

#include <functional>

class Automaton;
typedef Automaton* Automaton_ptr;
struct AutomataTransition;
typedef AutomataTransition* AutomataTransition_ptr;
struct AutomataLocHash;
typedef AutomataLocHash* AutomataLocHash_ptr;
struct AutomataPredecessorsList;
typedef AutomataPredecessorsList* AutomataPredecessorsList_ptr;
class ErrorMgr;
typedef ErrorMgr* ErrorMgr_ptr;

class Automaton : public AbstractAutomaton {
public:
  Automaton() = default;

  void finalize(void* arg) override;
  void print(TesselEnv_ptr env, FILE* file) override;
  void print_dot(TesselEnv_ptr env, FILE* file) override;
  void add_loc(AutomataLoc_ptr loc) override;
  Set_t get_initial_locations() override;
  void add_initial_location(AutomataLoc_ptr loc) override;

  virtual AutomataTransition_ptr new_transition(AutomataManager_ptr manager, int from_id, int to_id,
                                                node_ptr expr);
  virtual Automaton_ptr union_(AutomataManager_ptr manager, Automaton_ptr other);
  virtual Automaton_ptr intersection(AutomataManager_ptr manager, Automaton_ptr other);
  virtual Automaton_ptr and_(AutomataManager_ptr manager, Automaton_ptr other);
  virtual Automaton_ptr concatenation(AutomataManager_ptr manager, Automaton_ptr other);
  virtual Automaton_ptr concatenation_n_times(AutomataManager_ptr manager, int count);
  virtual Automaton_ptr kleene_star(AutomataManager_ptr manager);
  virtual Automaton_ptr kleene_plus(AutomataManager_ptr manager);
  virtual Automaton_ptr fusion(AutomataManager_ptr manager, Automaton_ptr other);
  virtual Automaton_ptr reverse(AutomataManager_ptr manager);
  virtual Automaton_ptr complement(AutomataManager_ptr manager);
  virtual Automaton_ptr difference(AutomataManager_ptr manager, Automaton_ptr other);
  virtual bool containment(AutomataManager_ptr manager, Automaton_ptr other);
  virtual Automaton_ptr determinize(AutomataManager_ptr manager);
  virtual Automaton_ptr minimize(AutomataManager_ptr manager);
  virtual Automaton_ptr nfa_reduction(AutomataManager_ptr manager);
  virtual bool equals(AutomataManager_ptr manager, Automaton_ptr other);
  virtual bool emptyness_check(AutomataManager_ptr manager);
  virtual Automaton_ptr prune(AutomataManager_ptr manager);
  virtual Automaton_ptr prune_non_accepting_paths(AutomataManager_ptr manager);
  virtual node_ptr automa2sere(AutomataManager_ptr manager);
  virtual node_ptr automaton2smv(AutomataManager_ptr manager);

  Slist_ptr final_locations = nullptr; // owned list of (not owned) locations
  bool is_complete = false;
  bool keep_support_set = false; // keep-support flag of copied locations
};

#define AUTOMATON(x) (static_cast<Automaton_ptr>(x))

// Creation and destruction.
Automaton_ptr Automaton_create();
void automaton_init(Automaton_ptr self);
void automaton_deinit(Automaton_ptr self);
void Automaton_destroy(Automaton_ptr self);
// One location (id 1), initial, not accepting: the empty language. Label
// kind, keep-support flag, type (0 when the manager keeps types, else 2)
// and completeness from the manager.
Automaton_ptr Automaton_create_empty(AutomataManager_ptr manager);
void automaton_init_type_complete(Automaton_ptr self, AutomataManager_ptr manager);
// The empty word alone.
Automaton_ptr Automaton_create_empty_word(AutomataManager_ptr manager);
// Every finite word of letters satisfying the expression, the empty one
// included.
Automaton_ptr automaton_create_expr_star(AutomataManager_ptr manager, node_ptr expr);
// The one-letter words satisfying the expression.
Automaton_ptr Automaton_create_from_expr(AutomataManager_ptr manager, node_ptr expr);

// The single initial location, or null.
AutomataLoc_ptr Automaton_get_unique_init_loc(Automaton_ptr self);
// A transition between the locations of the two ids (both must exist)
// labelled with the expression (the automaton's label kind, the manager's
// BDD encoder).
AutomataTransition_ptr Automaton_new_transition(AutomataManager_ptr manager, Automaton_ptr self,
                                                int from_id, int to_id, node_ptr expr);
// For each location id, the locations with a transition into it (once per
// transition).
AutomataPredecessorsList_ptr Automaton_build_predecessors_list(Automaton_ptr self);
// Enters every transition of the automaton with its source location.
void Automaton_compute_all_trans_source_location(Automaton_ptr self, hash_ptr table);
// The dot graph of the automaton (a null file is the package's
// null-output-file error): its heading, an arrow into the initial location
// and each location as print_location writes it.
void automaton_print_dot_graph(Automaton_ptr self, TesselEnv_ptr env, FILE* file,
                               const std::function<void(AutomataLoc_ptr)>& print_location);

// Language operations.
Automaton_ptr Automaton_union(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_intersection(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_and(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_concatenation(AutomataManager_ptr manager, Automaton_ptr a,
                                      Automaton_ptr b);
Automaton_ptr Automaton_concatenation_n_times(AutomataManager_ptr manager, Automaton_ptr a,
                                              int count);
Automaton_ptr Automaton_kleene_star(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_kleene_plus(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_fusion(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_reverse(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_complement(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_difference(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool Automaton_containment(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_determinize(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_minimize(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_nfa_reduction(AutomataManager_ptr manager, Automaton_ptr a);
bool Automaton_equals(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool Automaton_emptyness_check(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_prune(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_prune_non_accepting_paths(AutomataManager_ptr manager, Automaton_ptr a);
node_ptr Automaton_automa2sere(AutomataManager_ptr manager, Automaton_ptr a);
node_ptr Automaton_automaton2smv(AutomataManager_ptr manager, Automaton_ptr a);

// Construction steps.
// Sets the flag; true puts the location at the front of the accepting
// list, false removes every occurrence of it there.
void automaton_set_location_final(Automaton_ptr self, AutomataLoc_ptr loc, bool is_final);
// The image of loc (a location of the source, whose sink is given): the
// table's, R's sink for the source's sink when R has one, else a new copy
// added to R (R's sink when loc is the source's sink) and entered.
AutomataLoc_ptr automaton_get_or_copy_location(Automaton_ptr self, AutomataLocHash_ptr table,
                                               AutomataLoc_ptr source_sink, AutomataLoc_ptr loc);
// Copies into R everything of the source reachable from loc, transitions
// with copies of their labels.
void automaton_copy_reachable(Automaton_ptr self, AutomataLocHash_ptr table, Automaton_ptr source,
                              AutomataLoc_ptr loc, ErrorMgr_ptr errors);
// Copies what is reachable from the successors of the source's initial
// location; with transitions, R's initial location gets copies of the
// initial location's transitions.
void automaton_copy_initial_successors(Automaton_ptr self, Automaton_ptr source,
                                       AutomataLocHash_ptr table, bool with_transitions,
                                       ErrorMgr_ptr errors);
// Updates the location's type and, when the manager keeps automata
// complete, completes it towards R's sink (made when needed).
void automaton_complete_location(Automaton_ptr self, AutomataManager_ptr manager,
                                 AutomataLoc_ptr loc);
