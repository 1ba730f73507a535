// Hybrid automata: locations with invariants, flows and initial
// conditions, the automaton's declarations, and the completion to a sink.
#include "caldra/core/automata/HybridAutomaton.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/labels/AutomataHybridLabel.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>

// ---- Locations ---------------------------------------------------------------

void AutomataHybridLoc::finalize(void*) {
  automata_hybrid_loc_deinit(this);
  delete this;
}

// finalize is virtual, so an initial location held through a base pointer still runs this
// override. Its teardown frees the extra list and then chains to the hybrid location's teardown,
// so the two must not both be called here.
void AutomataHybridInitLoc::finalize(void*) {
  automata_hybrid_init_loc_deinit(this);
  delete this;
}

AutomataHybridLoc_ptr AutomataHybridLoc_create(int id) {
  AutomataHybridLoc_ptr self = new AutomataHybridLoc();
  automata_hybrid_loc_init(self, id);
  return self;
}

// Setup is kept apart from allocation so that an initial location can run it on an object of its
// own type. Both lists exist from here on, empty, which is why the add functions append without a
// null check.
void automata_hybrid_loc_init(AutomataHybridLoc_ptr self, int id) {
  automata_named_loc_init(self, AUTOMATA_LABEL_HYBRID, false);
  self->id = id;
  self->invariants = Olist_create();
  self->flows = Olist_create();
}

// Takes down the derived part before the base part, the reverse of the init. Only the lists are
// released; the expressions in them belong to others and may still be in use elsewhere.
void automata_hybrid_loc_deinit(AutomataHybridLoc_ptr self) {
  Olist_destroy(self->invariants);
  Olist_destroy(self->flows);
  self->invariants = self->flows = nullptr;
  automata_named_loc_deinit(self);
}

