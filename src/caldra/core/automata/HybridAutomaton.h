// Hybrid automata over the framework's automata classes: locations carry
// invariants and flows (initial locations also initial conditions),
// transitions carry hybrid labels (guards, an optional event); the automaton
// has a name (the context of the symbols it declares), an event, parameter
// bindings and the symbol table it declares into.
//
//   HybridAutomaton_ptr h = HybridAutomaton_create(env);
//   HybridAutomaton_set_name(h, p1);                  // DOT or ATOM
//   AutomataHybridInitLoc_ptr l0 = AutomataHybridInitLoc_create(1);
//   AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(h), AUTOMATA_LOC(l0));
//   HybridAutomaton_add_initial_location(h, AUTOMATA_LOC(l0));
//   HybridAutomaton_declare_var(h, var, type, 0, nullptr); // p1.var in "model"
//   AutomataLoc_ptr sink = HybridAutomaton_add_sink(h, env);
//   HybridAutomaton_destroy(h);
//
// Initial locations are added only with HybridAutomaton_add_initial_location:
// the base slot stops the program (unreachable code, status 4).
#pragma once

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataNamedLoc.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/Olist.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbType;
typedef SymbType* SymbType_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class Automaton;
typedef Automaton* Automaton_ptr;

class AutomataHybridLoc : public AutomataNamedLoc {
public:
  AutomataHybridLoc() = default;
  void finalize(void* arg) override;

  Olist_ptr invariants = nullptr; // owned list, elements not owned
  Olist_ptr flows = nullptr;      // owned list, elements not owned
};
typedef AutomataHybridLoc* AutomataHybridLoc_ptr;
#define AUTOMATA_HYBRID_LOC(x) (static_cast<AutomataHybridLoc_ptr>(x))

class AutomataHybridInitLoc : public AutomataHybridLoc {
public:
  AutomataHybridInitLoc() = default;
  void finalize(void* arg) override;

  Olist_ptr inits = nullptr; // owned list, elements not owned
};
typedef AutomataHybridInitLoc* AutomataHybridInitLoc_ptr;
#define AUTOMATA_HYBRID_INIT_LOC(x) (static_cast<AutomataHybridInitLoc_ptr>(x))

AutomataHybridLoc_ptr AutomataHybridLoc_create(int id);
void automata_hybrid_loc_init(AutomataHybridLoc_ptr self, int id);
void automata_hybrid_loc_deinit(AutomataHybridLoc_ptr self);
void AutomataHybridLoc_destroy(AutomataHybridLoc_ptr self);
Olist_ptr AutomataHybridLoc_get_invar_list(const AutomataHybridLoc* self);
Olist_ptr AutomataHybridLoc_get_flow_list(const AutomataHybridLoc* self);
void AutomataHybridLoc_add_invar(AutomataHybridLoc_ptr self, node_ptr invar);
void AutomataHybridLoc_add_flow(AutomataHybridLoc_ptr self, node_ptr flow);

AutomataHybridInitLoc_ptr AutomataHybridInitLoc_create(int id);
void automata_hybrid_init_loc_init(AutomataHybridInitLoc_ptr self, int id);
void automata_hybrid_init_loc_deinit(AutomataHybridInitLoc_ptr self);
void AutomataHybridInitLoc_destroy(AutomataHybridInitLoc_ptr self);
Olist_ptr AutomataHybridInitLoc_get_init_list(const AutomataHybridInitLoc* self);
void AutomataHybridInitLoc_add_init(AutomataHybridInitLoc_ptr self, node_ptr init);

class HybridAutomaton : public AbstractAutomaton {
public:
  HybridAutomaton() = default;
  void finalize(void* arg) override;
  void add_initial_location(AutomataLoc_ptr loc) override;

  SymbTable_ptr symb_table = nullptr; // not owned
  node_ptr name = Nil;
  node_ptr event = Nil;
  Olist_ptr param_bindings = nullptr; // owned list of owned Pair (formal, actual)
};
typedef HybridAutomaton* HybridAutomaton_ptr;
#define HYBRID_AUTOMATON(x) (static_cast<HybridAutomaton_ptr>(x))

HybridAutomaton_ptr HybridAutomaton_create(TesselEnv_ptr env);
void hybrid_automaton_init(HybridAutomaton_ptr self, TesselEnv_ptr env);
void hybrid_automaton_deinit(HybridAutomaton_ptr self);
void HybridAutomaton_destroy(HybridAutomaton_ptr self);

SymbTable_ptr HybridAutomaton_get_symb_table(const HybridAutomaton* self);
void HybridAutomaton_set_symb_table(HybridAutomaton_ptr self, SymbTable_ptr st);
node_ptr HybridAutomaton_get_name(const HybridAutomaton* self);
void HybridAutomaton_set_name(HybridAutomaton_ptr self, node_ptr name);
node_ptr HybridAutomaton_get_event(const HybridAutomaton* self);
void HybridAutomaton_set_event(HybridAutomaton_ptr self, node_ptr event);
void HybridAutomaton_add_param_binding(HybridAutomaton_ptr self, node_ptr formal, node_ptr actual);
Olist_ptr HybridAutomaton_get_param_binding_list(const HybridAutomaton* self);

// Declares name in the context of the automaton's name, in the layer named
// (null: "model", which must exist); kind 0 state, 1 frozen, 2 input.
void HybridAutomaton_declare_var(HybridAutomaton_ptr self, node_ptr name, SymbType_ptr type,
                                 int kind, const char* layer_name);
// Declares the define, its context the automaton's name with context.
void HybridAutomaton_declare_define(HybridAutomaton_ptr self, node_ptr name, node_ptr context,
                                    node_ptr body, const char* layer_name);
void HybridAutomaton_add_initial_location(HybridAutomaton_ptr self, AutomataLoc_ptr loc);
void HybridAutomaton_set_sink_location(HybridAutomaton_ptr self, AutomataLoc_ptr loc);
AutomataLoc_ptr HybridAutomaton_get_sink_location(HybridAutomaton_ptr self);
// The sink (created when missing); every location gets a transition to it
// guarded by the negation of its outgoing guards.
AutomataLoc_ptr HybridAutomaton_add_sink(HybridAutomaton_ptr self, TesselEnv_ptr env);

class AutomataManager;
typedef AutomataManager* AutomataManager_ptr;
// The explicit automaton of a model written as an automaton: an enumerative
// state variable `location`, Boolean inputs, init(location), the define
// `final_locations` (location in {...}) and transitions guarded by location
// values. Malformed models are internal errors.
Automaton_ptr automata_builder_build_from_smv(AutomataManager_ptr manager, FlatHierarchy_ptr fh,
                                              SymbTable_ptr st);
