// PSL sequential extended regular expressions (SEREs) as automata over
// symbolic letters, built by the language operations of Automaton.h.
//
//   Automaton_ptr a = Automaton_create_from_sere(manager, sere);  // {a ; b[*]}
//   ...
//   Automaton_destroy(a);
//
// Supported: propositional expressions and identifiers (one letter), true
// and false, braces, concatenation ";", fusion ":", the compounds "|",
// "&&" (same length) and "&" (the shorter may end first), [+] and [*]
// without counts (alone or after a SERE) and negation. Counted stars and
// the [=] and [->] repetitions are the internal error "Unknown operator in
// sere" with the node kind. With the manager's minimize_automaton set, the
// result of every compound is reduced (Automaton_nfa_reduction).
#pragma once

#include "tessel/core/node/node.h"

class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
class Automaton;
typedef Automaton* Automaton_ptr;

// A new automaton owned by the caller.
Automaton_ptr Automaton_create_from_sere(AutomataManager_ptr manager, node_ptr sere);