void AutomataHybridLoc_destroy(AutomataHybridLoc_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// Returns the location's own list, not a copy: later additions show up in it, and the caller must
// neither destroy it nor keep it past the location's life.
Olist_ptr AutomataHybridLoc_get_invar_list(const AutomataHybridLoc* self) {
  return self->invariants;
}
Olist_ptr AutomataHybridLoc_get_flow_list(const AutomataHybridLoc* self) {
  return self->flows;
}
void AutomataHybridLoc_add_invar(AutomataHybridLoc_ptr self, node_ptr invar) {
  Olist_append(self->invariants, invar);
}
void AutomataHybridLoc_add_flow(AutomataHybridLoc_ptr self, node_ptr flow) {
  Olist_append(self->flows, flow);
}

AutomataHybridInitLoc_ptr AutomataHybridInitLoc_create(int id) {
  AutomataHybridInitLoc_ptr self = new AutomataHybridInitLoc();
  automata_hybrid_init_loc_init(self, id);
  return self;
}

// The hybrid part is set up first, so the three lists are all in place when this returns.
void automata_hybrid_init_loc_init(AutomataHybridInitLoc_ptr self, int id) {
  automata_hybrid_loc_init(self, id);
  self->inits = Olist_create();
}

void automata_hybrid_init_loc_deinit(AutomataHybridInitLoc_ptr self) {
  Olist_destroy(self->inits);
  self->inits = nullptr;
  automata_hybrid_loc_deinit(self);
}

void AutomataHybridInitLoc_destroy(AutomataHybridInitLoc_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

Olist_ptr AutomataHybridInitLoc_get_init_list(const AutomataHybridInitLoc* self) {
  return self->inits;
}
void AutomataHybridInitLoc_add_init(AutomataHybridInitLoc_ptr self, node_ptr init) {
  Olist_append(self->inits, init);
}

// ---- The automaton -------------------------------------------------------------

void HybridAutomaton::finalize(void*) {
  hybrid_automaton_deinit(this);
  delete this;
}

void HybridAutomaton::add_initial_location(AutomataLoc_ptr) {
  std::printf("This method should not be called, use HybridAutomaton_add_initial_location "
              "instead.");
  // The message has no newline and could still sit in the stdout buffer; flushing brings it out
  // before the next call stops the program.
  std::fflush(stdout);
  error_unreachable_code_at("core/automata/HybridAutomaton", __LINE__,
                            "hybrid_automaton_add_initial_location");
}

HybridAutomaton_ptr HybridAutomaton_create(TesselEnv_ptr env) {
  HybridAutomaton_ptr self = new HybridAutomaton();
  hybrid_automaton_init(self, env);
  return self;
}

// The label type is set after the base init, so that the hybrid value is the one that stands. The
// symbol table is borrowed from the environment and must outlive the automaton's declarations.
void hybrid_automaton_init(HybridAutomaton_ptr self, TesselEnv_ptr env) {
  abstract_automaton_init(self);
  self->label_type = AUTOMATA_LABEL_HYBRID;
  self->symb_table = TesselEnv_symb_table(env);
  self->name = Nil;
  self->event = Nil;
  self->param_bindings = Olist_create();
}

// The list holds bare pointers, so the pairs are destroyed while it can still be walked;
// destroying the list first would leave them unreachable. The symbol table is only forgotten,
// since it is not owned.
void hybrid_automaton_deinit(HybridAutomaton_ptr self) {
  self->symb_table = nullptr;
  self->name = self->event = Nil;
  for (Oiter i = Olist_first(self->param_bindings); !Oiter_is_end(i); i = Oiter_next(i))
    Pair_destroy(static_cast<Pair_ptr>(Oiter_element(i)));
  Olist_destroy(self->param_bindings);
  self->param_bindings = nullptr;
  abstract_automaton_deinit(self);
}

void HybridAutomaton_destroy(HybridAutomaton_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

SymbTable_ptr HybridAutomaton_get_symb_table(const HybridAutomaton* self) {
  return self->symb_table;
}
// Affects later declarations only; symbols already declared stay in the table used before.
void HybridAutomaton_set_symb_table(HybridAutomaton_ptr self, SymbTable_ptr st) {
  self->symb_table = st;
}
node_ptr HybridAutomaton_get_name(const HybridAutomaton* self) {
  return self->name;
}
// The name is read at each declaration, so set it before the first one; a later change does not
// move symbols already declared.
void HybridAutomaton_set_name(HybridAutomaton_ptr self, node_ptr name) {
  self->name = name;
}
node_ptr HybridAutomaton_get_event(const HybridAutomaton* self) {
  return self->event;
}
void HybridAutomaton_set_event(HybridAutomaton_ptr self, node_ptr event) {
  self->event = event;
}
// The pair made here belongs to the list and is released by the deinit. A formal bound twice gives
// two entries.
void HybridAutomaton_add_param_binding(HybridAutomaton_ptr self, node_ptr formal, node_ptr actual) {
  Olist_append(self->param_bindings, Pair_create(formal, actual));
}
Olist_ptr HybridAutomaton_get_param_binding_list(const HybridAutomaton* self) {
  return self->param_bindings;
}

namespace {

SymbLayer_ptr layer_of(HybridAutomaton_ptr self, const char* layer_name) {
  return SymbTable_get_layer(self->symb_table, layer_name != nullptr ? layer_name : "model");
}

} // namespace

// With the name p1, declaring x yields p1.x. The environment is taken from the current symbol
// table rather than from the one given at creation, so the two stay in step after the table is
// replaced.
void HybridAutomaton_declare_var(HybridAutomaton_ptr self, node_ptr name, SymbType_ptr type,
                                 int kind, const char* layer_name) {
  TesselEnv_ptr env = SymbTable_get_environment(self->symb_table);
  SymbLayer_ptr layer = layer_of(self, layer_name);
  node_ptr var = CompileFlatten_concat_contexts(env, self->name, name);
  switch (kind) {
  case 0:
    SymbLayer_declare_state_var(layer, var, type);
    break;
  case 1:
    SymbLayer_declare_frozen_var(layer, var, type);
    break;
  case 2:
    SymbLayer_declare_input_var(layer, var, type);
    break;
  default:
    error_unreachable_code();
  }
}

// The context is extended first and then serves twice: as prefix of the symbol and as the context
// stored with the body. With name p1, context c and define d, the symbol is p1.c.d and its body is
// declared under p1.c.
void HybridAutomaton_declare_define(HybridAutomaton_ptr self, node_ptr name, node_ptr context,
                                    node_ptr body, const char* layer_name) {
  TesselEnv_ptr env = SymbTable_get_environment(self->symb_table);
  node_ptr ctx = CompileFlatten_concat_contexts(env, self->name, context);
  SymbLayer_declare_define(layer_of(self, layer_name),
                           CompileFlatten_concat_contexts(env, ctx, name), ctx, body);
}

// Calls the framework function directly, not the virtual method, whose override in this class ends
// the program.
void HybridAutomaton_add_initial_location(HybridAutomaton_ptr self, AutomataLoc_ptr loc) {
  abstract_automaton_add_initial_location(self, loc);
}
void HybridAutomaton_set_sink_location(HybridAutomaton_ptr self, AutomataLoc_ptr loc) {
  abstract_automaton_set_sink_location(self, loc);
}
AutomataLoc_ptr HybridAutomaton_get_sink_location(HybridAutomaton_ptr self) {
  return abstract_automaton_get_sink_location(self);
}

// Completes the automaton: when none of a location's outgoing guards holds, the added transition
// leads to the sink. An existing sink is reused, and its own transitions are then taken into
// account like those of other locations.
AutomataLoc_ptr HybridAutomaton_add_sink(HybridAutomaton_ptr self, TesselEnv_ptr env) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  AutomataLoc_ptr sink = HybridAutomaton_get_sink_location(self);
  if (sink == nullptr) {
    sink = AutomataHybridLoc_create(1);
    AbstractAutomaton_add_location(self, sink);
    HybridAutomaton_set_sink_location(self, sink);
  }
  // Walked after the sink has been added, so the sink is completed too. A new sink has no outgoing
  // transitions, its guard stays true, and it loops on itself.
  Slist_ptr locs = AbstractAutomaton_get_location_list(self);
  for (Siter i = Slist_first(locs); !Siter_is_end(i); i = Siter_next(i)) {
    auto* loc = static_cast<AutomataLoc_ptr>(Siter_element(i));
    node_ptr g = ExprMgr_true(em);
    Slist_ptr ts = AutomataLoc_get_transitions(loc);
    for (Siter t = Slist_first(ts); !Siter_is_end(t); t = Siter_next(t)) {
      auto* label = AUTOMATA_HYBRID_LABEL(
          AutomataTransition_get_label(static_cast<AutomataTransition_ptr>(Siter_element(t))));
      // The guards of one label hold together, hence the conjunction. A label without guards
      // leaves c true, so its negation makes the whole sink guard unsatisfiable: that transition
      // can always be taken.
      node_ptr c = ExprMgr_true(em);
      Olist_ptr guards = AutomataHybridLabel_get_guards(label);
      for (Oiter k = Olist_first(guards); !Oiter_is_end(k); k = Oiter_next(k))
        c = ExprMgr_and(em, c, static_cast<node_ptr>(Oiter_element(k)));
      // Guards {a, b} on one transition and {c} on another give !(a & b) & !c, up to the initial
      // true.
      g = ExprMgr_and(em, g, ExprMgr_not(em, c));
    }
    AutomataHybridLabel_ptr label = AutomataHybridLabel_create();
    AutomataHybridLabel_add_guard(label, g);
    // Added only once the walk over this location's transitions is over, so the new guard is not
    // built from itself.
    AutomataLoc_create_transition(loc, sink, label, TesselEnv_errors(env));
  }
  return sink;
}
