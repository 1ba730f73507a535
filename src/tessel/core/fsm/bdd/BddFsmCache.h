// The results a BDD machine has computed: reachable states in layers, fair
// states, deadlocks and the like. A machine and its copies share one cache
// (a family) until one of them changes; the last holder frees it.
//
//   BddFsmCache_ptr c = BddFsmCache_create(dd);
//   BddFsmCache_ptr shared = BddFsmCache_soft_copy(c);    // the same cache
//   BddFsmCache_ptr own = BddFsmCache_hard_copy(c);       // a new family
//   BddFsmCache_destroy(own); BddFsmCache_destroy(shared); BddFsmCache_destroy(c);
#pragma once

#include "tessel/core/dd/ddOps.h"

#include <vector>

struct BddFsmCache {
  int* family = nullptr; // holders of this cache
  DDMgr_ptr dd = nullptr;

  bdd_ptr fair_states = nullptr;
  bdd_ptr fair_states_inputs = nullptr;
  bdd_ptr revfair_states = nullptr;
  bdd_ptr revfair_states_inputs = nullptr;

  bool reachable_complete = false;
  // Layer k: the states reachable in at most k steps.
  std::vector<bdd_ptr> layers;
  int layers_count = -1;              // -1 until a computation starts
  bdd_ptr reachable_states = nullptr; // stored from outside

  bdd_ptr not_successor_states = nullptr;
  bdd_ptr deadlock_states = nullptr;
  bdd_ptr legal_state_input = nullptr;
  bdd_ptr monolithic_trans = nullptr;
};
typedef BddFsmCache* BddFsmCache_ptr;

BddFsmCache_ptr BddFsmCache_create(DDMgr_ptr dd);
BddFsmCache_ptr BddFsmCache_soft_copy(BddFsmCache_ptr self);
BddFsmCache_ptr BddFsmCache_hard_copy(const BddFsmCache* self);
void BddFsmCache_destroy(BddFsmCache_ptr self);
// Clears what a change of the machine makes wrong: fair states, states
// without successors, deadlocks, legal pairs, the monolithic relation. The
// reachable-state data stay.
void BddFsmCache_reset_not_reusable_fields_after_product(BddFsmCache_ptr self);
// Replaces dst's reachable-state data with src's (nothing when both are of
// one family).
void BddFsmCache_copy_reachables(BddFsmCache_ptr dst, const BddFsmCache* src);
void BddFsmCache_set_reachable_states(BddFsmCache_ptr self, bdd_ptr states);
// Replaces the layers with the given ones, oldest first; takes over their
// references.
void BddFsmCache_set_reachables(BddFsmCache_ptr self, std::vector<bdd_ptr> layers, bool complete);
