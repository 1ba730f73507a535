// The BDD machine: images, reachable states in layers, distances,
// deadlocks and synchronous products.
#include "tessel/core/fsm/bdd/BddFsm.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <ctime>

namespace {

// The machine stores no environment of its own; it is looked up through the borrowed encoder,
// which therefore has to outlive the machine.
TesselEnv_ptr env_of(const BddFsm* self) {
  return EnvObject_get_environment(ENV_OBJECT(self->enc));
}

using Held = BddHeld;

// Leaves the machine's cache family with a copy of its own, cleared of the
// results a change makes wrong.
void detach_cache(BddFsm_ptr self) {
  // The private copy is made before this machine gives up its share of the old cache. Machines
  // that still share the old one keep their results, which remain right for their unchanged parts.
  BddFsmCache_ptr own = BddFsmCache_hard_copy(self->cache);
  BddFsmCache_reset_not_reusable_fields_after_product(own);
  BddFsmCache_destroy(self->cache);
  self->cache = own;
}

// The new reference is taken before the old one is released, so passing the BDD already held in
// the slot is harmless. The caller keeps its own reference to value.
void replace(DDMgr_ptr dd, bdd_ptr& slot, bdd_ptr value) {
  bdd_ptr old = slot;
  slot = bdd_dup(value);
  bdd_free(dd, old);
}

bdd_ptr quantify_inputs(BddFsm_ptr self, bdd_ptr b) {
  Held cube(self->dd, BddEnc_get_input_vars_cube(self->enc));
  return bdd_forsome(self->dd, b, cube);
}

// The successors (over S) of the pairs of x, within INVAR.
bdd_ptr successors_within_invar(BddFsm_ptr self, bdd_ptr x) {
  // The relation's image comes back over the next-state variables. It has to be renamed to
  // current-state variables before INVAR, which is written over those, can be conjoined.
  Held next(self->dd, BddTrans_get_forward_image_state(self->trans, x));
  Held cur(self->dd, BddEnc_next_state_var_to_state_var(self->enc, next));
  return bdd_and(self->dd, cur, self->invar);
}

// B AND INVAR AND INPUT AND C, free in the foreign state variables.
bdd_ptr legal_sources(BddFsm_ptr self, bdd_ptr states, bdd_ptr c) {
  // The abstraction comes last so that it also removes foreign variables brought in by c, not just
  // those in the states. x is an owned reference that changes with each conjunction; Held takes it
  // over for release once the abstracted result exists.
  bdd_ptr x = bdd_and(self->dd, states, self->invar);
  bdd_and_accumulate(self->dd, &x, self->input);
  bdd_and_accumulate(self->dd, &x, c);
  Held held(self->dd, x);
  return BddFsm_abstract_foreign_states(self, held);
}

// next(B AND INVAR) AND INPUT, free in the foreign state variables.
bdd_ptr legal_targets(BddFsm_ptr self, bdd_ptr states) {
  // Here the abstraction has to come first: the foreign cube names current-state variables, and
  // after the shift to next-state variables it would no longer match. INPUT is conjoined after the
  // shift because it limits the input of the step into the target, not an input read in the
  // target.
  Held own(self->dd, BddFsm_abstract_foreign_states(self, states));
  Held in(self->dd, bdd_and(self->dd, own, self->invar));
  bdd_ptr x = BddEnc_state_var_to_next_state_var(self->enc, in);
  bdd_and_accumulate(self->dd, &x, self->input);
  return x;
}

// Processor time of the whole process (user and system), in milliseconds.
long process_cpu_ms() {
  timespec ts{};
  // A failed clock read yields 0. If every read fails, the elapsed time stays 0 and a positive
  // time budget never runs out.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Runs the expansion without step or time limit, and does nothing once the layers are complete. A
// pending user interrupt can still end the expansion early; callers then work on the layers stored
// so far.
void ensure_complete(BddFsm_ptr self) {
  if (!self->cache->reachable_complete) BddFsm_expand_cached_reachable_states(self, -1, -1);
}

} // namespace

// ---- Life ----------------------------------------------------------------

BddFsm_ptr BddFsm_create(BddEnc_ptr enc, bdd_ptr init, bdd_ptr invar_states, bdd_ptr invar_inputs,
                         BddTrans_ptr trans, JusticeList_ptr justice,
                         CompassionList_ptr compassion) {
  BddFsm_ptr self = new BddFsm();
  self->enc = enc;
  self->dd = BddEnc_get_dd_manager(enc);
  self->st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // The three BDDs get references of their own, so the caller still frees its own. The relation
  // and the two lists are stored as they are and belong to the machine from here on.
  self->init = bdd_dup(init);
  self->invar = bdd_dup(invar_states);
  self->input = bdd_dup(invar_inputs);
  self->trans = trans;
  self->justice = justice;
  self->compassion = compassion;
  self->cache = BddFsmCache_create(self->dd);
  // The encoder's index list is shared, not copied. join_owned compares this pointer with the
  // encoder's current list to see whether the machine still owns every state variable, so a
  // private copy would defeat that test.
  self->own_indices = BddEnc_get_state_var_indices(enc);
  ErrorMgr_ptr errors = TesselEnv_errors(env_of(self));
  // No initial state: none meets both the initial condition and the
  // invariant (a variable tied to an expression by the invariant is free
  // in the initial condition alone).
  if (bdd_is_false(self->dd, init) || !bdd_intersected(self->dd, init, invar_states))
    ErrorMgr_warning_fsm_init_empty(errors);
  if (bdd_is_false(self->dd, invar_states)) ErrorMgr_warning_fsm_invar_empty(errors);
  return self;
}

// Releases what the machine owns and leaves the borrowed manager, symbol table and encoder alone.
// The manager must still be alive here, since each BDD is released through it.
void BddFsm_destroy(BddFsm_ptr self) {
  for (bdd_ptr b : {self->init, self->invar, self->input})
    bdd_free(self->dd, b);
  // These three are made on demand and stay null in a machine that never had to separate foreign
  // variables.
  for (bdd_ptr b : {self->own_states, self->foreign_states, self->foreign_of})
    if (b != nullptr) bdd_free(self->dd, b);
  Object_destroy(OBJECT(self->trans), nullptr);
  Object_destroy(OBJECT(self->justice), nullptr);
  Object_destroy(OBJECT(self->compassion), nullptr);
  BddFsmCache_destroy(self->cache);
  delete self;
}

BddFsm_ptr BddFsm_copy(const BddFsm* self) {
  // The member-wise copy leaves both machines with the same pointers. Each owned one must then be
  // duplicated, copied or cleared below, or both destructors would release the same object. The
  // index list needs nothing more, as its shared pointer counts its holders.
  BddFsm_ptr c = new BddFsm(*self);
  c->init = bdd_dup(self->init);
  c->invar = bdd_dup(self->invar);
  c->input = bdd_dup(self->input);
  if (self->own_states != nullptr) c->own_states = bdd_dup(self->own_states);
  // The foreign cube and its key are dropped rather than duplicated; foreign_cube builds them
  // again when the copy first needs them.
  c->foreign_states = nullptr;
  c->foreign_of = nullptr;
  c->trans = BDD_TRANS(Object_copy(OBJECT(self->trans)));
  c->justice = JUSTICE_LIST(Object_copy(OBJECT(self->justice)));
  c->compassion = COMPASSION_LIST(Object_copy(OBJECT(self->compassion)));
  c->cache = BddFsmCache_soft_copy(self->cache);
  return c;
}

void BddFsm_copy_cache(BddFsm_ptr self, const BddFsm* other, bool soft) {
  BddFsmCache_destroy(self->cache);
  self->cache = soft ? BddFsmCache_soft_copy(other->cache) : BddFsmCache_hard_copy(other->cache);
}

void BddFsm_copy_reachable_states(BddFsm_ptr self, BddFsm_ptr other, bool keep_shared,
                                  bool compute_first) {
  // The computation runs on the other machine and fills that machine's cache, which is why other
  // is not const.
  if (compute_first) ensure_complete(other);
  // A family count above 1 means that other machines use this cache too. Unless keep_shared is
  // set, the machine first moves to a hard copy, so that the incoming reachable states do not show
  // up in those machines.
  if (!keep_shared && *self->cache->family > 1) {
    BddFsmCache_ptr own = BddFsmCache_hard_copy(self->cache);
    BddFsmCache_destroy(self->cache);
    self->cache = own;
  }
  BddFsmCache_copy_reachables(self->cache, other->cache);
}

// ---- Parts ---------------------------------------------------------------

bdd_ptr BddFsm_get_init(const BddFsm* self) {
  return bdd_dup(self->init);
}
bdd_ptr BddFsm_get_state_constraints(const BddFsm* self) {
  return bdd_dup(self->invar);
}
bdd_ptr BddFsm_get_input_constraints(const BddFsm* self) {
  return bdd_dup(self->input);
}
// Unlike the BDD getters above, this one and the getters of the lists and the encoder return the
// machine's own pointer without a new reference. The caller must not destroy it, and a later
// setter call or product may invalidate or change what it points to.
BddTrans_ptr BddFsm_get_trans(const BddFsm* self) {
  return self->trans;
}
JusticeList_ptr BddFsm_get_justice(const BddFsm* self) {
  return self->justice;
}
CompassionList_ptr BddFsm_get_compassion(const BddFsm* self) {
  return self->compassion;
}
BddEnc_ptr BddFsm_get_bdd_encoding(const BddFsm* self) {
  return self->enc;
}

void BddFsm_set_init(BddFsm_ptr self, bdd_ptr init) {
  // The same order holds in every setter: the part is exchanged first, then the cache is detached,
  // so that results derived from the old part are not served for the new one.
  replace(self->dd, self->init, init);
  detach_cache(self);
}
void BddFsm_set_state_constraints(BddFsm_ptr self, bdd_ptr constraints) {
  replace(self->dd, self->invar, constraints);
  detach_cache(self);
}
void BddFsm_set_input_constraints(BddFsm_ptr self, bdd_ptr constraints) {
  replace(self->dd, self->input, constraints);
  detach_cache(self);
}
void BddFsm_set_trans(BddFsm_ptr self, BddTrans_ptr trans) {
  // The old relation is destroyed before the new one is stored. Pointers obtained earlier from
  // BddFsm_get_trans go stale, and the relation already held must not be passed back in. The list
  // setters below follow the same rule.
  Object_destroy(OBJECT(self->trans), nullptr);
  self->trans = trans;
  detach_cache(self);
}
void BddFsm_set_justice(BddFsm_ptr self, JusticeList_ptr justice) {
  Object_destroy(OBJECT(self->justice), nullptr);
  self->justice = justice;
  detach_cache(self);
}
void BddFsm_set_compassion(BddFsm_ptr self, CompassionList_ptr compassion) {
  Object_destroy(OBJECT(self->compassion), nullptr);
  self->compassion = compassion;
  detach_cache(self);
}

// ---- Reachable states ----------------------------------------------------

bool BddFsm_expand_cached_reachable_states(BddFsm_ptr self, int max_steps, int max_seconds) {
  // Breadth-first search with cumulative layers: layer i holds every state reachable in at most i
  // steps, so each layer contains the one before. With initial state a and transitions a to b and
  // b to c, the layers are {a}, {a,b}, {a,b,c}.
  DDMgr_ptr dd = self->dd;
  BddFsmCache_ptr cache = self->cache;
  TesselEnv_ptr env = env_of(self);
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr log = TesselEnv_logger(env);

  std::vector<bdd_ptr> layers;
  bdd_ptr reached = nullptr, frontier = nullptr;
  if (cache->layers_count <= 0) {
    // Initial states outside INVAR are dropped. If none remain, no layer is stored, the loop is
    // skipped and the empty result counts as complete.
    reached = bdd_and(dd, self->init, self->invar);
    frontier = bdd_dup(reached);
    if (bdd_isnot_false(dd, reached)) layers.push_back(bdd_dup(reached));
  } else {
    if (cache->reachable_complete) return true;
    // The work goes on with duplicated references, because the cache keeps its own layers until
    // the new list replaces them at the end.
    for (bdd_ptr l : cache->layers)
      layers.push_back(bdd_dup(l));
    reached = bdd_dup(layers.back());
    if (layers.size() == 1) {
      frontier = bdd_dup(layers[0]);
    } else {
      // The frontier is not stored, so a resumed run recovers it as the last layer minus the one
      // before: from {a} and {a,b} it is {b}. With a single layer, that whole layer is the
      // frontier.
      Held before(dd, bdd_not(dd, layers[layers.size() - 2]));
      frontier = bdd_and(dd, layers.back(), before);
    }
  }

  Logger_vlog(log, opts, 2, "\ncomputing reachable state space\n");
  const long start = process_cpu_ms();
  // A negative budget never reaches 0 and so means no limit. A budget of 0 stores just the initial
  // layer, or leaves the existing layers as they were.
  int budget = max_steps;
  Held none(dd, bdd_true(dd));
  while (bdd_isnot_false(dd, frontier) && budget != 0) {
    // The limit is tested between steps, so one long image can overrun it. With max_seconds equal
    // to 0 the test succeeds at once and no step is taken.
    if (max_seconds >= 0 && process_cpu_ms() - start >= static_cast<long>(max_seconds) * 1000) {
      break;
    }
    // A user interrupt ends the computation here, the layers so far kept;
    // the interrupt stays pending for the command that asked.
    if (ErrorMgr_interrupt_pending()) break;
    if (opt_verbose_level_gt(opts, 2)) {
      Logger_log(log, "  iteration %d: BDD size = %d, frontier size = %d, states = %g\n",
                 static_cast<int>(layers.size()), bdd_size(dd, reached), bdd_size(dd, frontier),
                 BddEnc_count_states_of_bdd(self->enc, reached));
    }
    // Taking the image of the frontier alone is enough: successors of older states were added to
    // the reached set in earlier steps.
    Held image(dd, BddFsm_get_constrained_forward_image(self, frontier, none));
    // Held takes over the old reached set and frees it at the end of the iteration, which is why
    // reached can be overwritten on the next line without a release.
    Held previous(dd, reached);
    reached = bdd_or(dd, previous, image);
    const bool verbose = opt_verbose_level_gt(opts, 2);
    if (verbose) Logger_log(log, "  forward step done, size = %d\n", bdd_size(dd, reached));
    Held fresh(dd, bdd_not(dd, previous));
    bdd_free(dd, frontier);
    frontier = bdd_and(dd, reached, fresh);
    if (verbose) Logger_log(log, "  new frontier computed, size = %d\n", bdd_size(dd, frontier));
    layers.push_back(bdd_dup(reached));
    if (budget > 0) --budget;
  }

  // An empty frontier means a fixpoint, even if the budget ran out in the same step. If a step or
  // time limit or an interrupt stopped the loop while states were left in the frontier, the layers
  // are stored as incomplete and a later call goes on from them.
  const bool complete = bdd_is_false(dd, frontier);
  if (complete && layers.size() > 1) {
    // The last step added nothing: its layer repeats the one before.
    bdd_free(dd, layers.back());
    layers.pop_back();
  }
  bdd_free(dd, reached);
  bdd_free(dd, frontier);
  // The layer references pass to the cache here and must not be freed in this function; reached
  // and frontier were separate references and are already released.
  BddFsmCache_set_reachables(cache, std::move(layers), complete);
  Logger_vlog(log, opts, 2, "done\n");
  return complete;
}

bool BddFsm_compute_reachable(BddFsm_ptr self, int max_steps, int max_seconds, int* layers) {
  const bool complete = BddFsm_expand_cached_reachable_states(self, max_steps, max_seconds);
  if (layers != nullptr) *layers = self->cache->layers_count;
  return complete;
}

bool BddFsm_reachable_states_computed(const BddFsm* self) {
  return self->cache->reachable_complete;
}

// The array handed out is the cache's own storage. It is valid only until the layers are next
// replaced, and its BDDs must not be freed by the caller.
bool BddFsm_get_cached_reachable_states(const BddFsm* self, bdd_ptr** layers, int* count) {
  *layers = self->cache->layers.data();
  *count = self->cache->layers_count;
  return self->cache->reachable_complete;
}

void BddFsm_update_cached_reachable_states(BddFsm_ptr self, std::vector<bdd_ptr> layers,
                                           bool complete) {
  BddFsmCache_set_reachables(self->cache, std::move(layers), complete);
}

// A set stored this way answers BddFsm_get_reachable_states directly. The distance functions go by
// the layers instead.
void BddFsm_set_reachable_states(BddFsm_ptr self, bdd_ptr states) {
  BddFsmCache_set_reachable_states(self->cache, states);
}

bool BddFsm_has_cached_reachable_states(const BddFsm* self) {
  return self->cache->reachable_states != nullptr;
}

bdd_ptr BddFsm_get_reachable_states(BddFsm_ptr self) {
  // A stored set takes precedence over the layers and avoids computing them.
  if (self->cache->reachable_states != nullptr) return bdd_dup(self->cache->reachable_states);
  ensure_complete(self);
  if (self->cache->layers.empty()) return bdd_false(self->dd);
  return bdd_dup(self->cache->layers.back());
}

bdd_ptr BddFsm_get_reachable_states_at_distance(BddFsm_ptr self, int d) {
  ensure_complete(self);
  const std::vector<bdd_ptr>& layers = self->cache->layers;
  if (d < 0 || d >= static_cast<int>(layers.size())) return bdd_false(self->dd);
  if (d == 0) return bdd_dup(layers[0]);
  // Layers are cumulative, so the states at exactly distance d are layer d minus layer d - 1. For
  // layers {a}, {a,b}, {a,b,c}, distance 1 gives {b}.
  Held before(self->dd, bdd_not(self->dd, layers[d - 1]));
  return bdd_and(self->dd, layers[d], before);
}

namespace {

// The first distance whose states contain (all) or meet (!all) the states
// within INVAR; -1 when none does.
int first_distance(BddFsm_ptr self, bdd_ptr states, bool all) {
  ensure_complete(self);
  Held b(self->dd, bdd_and(self->dd, states, self->invar));
  const int n = static_cast<int>(self->cache->layers.size());
  for (int d = 0; d < n; ++d) {
    Held at(self->dd, BddFsm_get_reachable_states_at_distance(self, d));
    // The sets at different distances are disjoint, so at most one of them can contain a nonempty
    // b. With a at distance 0 and b at 1, the set {a,b} gives -1 when all is set and 0 otherwise.
    // A set with no state in INVAR is contained in anything, so all gives 0 as soon as a layer
    // exists.
    if (all ? bdd_entailed(self->dd, b, at) : bdd_intersected(self->dd, b, at)) return d;
  }
  return -1;
}

} // namespace

int BddFsm_get_distance_of_states(BddFsm_ptr self, bdd_ptr states) {
  return first_distance(self, states, true);
}

int BddFsm_get_minimum_distance_of_states(BddFsm_ptr self, bdd_ptr states) {
  return first_distance(self, states, false);
}

int BddFsm_get_diameter(BddFsm_ptr self) {
  ensure_complete(self);
  // This counts layers, not steps: a machine whose initial states lead nowhere new has diameter 1.
  // A negative count is reported as 0.
  return self->cache->layers_count < 0 ? 0 : self->cache->layers_count;
}

// ---- Images --------------------------------------------------------------

bdd_ptr BddFsm_get_constrained_forward_image(BddFsm_ptr self, bdd_ptr states, bdd_ptr c) {
  Held x(self->dd, legal_sources(self, states, c));
  Held y(self->dd, successors_within_invar(self, x));
  return quantify_inputs(self, y);
}

// Needs no separate path, because legal_sources conjoins c before the relation is applied,
// whatever variables c names.
bdd_ptr BddFsm_get_sins_constrained_forward_image(BddFsm_ptr self, bdd_ptr states, bdd_ptr c) {
  return BddFsm_get_constrained_forward_image(self, states, c);
}

bdd_ptr BddFsm_get_forward_image(BddFsm_ptr self, bdd_ptr states) {
  Held none(self->dd, bdd_true(self->dd));
  return BddFsm_get_constrained_forward_image(self, states, none);
}

bdd_ptr BddFsm_get_constrained_forward_image_states_inputs(BddFsm_ptr self, bdd_ptr states,
                                                           bdd_ptr c) {
  Held x(self->dd, legal_sources(self, states, c));
  bdd_ptr y = successors_within_invar(self, x);
  // The input constraints act twice in this image: legal_sources applied them to the input that
  // drives the step, and here they limit the input paired with the successor state.
  bdd_and_accumulate(self->dd, &y, self->input);
  return y;
}

bdd_ptr BddFsm_get_forward_image_states_inputs(BddFsm_ptr self, bdd_ptr states) {
  Held none(self->dd, bdd_true(self->dd));
  return BddFsm_get_constrained_forward_image_states_inputs(self, states, none);
}

bdd_ptr BddFsm_get_constrained_backward_image(BddFsm_ptr self, bdd_ptr states, bdd_ptr c) {
  bdd_ptr x = legal_targets(self, states);
  // c is conjoined after legal_targets has moved the states to next-state variables. Its
  // current-state variables therefore speak of the predecessor; conjoined earlier, they would
  // restrict the target.
  bdd_and_accumulate(self->dd, &x, c);
  Held xs(self->dd, x);
  Held y(self->dd, BddTrans_get_backward_image_state(self->trans, xs));
  Held z(self->dd, bdd_and(self->dd, y, self->invar));
  return quantify_inputs(self, z);
}

bdd_ptr BddFsm_get_backward_image(BddFsm_ptr self, bdd_ptr states) {
  Held none(self->dd, bdd_true(self->dd));
  return BddFsm_get_constrained_backward_image(self, states, none);
}

bdd_ptr BddFsm_get_weak_backward_image(BddFsm_ptr self, bdd_ptr states) {
  Held x(self->dd, legal_targets(self, states));
  // This variant of the image keeps the inputs, so the result is a set of state-input pairs. INPUT
  // already came in through legal_targets, and only INVAR on the source state remains to be added.
  bdd_ptr y = BddTrans_get_backward_image_state_input(self->trans, x);
  bdd_and_accumulate(self->dd, &y, self->invar);
  return y;
}

namespace {

// Gives the pairs that have at least one legal successor, computed once per cache as the weak
// image of TRUE. The reference belongs to the cache, so callers must not free it.
bdd_ptr legal_state_input(BddFsm_ptr self) {
  if (self->cache->legal_state_input == nullptr) {
    Held all(self->dd, bdd_true(self->dd));
    self->cache->legal_state_input = BddFsm_get_weak_backward_image(self, all);
  }
  return self->cache->legal_state_input;
}

} // namespace

bdd_ptr BddFsm_get_strong_backward_image(BddFsm_ptr self, bdd_ptr states) {
  // A pair has all its successors in states exactly when none lies outside. With successors s1 and
  // s2 and states = {s1}, the pair is in the weak image of the outside set and is removed.
  Held outside(self->dd, bdd_not(self->dd, states));
  Held weak(self->dd, BddFsm_get_weak_backward_image(self, outside));
  bdd_ptr r = bdd_not(self->dd, weak);
  // The complement also holds pairs with no successor at all, which satisfy the condition
  // vacuously, as well as illegal pairs. The conjunction removes both.
  bdd_and_accumulate(self->dd, &r, legal_state_input(self));
  return r;
}

bdd_ptr BddFsm_get_k_backward_image(BddFsm_ptr self, bdd_ptr states, int k) {
  Held own(self->dd, BddFsm_abstract_foreign_states(self, states));
  Held in(self->dd, bdd_and(self->dd, own, self->invar));
  // The mask is put on the targets before they are shifted, as this image counts successors. The
  // other images ask only whether a successor exists and do without it.
  Held legal(self->dd, BddEnc_apply_state_frozen_vars_mask_bdd(self->enc, in));
  Held x(self->dd, BddEnc_state_var_to_next_state_var(self->enc, legal));
  bdd_ptr y = BddTrans_get_k_backward_image_state_input(self->trans, x, k);
  bdd_and_accumulate(self->dd, &y, self->input);
  bdd_and_accumulate(self->dd, &y, self->invar);
  return y;
}

bdd_ptr BddFsm_states_to_states_get_inputs(BddFsm_ptr self, bdd_ptr from, bdd_ptr to) {
  Held x(self->dd, legal_targets(self, to));
  bdd_ptr y = BddTrans_get_backward_image_state_input(self->trans, x);
  bdd_and_accumulate(self->dd, &y, self->invar);
  // The source set is applied after the backward image, while the result still names current-state
  // variables. Quantifying state, next-state and frozen variables afterwards leaves a set over the
  // inputs.
  bdd_and_accumulate(self->dd, &y, from);
  Held ys(self->dd, y);
  Held cube(self->dd, BddEnc_get_state_next_state_frozen_vars_cube(self->enc));
  return bdd_forsome(self->dd, ys, cube);
}

bdd_ptr BddFsm_states_inputs_to_states(BddFsm_ptr self, bdd_ptr si) {
  return quantify_inputs(self, si);
}

bdd_ptr BddFsm_states_inputs_to_inputs(BddFsm_ptr self, bdd_ptr si) {
  Held cube(self->dd, BddEnc_get_state_frozen_vars_cube(self->enc));
  return bdd_forsome(self->dd, si, cube);
}

namespace {

// A new reference of the cube of the state variables the machine owns.
bdd_ptr own_cube(const BddFsm* self) {
  // Ownership is held in one of two forms. While own_states is null, own_indices holds the list;
  // once the cube exists, the cube is what counts and the list may be gone. Test own_states first,
  // here and in own_index_list.
  if (self->own_states != nullptr) return bdd_dup(self->own_states);
  return bdd_cube_of_indices(self->dd, *self->own_indices);
}

// The indices of the state variables the machine owns.
std::vector<int> own_index_list(const BddFsm* self) {
  if (self->own_states == nullptr) return *self->own_indices;
  return bdd_cube_indices(self->dd, self->own_states);
}

// The cube of the encoder's state variables the machine does not own, kept
// while the encoder's state cube stays the same (not a new reference).
bdd_ptr foreign_cube(BddFsm_ptr self) {
  Held all(self->dd, BddEnc_get_state_vars_cube(self->enc));
  // Comparing pointers is enough, since equal BDDs in one manager share a node. foreign_of keeps a
  // reference to the cube it was taken from, so that node cannot be freed and reused for a
  // different cube while it serves as the key.
  if (self->foreign_of != all.get()) {
    if (self->foreign_states != nullptr) bdd_free(self->dd, self->foreign_states);
    if (self->foreign_of != nullptr) bdd_free(self->dd, self->foreign_of);
    if (self->own_states == nullptr) {
      // The first use switches from the index list to the cube. own_cube reads the list, so the
      // list can be let go only afterwards.
      self->own_states = own_cube(self);
      self->own_indices.reset();
    }
    // If the encoder's state cube is over variables 0, 2, 4 and the machine owns 0 and 2, the
    // foreign cube is over 4. When it owns them all, the difference is the empty cube, TRUE.
    self->foreign_states = bdd_cube_diff(self->dd, all, self->own_states);
    self->foreign_of = bdd_dup(all);
  }
  return self->foreign_states;
}

} // namespace

bdd_ptr BddFsm_abstract_foreign_states(BddFsm_ptr self, bdd_ptr b) {
  bdd_ptr foreign = foreign_cube(self);
  // With nothing foreign there is nothing to quantify, yet a new reference is returned so that the
  // caller can free the result in either case.
  if (bdd_is_true(self->dd, foreign)) return bdd_dup(b);
  return bdd_forsome(self->dd, b, foreign);
}

bdd_ptr BddFsm_fix_foreign_states(BddFsm_ptr self, bdd_ptr b) {
  bdd_ptr r = BddFsm_abstract_foreign_states(self, b);
  // A cube is a chain of positive literals, so following the then-branch visits each foreign
  // variable once and ends at TRUE. With two foreign variables left free, one state would count as
  // four; fixing both to false leaves one.
  for (bdd_ptr c = foreign_cube(self); !bdd_is_true(self->dd, c); c = bdd_then(self->dd, c)) {
    Held var(self->dd, bdd_new_var_with_index(self->dd, bdd_index(self->dd, c)));
    Held off(self->dd, bdd_not(self->dd, var));
    bdd_and_accumulate(self->dd, &r, off);
  }
  return r;
}

bdd_ptr BddFsm_get_monolithic_trans_bdd(BddFsm_ptr self) {
  if (self->cache->monolithic_trans == nullptr) {
    // The cache keeps the reference built here, and each caller gets another one.
    self->cache->monolithic_trans = BddTrans_get_monolithic_bdd(self->trans);
  }
  return bdd_dup(self->cache->monolithic_trans);
}

// ---- Deadlocks and counting ----------------------------------------------

bdd_ptr BddFsm_get_not_successor_states(BddFsm_ptr self) {
  if (self->cache->not_successor_states == nullptr) {
    Held all(self->dd, bdd_true(self->dd));
    // Backward image of TRUE under no constraint: every state with a legal successor. Its
    // complement also covers states outside INVAR, hence the conjunction that follows.
    Held with(self->dd, BddFsm_get_constrained_backward_image(self, all, all));
    bdd_ptr r = bdd_not(self->dd, with);
    bdd_and_accumulate(self->dd, &r, self->invar);
    self->cache->not_successor_states = r;
  }
  return bdd_dup(self->cache->not_successor_states);
}

bdd_ptr BddFsm_get_deadlock_states(BddFsm_ptr self) {
  if (self->cache->deadlock_states == nullptr) {
    Held stuck(self->dd, BddFsm_get_not_successor_states(self));
    Held reach(self->dd, BddFsm_get_reachable_states(self));
    self->cache->deadlock_states = bdd_and(self->dd, stuck, reach);
  }
  return bdd_dup(self->cache->deadlock_states);
}

// Totality looks at all states within INVAR, while BddFsm_is_deadlock_free looks at reachable
// ones. A stuck state that cannot be reached makes the machine non-total but still deadlock-free.
bool BddFsm_is_total(BddFsm_ptr self) {
  Held stuck(self->dd, BddFsm_get_not_successor_states(self));
  return bdd_is_false(self->dd, stuck);
}

bool BddFsm_is_deadlock_free(BddFsm_ptr self) {
  Held dead(self->dd, BddFsm_get_deadlock_states(self));
  return bdd_is_false(self->dd, dead);
}

double BddFsm_count_transitions(BddFsm_ptr self, bdd_ptr si) {
  Held legal(self->dd, BddEnc_apply_state_frozen_vars_mask_bdd(self->enc, si));
  const double n = BddEnc_count_states_inputs_of_bdd(self->enc, legal);
  std::vector<bdd_ptr> pairs(static_cast<std::size_t>(n));
  if (pairs.empty()) return 0;
  // Each pair is expanded into a BDD of its own, because transitions have to be counted pair by
  // pair: two pairs leading to the same state are two transitions, but a single image of the whole
  // set would show that state once. The cost is one image per pair.
  BddEnc_pick_all_terms_states_inputs(self->enc, legal, pairs.data(),
                                      static_cast<int>(pairs.size()));
  Held all(self->dd, bdd_true(self->dd));
  double total = 0;
  for (bdd_ptr t : pairs) {
    Held succ(self->dd, BddFsm_get_constrained_forward_image(self, all, t));
    // The image leaves foreign variables free, so without this step each successor would be
    // counted once for every combination of their values.
    Held own(self->dd, BddFsm_fix_foreign_states(self, succ));
    Held masked(self->dd, BddEnc_apply_state_frozen_vars_mask_bdd(self->enc, own));
    total += BddEnc_count_states_of_bdd(self->enc, masked);
    bdd_free(self->dd, t);
  }
  return total;
}

// ---- Products ------------------------------------------------------------

namespace {

// Makes the machine own the other's state variables too.
void join_owned(BddFsm_ptr self, const BddFsm* other) {
  // Copied out before self is changed, and read through own_index_list because other may hold its
  // variables in either form.
  const std::vector<int> theirs = own_index_list(other);
  // A machine that owns every state variable the encoder has now owns the
  // other's too when they are all still state variables (a machine made
  // just now joined with one made over the model).
  if (self->own_states == nullptr && self->own_indices == BddEnc_get_state_var_indices(self->enc) &&
      std::all_of(theirs.begin(), theirs.end(),
                  [self](int i) { return BddEnc_is_current_state_index(self->enc, i); }))
    return;
  std::vector<int> own = own_index_list(self);
  own.insert(own.end(), theirs.begin(), theirs.end());
  // Sorting brings duplicates together so that unique can drop them: {0,2} joined with {2,4} gives
  // {0,2,4}.
  std::sort(own.begin(), own.end());
  own.erase(std::unique(own.begin(), own.end()), own.end());
  if (self->own_states != nullptr) bdd_free(self->dd, self->own_states);
  self->own_states = nullptr;
  // A new list is made because the old one may be shared with the encoder and with copies of the
  // machine. own_states is null again, so foreign_cube will rebuild the cube from this list.
  self->own_indices = std::make_shared<const std::vector<int>>(std::move(own));
}

} // namespace

void BddFsm_apply_synchronous_product_extended(BddFsm_ptr self, const BddFsm* other,
                                               bool conjoin_init) {
  if (conjoin_init) bdd_and_accumulate(self->dd, &self->init, other->init);
  join_owned(self, other);
  // The foreign cube depends on the owned variables, which have just grown, but foreign_cube
  // checks only whether the encoder's cube has changed. Without this reset it would go on
  // quantifying away variables that now belong to the product.
  for (bdd_ptr* b : {&self->foreign_states, &self->foreign_of}) {
    if (*b != nullptr) bdd_free(self->dd, *b);
    *b = nullptr;
  }
  bdd_and_accumulate(self->dd, &self->invar, other->invar);
  bdd_and_accumulate(self->dd, &self->input, other->input);
  BddTrans_apply_synchronous_product(self->trans, other->trans);
  JusticeList_apply_synchronous_product(self->justice, other->justice);
  CompassionList_apply_synchronous_product(self->compassion, other->compassion);
  // Results cached for the single machine do not hold for the product, and copies of self that
  // share the cache must not be affected by it.
  detach_cache(self);
}

void BddFsm_apply_synchronous_product(BddFsm_ptr self, const BddFsm* other) {
  BddFsm_apply_synchronous_product_extended(self, other, true);
}

void BddFsm_apply_synchronous_product_custom_varsets(BddFsm_ptr self, const BddFsm* other) {
  BddFsm_apply_synchronous_product_extended(self, other, true);
}
