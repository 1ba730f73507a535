// The slots of the language operations of the automaton. Until their
// algorithms are built each stops the program (unreachable code, status 4);
// the translations back to SEREs and to model text are not provided.
#include "tessel/core/automata/Automaton.h"

#include "tessel/core/utils/error_stops.h"

namespace {

[[noreturn]] void not_provided(int line, const char* name) {
  error_unreachable_code_at("core/automata/Automaton", line, name);
}

} // namespace

Automaton_ptr Automaton::union_(AutomataManager_ptr, Automaton_ptr) {
  not_provided(__LINE__, "automaton_union");
}
Automaton_ptr Automaton::intersection(AutomataManager_ptr, Automaton_ptr) {
  not_provided(__LINE__, "automaton_intersection");
}
Automaton_ptr Automaton::and_(AutomataManager_ptr, Automaton_ptr) {
  not_provided(__LINE__, "automaton_and");
}
Automaton_ptr Automaton::concatenation(AutomataManager_ptr, Automaton_ptr) {
  not_provided(__LINE__, "automaton_concatenation");
}
Automaton_ptr Automaton::concatenation_n_times(AutomataManager_ptr, int) {
  not_provided(__LINE__, "automaton_concatenation_n_times");
}
Automaton_ptr Automaton::kleene_star(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_kleene_star");
}
Automaton_ptr Automaton::kleene_plus(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_kleene_plus");
}
Automaton_ptr Automaton::fusion(AutomataManager_ptr, Automaton_ptr) {
  not_provided(__LINE__, "automaton_fusion");
}
Automaton_ptr Automaton::reverse(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_reverse");
}
Automaton_ptr Automaton::complement(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_complement");
}
Automaton_ptr Automaton::difference(AutomataManager_ptr, Automaton_ptr) {
  not_provided(__LINE__, "automaton_difference");
}
bool Automaton::containment(AutomataManager_ptr, Automaton_ptr) {
  not_provided(__LINE__, "automaton_containment");
}
Automaton_ptr Automaton::determinize(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_determinize");
}
Automaton_ptr Automaton::minimize(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_minimize");
}
Automaton_ptr Automaton::nfa_reduction(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_nfa_reduction");
}
bool Automaton::equals(AutomataManager_ptr, Automaton_ptr) {
  not_provided(__LINE__, "automaton_equals");
}
bool Automaton::emptyness_check(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_emptyness_check");
}
Automaton_ptr Automaton::prune(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_prune");
}
Automaton_ptr Automaton::prune_non_accepting_paths(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_prune_non_accepting_paths");
}
node_ptr Automaton::automa2sere(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_automa2sere");
}
node_ptr Automaton::automaton2smv(AutomataManager_ptr) {
  not_provided(__LINE__, "automaton_automaton2smv");
}
