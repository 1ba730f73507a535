// Hybrid labels: event, guards and effects, and the cached conjunction.
#include "tessel/core/automata/labels/AutomataHybridLabel.h"

#include "tessel/core/automata/automata.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>

void AutomataHybridLabel::finalize(void*) {
  automata_hybrid_label_deinit(this);
  delete this;
}

void AutomataHybridLabel::set_expr(node_ptr) {
  std::printf("expression member of an Hybrid Label must not be set directly.\n");
  std::fflush(stdout);
  error_unreachable_code_at("core/automata/labels/AutomataHybridLabel", __LINE__,
                            "automata_hybrid_label_set_expr");
}

AutomataHybridLabel_ptr AutomataHybridLabel_create() {
  AutomataHybridLabel_ptr self = new AutomataHybridLabel();
  automata_hybrid_label_init(self);
  return self;
}

void automata_hybrid_label_init(AutomataHybridLabel_ptr self) {
  automata_label_init(self);
  self->label_type = AUTOMATA_LABEL_HYBRID;
  self->event = Nil;
  self->guards = Olist_create();
  self->effects = Olist_create();
}

void automata_hybrid_label_deinit(AutomataHybridLabel_ptr self) {
  Olist_destroy(self->guards);
  Olist_destroy(self->effects);
  self->guards = self->effects = nullptr;
  automata_label_deinit(self);
}

void AutomataHybridLabel_destroy(AutomataHybridLabel_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

node_ptr AutomataHybridLabel_get_event(const AutomataHybridLabel* self) {
  return self->event;
}
Olist_ptr AutomataHybridLabel_get_guards(const AutomataHybridLabel* self) {
  return self->guards;
}
Olist_ptr AutomataHybridLabel_get_effects(const AutomataHybridLabel* self) {
  return self->effects;
}

void AutomataHybridLabel_set_event(AutomataHybridLabel_ptr self, node_ptr event) {
  self->expr = Nil;
  self->event = event;
}

void AutomataHybridLabel_add_guard(AutomataHybridLabel_ptr self, node_ptr guard) {
  self->expr = Nil;
  Olist_append(self->guards, guard);
}

void AutomataHybridLabel_add_effect(AutomataHybridLabel_ptr self, node_ptr effect) {
  self->expr = Nil;
  Olist_append(self->effects, effect);
}

node_ptr AutomataHybridLabel_compute_expr(AutomataHybridLabel_ptr self, NodeMgr_ptr nodes) {
  if (self->expr != Nil) return self->expr;
  node_ptr e = self->event;
  for (Olist_ptr items : {self->guards, self->effects})
    for (Oiter i = Olist_first(items); !Oiter_is_end(i); i = Oiter_next(i))
      e = NodeMgr_find_node(nodes, AND, e, static_cast<node_ptr>(Oiter_element(i)));
  self->expr = e;
  return e;
}
