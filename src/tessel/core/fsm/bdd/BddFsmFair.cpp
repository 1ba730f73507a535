// Fair states of the BDD machine under its justice constraints (the
// Emerson-Lei fixpoint) and, when it has any, its compassion constraints
// (pruning to the fair cycles); backward, or forward on the reversed
// relation.
#include "tessel/core/fsm/bdd/BddFsm.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

TesselEnv_ptr env_of(const BddFsm* self) {
  return EnvObject_get_environment(ENV_OBJECT(self->enc));
}

bool use_reachable(const BddFsm* self) {
  return opt_use_reachable_states(TesselEnv_options(env_of(self)));
}

void and_reachable(BddFsm_ptr self, bdd_ptr* b) {
  if (!use_reachable(self)) return;
  bdd_ptr r = BddFsm_get_reachable_states(self);
  bdd_and_accumulate(self->dd, b, r);
  bdd_free(self->dd, r);
}

// One step of the fixpoint from the pairs P: their predecessor pairs
// (backward) or successor pairs (forward).
bdd_ptr pre_image(BddFsm_ptr self, bdd_ptr pairs, bool reverse) {
  DDMgr_ptr dd = self->dd;
  bdd_ptr r;
  if (reverse) {
    bdd_ptr none = bdd_true(dd);
    r = BddFsm_get_constrained_forward_image_states_inputs(self, pairs, none);
    bdd_free(dd, none);
  } else {
    bdd_ptr all = BddFsm_states_inputs_to_states(self, pairs);
    bdd_ptr states = BddFsm_abstract_foreign_states(self, all);
    bdd_free(dd, all);
    bdd_and_accumulate(dd, &states, self->invar);
    bdd_ptr next = BddEnc_state_var_to_next_state_var(self->enc, states);
    bdd_free(dd, states);
    bdd_and_accumulate(dd, &next, self->input);
    r = BddTrans_get_backward_image_state_input(self->trans, next);
    bdd_free(dd, next);
    bdd_and_accumulate(dd, &r, self->invar);
  }
  and_reachable(self, &r);
  return r;
}

// Y and the pairs of within from which a path inside within leads to a pair
// of Y (forward on the reversed relation: that such a path reaches).
bdd_ptr reach_within(BddFsm_ptr self, bdd_ptr y0, bdd_ptr within, bool reverse) {
  DDMgr_ptr dd = self->dd;
  TesselEnv_ptr env = env_of(self);
  OptsHandler_ptr opts = TesselEnv_options(env);
  bdd_ptr y = bdd_dup(y0);
  bdd_ptr frontier = bdd_dup(y);
  for (int step = 0; bdd_isnot_false(dd, frontier); ++step) {
    if (opt_verbose_level_gt(opts, 5)) {
      Logger_log(TesselEnv_logger(env), "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n",
                 step, BddEnc_count_states_inputs_of_bdd(self->enc, y), bdd_size(dd, y));
    }
    bdd_ptr pre = pre_image(self, frontier, reverse);
    bdd_and_accumulate(dd, &pre, within);
    bdd_ptr old = y;
    y = bdd_or(dd, old, pre);
    bdd_free(dd, pre);
    bdd_ptr not_old = bdd_not(dd, old);
    bdd_free(dd, frontier);
    frontier = bdd_and(dd, y, not_old);
    bdd_free(dd, not_old);
    bdd_free(dd, old);
  }
  bdd_free(dd, frontier);
  return y;
}

