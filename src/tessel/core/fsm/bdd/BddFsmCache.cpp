// The shared result cache of the BDD machines.
#include "tessel/core/fsm/bdd/BddFsmCache.h"

#include <utility>

namespace {

// Counts the holders of a cache through the int behind family and frees the stored BDDs when the
// last holder lets go. A soft copy returns the same object with the count raised, while a hard
// copy takes a new reference to each stored BDD under a count of its own. The setters and the
// reset release an old reference before the field gets its next value, so a filled field owns one
// reference.
bdd_ptr dup_or_null(bdd_ptr b) {
  return b != nullptr ? bdd_dup(b) : nullptr;
}

void clear(DDMgr_ptr dd, bdd_ptr& b) {
  if (b != nullptr) bdd_free(dd, b);
  b = nullptr;
}

void clear_layers(BddFsmCache_ptr self) {
  for (bdd_ptr l : self->layers)
    bdd_free(self->dd, l);
  self->layers.clear();
}

} // namespace

BddFsmCache_ptr BddFsmCache_create(DDMgr_ptr dd) {
  BddFsmCache_ptr self = new BddFsmCache();
  self->family = new int(1);
  self->dd = dd;
  return self;
}

BddFsmCache_ptr BddFsmCache_soft_copy(BddFsmCache_ptr self) {
  ++*self->family;
  return self;
}

BddFsmCache_ptr BddFsmCache_hard_copy(const BddFsmCache* self) {
  BddFsmCache_ptr c = BddFsmCache_create(self->dd);
  c->fair_states = dup_or_null(self->fair_states);
  c->fair_states_inputs = dup_or_null(self->fair_states_inputs);
  c->revfair_states = dup_or_null(self->revfair_states);
  c->revfair_states_inputs = dup_or_null(self->revfair_states_inputs);
  c->reachable_complete = self->reachable_complete;
  for (bdd_ptr l : self->layers)
    c->layers.push_back(bdd_dup(l));
  c->layers_count = self->layers_count;
  c->reachable_states = dup_or_null(self->reachable_states);
  c->not_successor_states = dup_or_null(self->not_successor_states);
  c->deadlock_states = dup_or_null(self->deadlock_states);
  c->legal_state_input = dup_or_null(self->legal_state_input);
  c->monolithic_trans = dup_or_null(self->monolithic_trans);
  return c;
}

// Soft copies are this same object, so the reset reaches every holder of the family, not just the
// caller.
void BddFsmCache_reset_not_reusable_fields_after_product(BddFsmCache_ptr self) {
  for (bdd_ptr* b : {&self->fair_states, &self->fair_states_inputs, &self->revfair_states,
                     &self->revfair_states_inputs, &self->not_successor_states,
                     &self->deadlock_states, &self->legal_state_input, &self->monolithic_trans})
    clear(self->dd, *b);
}

void BddFsmCache_destroy(BddFsmCache_ptr self) {
  // With one soft copy the count is 2: the first destroy makes it 1 and returns, the second makes
  // it 0 and frees.
  if (--*self->family > 0) return;
  BddFsmCache_reset_not_reusable_fields_after_product(self);
  clear_layers(self);
  clear(self->dd, self->reachable_states);
  delete self->family;
  delete self;
}

void BddFsmCache_copy_reachables(BddFsmCache_ptr dst, const BddFsmCache* src) {
  // Within a family dst and src are one object, and clear_layers(dst) would free the very layers
  // about to be copied.
  if (dst->family == src->family) return;
  clear_layers(dst);
  for (bdd_ptr l : src->layers)
    dst->layers.push_back(bdd_dup(l));
  dst->layers_count = src->layers_count;
  dst->reachable_complete = src->reachable_complete;
  clear(dst->dd, dst->reachable_states);
  dst->reachable_states = dup_or_null(src->reachable_states);
}

void BddFsmCache_set_reachable_states(BddFsmCache_ptr self, bdd_ptr states) {
  clear(self->dd, self->reachable_states);
  self->reachable_states = bdd_dup(states);
}

void BddFsmCache_set_reachables(BddFsmCache_ptr self, std::vector<bdd_ptr> layers, bool complete) {
  clear_layers(self);
  self->layers = std::move(layers);
  // An empty vector gives 0 here, which stays distinct from the initial -1.
  self->layers_count = static_cast<int>(self->layers.size());
  self->reachable_complete = complete;
}
