// What the explicit-machine methods share: the state-defining entries with
// their values, the explicit states they combine into, and the building of
// the machine's locations and transitions.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/Slist.h"

#include <optional>
#include <string>
#include <vector>

class Automaton;
typedef Automaton* Automaton_ptr;
class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;
class SymbTable;
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
typedef SymbTable* SymbTable_ptr;

namespace sym2ex_detail {

// A state-defining entry: a variable or a Boolean expression with its values.
struct Entry {
  node_ptr expr;
  std::vector<node_ptr> values;
};

// One explicit state: the conjunction of its equalities and its name.
struct State {
  node_ptr expr;
  std::string name;
  AutomataLoc_ptr loc = nullptr;
};

// The entries of the state and frozen variables of the layer "model" in
// declaration order, or of the abstraction list; errors are printed.
std::optional<std::vector<Entry>> state_entries(TesselEnv_ptr env, SymbTable_ptr st,
                                                Slist_ptr abstraction);
// The entries of the variables of the given kind of the layer "model".
std::optional<std::vector<Entry>> model_entries(TesselEnv_ptr env, SymbTable_ptr st,
                                                unsigned int kind, const char* failure);
// Every combination of values, in the reverse of the enumeration order (the
// first entry outermost).
std::vector<State> cartesian_product(TesselEnv_ptr env, const std::vector<Entry>& entries);
node_ptr equality(TesselEnv_ptr env, node_ptr v, node_ptr value);

// A new machine with its pseudo-initial location "Initial".
Automaton_ptr new_machine(AutomataManager_ptr manager, AutomataLoc_ptr* initial);
// A final location named after the state; an initial one also gets the
// TRUE transition from "Initial".
AutomataLoc_ptr add_state(AutomataManager_ptr manager, Automaton_ptr a, AutomataLoc_ptr initial,
                          const std::string& name, bool is_initial);
void add_transition(AutomataManager_ptr manager, Automaton_ptr a, AutomataLoc_ptr from,
                    AutomataLoc_ptr to, node_ptr label);

} // namespace sym2ex_detail