bdd_ptr fair_pairs(BddFsm_ptr self, bool reverse) {
  DDMgr_ptr dd = self->dd;
  TesselEnv_ptr env = env_of(self);
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr log = TesselEnv_logger(env);
  Logger_vlog(log, opts, 2,
              reverse ? "Computing the set of reverse fair <state>x<input> pairs\n"
                      : "Computing the set of fair <state>x<input> pairs\n");
  bdd_ptr universe = BddFsm_get_states_inputs_constraints(self, reverse);
  bdd_ptr z = bdd_true(dd);
  int iteration = 0;
  for (bool changed = true; changed; ++iteration) {
    if (opt_verbose_level_gt(opts, 5)) {
      Logger_log(log, "  size of res%d = %g <states>x<input>, %d BDD nodes\n", iteration,
                 BddEnc_count_states_inputs_of_bdd(self->enc, z), bdd_size(dd, z));
    }
    bdd_ptr a = bdd_dup(z);
    for (FairnessListIterator_ptr it = FairnessList_begin(self->justice);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      bdd_ptr y = bdd_and(dd, z, it->p);
      and_reachable(self, &y);
      bdd_ptr reached = reach_within(self, y, universe, reverse);
      bdd_free(dd, y);
      bdd_and_accumulate(dd, &a, reached);
      bdd_free(dd, reached);
    }
    bdd_ptr next = pre_image(self, a, reverse);
    bdd_free(dd, a);
    bdd_and_accumulate(dd, &next, z);
    bdd_and_accumulate(dd, &next, universe);
    changed = next != z;
    bdd_free(dd, z);
    z = next;
  }
  bdd_free(dd, universe);
  Logger_vlog(log, opts, 2, "done\n");
  return z;
}

// The fair pairs under justice and compassion. S starts as all pairs of U
// and is pruned until stable: for each justice p, S keeps the pairs that
// reach p within S; for each compassion pair (p, q), the pairs outside p and
// those that reach q within S; then the pairs without a successor in S go.
// Every cycle meeting the fairness conditions stays in S, and every bottom
// component of what stays meets them, so a fair path starts at every pair
// of S; the fair pairs are those of U that reach S. This is S, pruned
// within a given universe (every path stays in it).
bdd_ptr fair_core(BddFsm_ptr self, bdd_ptr universe, bool reverse) {
  DDMgr_ptr dd = self->dd;
  bdd_ptr s = bdd_dup(universe);
  for (bool changed = true; changed;) {
    bdd_ptr start = bdd_dup(s);
    // The pairs of S that reach a pair of S AND b within S.
    auto reaching = [&](bdd_ptr b) {
      bdd_ptr target = bdd_and(dd, s, b);
      bdd_ptr r = reach_within(self, target, s, reverse);
      bdd_free(dd, target);
      return r;
    };
    for (FairnessListIterator_ptr it = FairnessList_begin(self->justice);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      bdd_ptr kept = reaching(it->p);
      bdd_free(dd, s);
      s = kept;
    }
    for (FairnessListIterator_ptr it = FairnessList_begin(self->compassion);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      bdd_ptr kept = reaching(it->q);
      bdd_ptr not_p = bdd_not(dd, it->p);
      bdd_ptr outside = bdd_and(dd, s, not_p);
      bdd_free(dd, not_p);
      bdd_or_accumulate(dd, &kept, outside);
      bdd_free(dd, outside);
      bdd_free(dd, s);
      s = kept;
    }
    for (bool pruned = true; pruned;) {
      bdd_ptr next = pre_image(self, s, reverse);
      bdd_and_accumulate(dd, &next, s);
      pruned = next != s;
      bdd_free(dd, s);
      s = next;
    }
    changed = s != start;
    bdd_free(dd, start);
  }
  return s;
}

// The pairs of the universe that reach S without leaving it.
bdd_ptr fair_pairs_within(BddFsm_ptr self, bdd_ptr universe, bool reverse) {
  bdd_ptr s = fair_core(self, universe, reverse);
  bdd_ptr z = reach_within(self, s, universe, reverse);
  bdd_free(self->dd, s);
  return z;
}

// The universe of a backward computation inside within.
bdd_ptr universe_in(BddFsm_ptr self, bdd_ptr within) {
  bdd_ptr universe = BddFsm_get_states_inputs_constraints(self, false);
  bdd_and_accumulate(self->dd, &universe, within);
  and_reachable(self, &universe);
  return universe;
}

