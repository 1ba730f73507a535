// The language and shape slots of Automaton: each forwards to its
// implementation (AutomatonOperations.cpp, AutomatonShape.cpp). The
// conversions back to a SERE and to a model module are not provided.
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/AutomatonOps.h"

#include "tessel/core/utils/error_stops.h"

Automaton_ptr Automaton::union_(AutomataManager_ptr manager, Automaton_ptr other) {
  return automaton_union(manager, this, other);
}
Automaton_ptr Automaton::intersection(AutomataManager_ptr manager, Automaton_ptr other) {
  return automaton_intersection(manager, this, other);
}
Automaton_ptr Automaton::and_(AutomataManager_ptr manager, Automaton_ptr other) {
  return automaton_and(manager, this, other);
}
Automaton_ptr Automaton::concatenation(AutomataManager_ptr manager, Automaton_ptr other) {
  return automaton_concatenation(manager, this, other);
}
Automaton_ptr Automaton::concatenation_n_times(AutomataManager_ptr manager, int count) {
  return automaton_concatenation_n_times(manager, this, count);
}
Automaton_ptr Automaton::kleene_star(AutomataManager_ptr manager) {
  return automaton_kleene_star(manager, this);
}
Automaton_ptr Automaton::kleene_plus(AutomataManager_ptr manager) {
  return automaton_kleene_plus(manager, this);
}
Automaton_ptr Automaton::fusion(AutomataManager_ptr manager, Automaton_ptr other) {
  return automaton_fusion(manager, this, other);
}
Automaton_ptr Automaton::reverse(AutomataManager_ptr manager) {
  return automaton_reverse(manager, this);
}
Automaton_ptr Automaton::complement(AutomataManager_ptr manager) {
  return automaton_complement(manager, this);
}
Automaton_ptr Automaton::difference(AutomataManager_ptr manager, Automaton_ptr other) {
  return automaton_difference(manager, this, other);
}
bool Automaton::containment(AutomataManager_ptr manager, Automaton_ptr other) {
  return automaton_containment(manager, this, other);
}
Automaton_ptr Automaton::determinize(AutomataManager_ptr manager) {
  return automaton_determinize(manager, this);
}
Automaton_ptr Automaton::minimize(AutomataManager_ptr manager) {
  return automaton_minimize(manager, this);
}
Automaton_ptr Automaton::nfa_reduction(AutomataManager_ptr manager) {
  return automaton_nfa_reduction(manager, this);
}
bool Automaton::equals(AutomataManager_ptr manager, Automaton_ptr other) {
  return automaton_equals(manager, this, other);
}
bool Automaton::emptyness_check(AutomataManager_ptr manager) {
  return automaton_emptyness_check(manager, this);
}
Automaton_ptr Automaton::prune(AutomataManager_ptr manager) {
  return automaton_prune(manager, this);
}
Automaton_ptr Automaton::prune_non_accepting_paths(AutomataManager_ptr manager) {
  return automaton_prune_non_accepting_paths(manager, this);
}
node_ptr Automaton::automa2sere(AutomataManager_ptr) {
  error_unreachable_code_at("core/automata/Automaton", __LINE__, "automaton_automa2sere");
}
node_ptr Automaton::automaton2smv(AutomataManager_ptr) {
  error_unreachable_code_at("core/automata/Automaton", __LINE__, "automaton_automaton2smv");
}
