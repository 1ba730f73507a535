// The language and shape slots of Automaton: each forwards to its
// implementation (AutomatonOperations.cpp, AutomatonShape.cpp). The
// conversions back to a SERE and to a model module are not provided.
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/AutomatonOps.h"

#include "tessel/core/utils/error_stops.h"

// Each slot calls the operation it names (manager, this, and the slot's
// argument when it has one).
#define AUTOMATON_UNARY_SLOT(type, slot, operation)                                                \
  type Automaton::slot(AutomataManager_ptr manager) {                                              \
    return operation(manager, this);                                                               \
  }
// The receiver becomes the first operand and other the second, which matters where order counts:
// x->difference(manager, y) yields the words of x that are not in y, and x->containment(manager,
// y) asks whether x lies within y. The type parameter lets one macro serve slots returning an
// automaton and slots returning bool.
#define AUTOMATON_BINARY_SLOT(type, slot, operation)                                               \
  type Automaton::slot(AutomataManager_ptr manager, Automaton_ptr other) {                         \
    return operation(manager, this, other);                                                        \
  }

// No semicolon follows an expansion, since the macro already ends with the closing brace of the
// function. The trailing underscores in union_ and and_ are needed because both plain words are
// reserved in C++.
AUTOMATON_BINARY_SLOT(Automaton_ptr, union_, automaton_union)
AUTOMATON_BINARY_SLOT(Automaton_ptr, intersection, automaton_intersection)
AUTOMATON_BINARY_SLOT(Automaton_ptr, and_, automaton_and)
AUTOMATON_BINARY_SLOT(Automaton_ptr, concatenation, automaton_concatenation)
Automaton_ptr Automaton::concatenation_n_times(AutomataManager_ptr manager, int count) {
  // Written out because the second argument is an int, which neither macro takes. A count of zero
  // or less returns this automaton itself and not a copy, so the caller must not destroy both.
  return automaton_concatenation_n_times(manager, this, count);
}
AUTOMATON_UNARY_SLOT(Automaton_ptr, kleene_star, automaton_kleene_star)
AUTOMATON_UNARY_SLOT(Automaton_ptr, kleene_plus, automaton_kleene_plus)
AUTOMATON_BINARY_SLOT(Automaton_ptr, fusion, automaton_fusion)
AUTOMATON_UNARY_SLOT(Automaton_ptr, reverse, automaton_reverse)
AUTOMATON_UNARY_SLOT(Automaton_ptr, complement, automaton_complement)
AUTOMATON_BINARY_SLOT(Automaton_ptr, difference, automaton_difference)
AUTOMATON_BINARY_SLOT(bool, containment, automaton_containment)
AUTOMATON_UNARY_SLOT(Automaton_ptr, determinize, automaton_determinize)
AUTOMATON_UNARY_SLOT(Automaton_ptr, minimize, automaton_minimize)
AUTOMATON_UNARY_SLOT(Automaton_ptr, nfa_reduction, automaton_nfa_reduction)
AUTOMATON_BINARY_SLOT(bool, equals, automaton_equals)
AUTOMATON_UNARY_SLOT(bool, emptyness_check, automaton_emptyness_check)
AUTOMATON_UNARY_SLOT(Automaton_ptr, prune, automaton_prune)
AUTOMATON_UNARY_SLOT(Automaton_ptr, prune_non_accepting_paths, automaton_prune_non_accepting_paths)
node_ptr Automaton::automa2sere(AutomataManager_ptr) {
  // No return statement follows, so this function relies on the call not coming back.
  error_unreachable_code_at("core/automata/Automaton", __LINE__, "automaton_automa2sere");
}
// Stops the same way as automa2sere, under its own name.
node_ptr Automaton::automaton2smv(AutomataManager_ptr) {
  error_unreachable_code_at("core/automata/Automaton", __LINE__, "automaton_automaton2smv");
}
