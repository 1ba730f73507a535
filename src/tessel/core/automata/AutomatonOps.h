// The implementations behind the language and shape operations of
// `Automaton` (its slots forward here), and the small construction helpers
// they share. Callers use the public Automaton_* functions of Automaton.h;
// this header is for the automata package itself.
#pragma once

#include <vector>

class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
class Automaton;
typedef Automaton* Automaton_ptr;
class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;
struct AutomataLocHash;
typedef AutomataLocHash* AutomataLocHash_ptr;
class ErrorMgr;
typedef ErrorMgr* ErrorMgr_ptr;

// Shape: pruning, reversal, subset construction, minimisation, reduction.
Automaton_ptr automaton_prune(AutomataManager_ptr manager, Automaton_ptr self);
Automaton_ptr automaton_prune_non_accepting_paths(AutomataManager_ptr manager, Automaton_ptr self);
Automaton_ptr automaton_reverse(AutomataManager_ptr manager, Automaton_ptr self);
Automaton_ptr automaton_determinize(AutomataManager_ptr manager, Automaton_ptr self);
Automaton_ptr automaton_minimize(AutomataManager_ptr manager, Automaton_ptr self);
Automaton_ptr automaton_nfa_reduction(AutomataManager_ptr manager, Automaton_ptr self);
// The reachable locations but the initial one from which an accepting
// location can be reached, and the transitions between reachable such
// locations (the initial one among them): what an automaton that copies
// this one's useful part under an initial location of its own, as union and
// pruning do, holds at least besides that initial location.
long long automaton_useful_size(Automaton_ptr self);

// Language operations.
Automaton_ptr automaton_union(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr automaton_intersection(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr automaton_and(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
// automaton_and, or null (the construction stopped, *known set to what the
// result would hold at least) once the result is known to have more than
// limit locations and transitions in all: its two products' useful parts,
// which the result holds under its own initial location
// (automaton_useful_size), have more.
Automaton_ptr automaton_and_within(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b,
                                   long long limit, long long* known);
Automaton_ptr automaton_concatenation(AutomataManager_ptr manager, Automaton_ptr a,
                                      Automaton_ptr b);
Automaton_ptr automaton_concatenation_n_times(AutomataManager_ptr manager, Automaton_ptr a, int n);
Automaton_ptr automaton_kleene_star(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_kleene_plus(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_fusion(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr automaton_complement(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_difference(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool automaton_containment(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool automaton_equals(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool automaton_emptyness_check(AutomataManager_ptr manager, Automaton_ptr a);

// ---- helpers ------------------------------------------------------------

// The error manager of the manager's environment.
ErrorMgr_ptr automaton_errors(AutomataManager_ptr manager);
// A location of r's kind from the manager with a self-loop labelled true,
// neither added to r nor made its sink.
AutomataLoc_ptr automaton_sink_candidate(AutomataManager_ptr manager, Automaton_ptr r);
// A new sink of r (a sink candidate), made r's sink and added to it.
AutomataLoc_ptr automaton_new_sink(AutomataManager_ptr manager, Automaton_ptr r);
// The image in r of the location e of source: found in the table, or made
// as the copy of reachable parts makes it (the source's sink maps to r's
// sink when r has one; a new copy takes e's type and completeness) and then
// pushed on the stack for its transitions to be copied.
AutomataLoc_ptr automaton_image_of_target(Automaton_ptr r, AutomataLocHash_ptr table,
                                          Automaton_ptr source, AutomataLoc_ptr e,
                                          std::vector<AutomataLoc_ptr>& stack);
