// The label of a hybrid-automaton transition (kind AUTOMATA_LABEL_HYBRID):
// an event, guards and effects. It only builds its expression, the
// conjunction AND(AND(AND(event, g1), g2), f1) of the three in order, cached
// in the base's expression until the next change. Setting the expression
// directly, and every label operation beyond that, stop the program
// (unreachable code, status 4): the checks over hybrid labels belong to the
// infinite-state layer.
//
//   AutomataHybridLabel_ptr h = AutomataHybridLabel_create();
//   AutomataHybridLabel_set_event(h, ev);
//   AutomataHybridLabel_add_guard(h, g);
//   node_ptr e = AutomataHybridLabel_compute_expr(h, nodes);
//   AutomataHybridLabel_destroy(h);
#pragma once

#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/utils/Olist.h"

class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

class AutomataHybridLabel : public AutomataLabel {
public:
  AutomataHybridLabel() = default;

  void finalize(void* arg) override;
  void set_expr(node_ptr e) override;

  node_ptr event = Nil;
  Olist_ptr guards = nullptr;  // owned list, elements not owned
  Olist_ptr effects = nullptr; // owned list, elements not owned
};
typedef AutomataHybridLabel* AutomataHybridLabel_ptr;

#define AUTOMATA_HYBRID_LABEL(x) (static_cast<AutomataHybridLabel_ptr>(x))

AutomataHybridLabel_ptr AutomataHybridLabel_create();
void automata_hybrid_label_init(AutomataHybridLabel_ptr self);
void automata_hybrid_label_deinit(AutomataHybridLabel_ptr self);
void AutomataHybridLabel_destroy(AutomataHybridLabel_ptr self);

node_ptr AutomataHybridLabel_get_event(const AutomataHybridLabel* self);
Olist_ptr AutomataHybridLabel_get_guards(const AutomataHybridLabel* self);
Olist_ptr AutomataHybridLabel_get_effects(const AutomataHybridLabel* self);
// Each clears the cached expression first.
void AutomataHybridLabel_set_event(AutomataHybridLabel_ptr self, node_ptr event);
void AutomataHybridLabel_add_guard(AutomataHybridLabel_ptr self, node_ptr guard);
void AutomataHybridLabel_add_effect(AutomataHybridLabel_ptr self, node_ptr effect);
// The cached expression, or the conjunction computed and cached (null for
// no event, guard or effect).
node_ptr AutomataHybridLabel_compute_expr(AutomataHybridLabel_ptr self, NodeMgr_ptr nodes);