bdd_ptr fair_pairs_with_compassion(BddFsm_ptr self, bool reverse) {
  TesselEnv_ptr env = env_of(self);
  Logger_vlog(TesselEnv_logger(env), TesselEnv_options(env), 2,
              reverse ? "Computing the set of reverse fair <state>x<input> pairs\n"
                      : "Computing the set of fair <state>x<input> pairs\n");
  bdd_ptr universe = BddFsm_get_states_inputs_constraints(self, reverse);
  bdd_ptr z = fair_pairs_within(self, universe, reverse);
  bdd_free(self->dd, universe);
  Logger_vlog(TesselEnv_logger(env), TesselEnv_options(env), 2, "done\n");
  return z;
}

bdd_ptr cached(BddFsm_ptr self, bdd_ptr BddFsmCache::*slot, bool reverse) {
  if (self->cache->*slot == nullptr)
    self->cache->*slot = FairnessList_is_empty(self->compassion)
                             ? fair_pairs(self, reverse)
                             : fair_pairs_with_compassion(self, reverse);
  return bdd_dup(self->cache->*slot);
}

bdd_ptr cached_states(BddFsm_ptr self, bdd_ptr BddFsmCache::*slot, bdd_ptr BddFsmCache::*pairs_slot,
                      bool reverse) {
  if (self->cache->*slot == nullptr) {
    bdd_ptr pairs = cached(self, pairs_slot, reverse);
    self->cache->*slot = BddFsm_states_inputs_to_states(self, pairs);
    bdd_free(self->dd, pairs);
  }
  return bdd_dup(self->cache->*slot);
}

} // namespace

bdd_ptr BddFsm_get_states_inputs_constraints(BddFsm_ptr self, bool reverse) {
  DDMgr_ptr dd = self->dd;
  bdd_ptr r = use_reachable(self) ? BddFsm_get_reachable_states(self) : bdd_true(dd);
  bdd_ptr u;
  if (reverse) {
    bdd_ptr none = bdd_true(dd);
    u = BddFsm_get_constrained_forward_image_states_inputs(self, r, none);
    bdd_free(dd, none);
  } else {
    u = BddTrans_get_backward_image_state_input(self->trans, r);
  }
  if (use_reachable(self)) bdd_and_accumulate(dd, &u, r);
  bdd_free(dd, r);
  return u;
}

bdd_ptr BddFsm_get_fair_states_inputs(BddFsm_ptr self) {
  return cached(self, &BddFsmCache::fair_states_inputs, false);
}
bdd_ptr BddFsm_get_revfair_states_inputs(BddFsm_ptr self) {
  return cached(self, &BddFsmCache::revfair_states_inputs, true);
}
bdd_ptr BddFsm_get_fair_states(BddFsm_ptr self) {
  return cached_states(self, &BddFsmCache::fair_states, &BddFsmCache::fair_states_inputs, false);
}
bdd_ptr BddFsm_get_revfair_states(BddFsm_ptr self) {
  return cached_states(self, &BddFsmCache::revfair_states, &BddFsmCache::revfair_states_inputs,
                       true);
}

bdd_ptr BddFsm_get_fair_states_inputs_in(BddFsm_ptr self, bdd_ptr within) {
  bdd_ptr universe = universe_in(self, within);
  bdd_ptr z = fair_pairs_within(self, universe, false);
  bdd_free(self->dd, universe);
  return z;
}

bdd_ptr BddFsm_get_fair_core_in(BddFsm_ptr self, bdd_ptr within) {
  bdd_ptr universe = universe_in(self, within);
  bdd_ptr z = fair_core(self, universe, false);
  bdd_free(self->dd, universe);
  return z;
}

bool BddFsm_is_fair_states(BddFsm_ptr self, bdd_ptr states) {
  bdd_ptr fair = BddFsm_get_fair_states(self);
  const bool r = bdd_entailed(self->dd, states, fair);
  bdd_free(self->dd, fair);
  return r;
}
