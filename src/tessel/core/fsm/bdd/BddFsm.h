// The model as a finite-state machine over BDDs: initial states, state and
// input constraints, the partitioned transition relation and the fairness
// lists, over the variables of one BDD encoder. It computes images, the
// reachable states in layers, distances, deadlocks and synchronous
// products, and keeps the expensive results in a cache shared with its
// copies. It also checks itself for totality, reports on its reachable and
// fair states and fair transitions, and dumps its parts as a dot graph.
//
//   BddFsm_ptr m = BddFsm_create(enc, init, invar, input, trans, justice, compassion);
//   bdd_ptr succ = BddFsm_get_forward_image(m, states);   // the caller's
//   int layers = 0;
//   bool complete = BddFsm_compute_reachable(m, -1, 10, &layers);  // 10 s budget
//   bdd_ptr reach = BddFsm_get_reachable_states(m);
//   bdd_free(dd, reach); bdd_free(dd, succ);
//   BddFsm_destroy(m);
//
// Every BDD handed out is a new reference; every BDD handed in stays the
// caller's. S, I and N are the encoder's current-state, input and
// next-state variables; the state variables of layers committed to the
// encoder after the machine was built are free in it.
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsmCache.h"
#include "tessel/core/fsm/bdd/FairnessList.h"
#include "tessel/core/trans/bdd/BddTrans.h"

#include <cstdio>
#include <memory>
#include <vector>

struct OStream;
typedef OStream* OStream_ptr;

struct BddFsm {
  DDMgr_ptr dd = nullptr;     // borrowed
  SymbTable_ptr st = nullptr; // borrowed
  BddEnc_ptr enc = nullptr;   // borrowed
  bdd_ptr init = nullptr;
  bdd_ptr invar = nullptr;
  bdd_ptr input = nullptr;
  BddTrans_ptr trans = nullptr;            // owned
  JusticeList_ptr justice = nullptr;       // owned
  CompassionList_ptr compassion = nullptr; // owned
  BddFsmCache_ptr cache = nullptr;         // shared with soft copies
  // The current-state variables the relation was built over (the encoder's
  // state variables when the machine was made, kept as their indices until
  // their cube is first needed), and the encoder's state variables that are
  // not among them (layers committed later), with the encoder cube that
  // difference was taken from.
  std::shared_ptr<const std::vector<int>> own_indices;
  bdd_ptr own_states = nullptr;
  bdd_ptr foreign_states = nullptr;
  bdd_ptr foreign_of = nullptr;
};
typedef BddFsm* BddFsm_ptr;

#define BDD_FSM(x) (static_cast<BddFsm_ptr>(x))

// ---- Life ----------------------------------------------------------------

// Takes over the relation and the lists. Empty initial states or state
// constraints warn; the machine is made all the same.
BddFsm_ptr BddFsm_create(BddEnc_ptr enc, bdd_ptr init, bdd_ptr invar_states, bdd_ptr invar_inputs,
                         BddTrans_ptr trans, JusticeList_ptr justice,
                         CompassionList_ptr compassion);
void BddFsm_destroy(BddFsm_ptr self);
// Shares the cache with self until one of the two changes.
BddFsm_ptr BddFsm_copy(const BddFsm* self);
// Releases the cache and takes a soft (shared) or hard copy of the other's.
void BddFsm_copy_cache(BddFsm_ptr self, const BddFsm* other, bool soft);
void BddFsm_copy_reachable_states(BddFsm_ptr self, BddFsm_ptr other, bool keep_shared,
                                  bool compute_first);

// ---- Parts ---------------------------------------------------------------

bdd_ptr BddFsm_get_init(const BddFsm* self);
bdd_ptr BddFsm_get_state_constraints(const BddFsm* self);
bdd_ptr BddFsm_get_input_constraints(const BddFsm* self);
BddTrans_ptr BddFsm_get_trans(const BddFsm* self);
JusticeList_ptr BddFsm_get_justice(const BddFsm* self);
CompassionList_ptr BddFsm_get_compassion(const BddFsm* self);
BddEnc_ptr BddFsm_get_bdd_encoding(const BddFsm* self);

// Each setter detaches the machine from its cache family and clears the
// results the change makes wrong; the reachable-state data stay.
void BddFsm_set_init(BddFsm_ptr self, bdd_ptr init);
void BddFsm_set_state_constraints(BddFsm_ptr self, bdd_ptr constraints);
void BddFsm_set_input_constraints(BddFsm_ptr self, bdd_ptr constraints);
void BddFsm_set_trans(BddFsm_ptr self, BddTrans_ptr trans);
void BddFsm_set_justice(BddFsm_ptr self, JusticeList_ptr justice);
void BddFsm_set_compassion(BddFsm_ptr self, CompassionList_ptr compassion);

// ---- Reachable states ----------------------------------------------------

// The stored reachable states, else the last layer (all layers computed
// first); FALSE without layers.
bdd_ptr BddFsm_get_reachable_states(BddFsm_ptr self);
// The states whose shortest distance from the initial states is d; FALSE
// for a negative d. d must be below the number of layers.
bdd_ptr BddFsm_get_reachable_states_at_distance(BddFsm_ptr self, int d);
// The distance all of the states (within INVAR) share, or -1.
int BddFsm_get_distance_of_states(BddFsm_ptr self, bdd_ptr states);
// The smallest distance of one of the states, or -1.
int BddFsm_get_minimum_distance_of_states(BddFsm_ptr self, bdd_ptr states);
// The number of layers of the complete computation.
int BddFsm_get_diameter(BddFsm_ptr self);
// Extends the layers by at most max_steps image steps and max_seconds of
// the process's processor time (-1: no limit); a pending user interrupt
// stops it too. Whatever stops it, the layers computed so far are kept and
// a later call resumes from the frontier. True when the layers are
// complete; *layers gets their number.
bool BddFsm_compute_reachable(BddFsm_ptr self, int max_steps, int max_seconds, int* layers);
bool BddFsm_expand_cached_reachable_states(BddFsm_ptr self, int max_steps, int max_seconds);
bool BddFsm_reachable_states_computed(const BddFsm* self);
// The layers (borrowed) and their number; returns the complete flag.
bool BddFsm_get_cached_reachable_states(const BddFsm* self, bdd_ptr** layers, int* count);
// Takes over the layers, oldest first.
void BddFsm_update_cached_reachable_states(BddFsm_ptr self, std::vector<bdd_ptr> layers,
                                           bool complete);
void BddFsm_set_reachable_states(BddFsm_ptr self, bdd_ptr states);
bool BddFsm_has_cached_reachable_states(const BddFsm* self);

// ---- Images --------------------------------------------------------------

bdd_ptr BddFsm_get_forward_image(BddFsm_ptr self, bdd_ptr states);
// C constrains the source states and inputs.
bdd_ptr BddFsm_get_constrained_forward_image(BddFsm_ptr self, bdd_ptr states, bdd_ptr c);
// C may name current-state, input and next-state variables.
bdd_ptr BddFsm_get_sins_constrained_forward_image(BddFsm_ptr self, bdd_ptr states, bdd_ptr c);
// The successor states paired with every legal input.
bdd_ptr BddFsm_get_forward_image_states_inputs(BddFsm_ptr self, bdd_ptr states);
bdd_ptr BddFsm_get_constrained_forward_image_states_inputs(BddFsm_ptr self, bdd_ptr states,
                                                           bdd_ptr c);
bdd_ptr BddFsm_get_backward_image(BddFsm_ptr self, bdd_ptr states);
// C constrains the predecessor's state and input.
bdd_ptr BddFsm_get_constrained_backward_image(BddFsm_ptr self, bdd_ptr states, bdd_ptr c);
// The state-input pairs with a successor in states.
bdd_ptr BddFsm_get_weak_backward_image(BddFsm_ptr self, bdd_ptr states);
// The state-input pairs with a successor, all of whose successors are in states.
bdd_ptr BddFsm_get_strong_backward_image(BddFsm_ptr self, bdd_ptr states);
// The state-input pairs with at least k successors in states.
bdd_ptr BddFsm_get_k_backward_image(BddFsm_ptr self, bdd_ptr states, int k);
// The inputs leading from a state of from to a state of to.
bdd_ptr BddFsm_states_to_states_get_inputs(BddFsm_ptr self, bdd_ptr from, bdd_ptr to);
bdd_ptr BddFsm_states_inputs_to_states(BddFsm_ptr self, bdd_ptr si);
bdd_ptr BddFsm_states_inputs_to_inputs(BddFsm_ptr self, bdd_ptr si);
bdd_ptr BddFsm_get_monolithic_trans_bdd(BddFsm_ptr self);
// B with the state variables of layers committed to the encoder after the
// machine was built quantified away: the machine leaves them free, so the
// images of a state picked over all of the encoder's variables stay over
// the variables the machine knows.
bdd_ptr BddFsm_abstract_foreign_states(BddFsm_ptr self, bdd_ptr b);
// B with those state variables quantified away and then fixed to false: one
// encoding for each of the machine's own states, so that counting and
// listing over the encoder's variables sees each state once.
bdd_ptr BddFsm_fix_foreign_states(BddFsm_ptr self, bdd_ptr b);

// ---- Deadlocks and counting ----------------------------------------------

// States within INVAR without a successor within INVAR under a legal input.
bdd_ptr BddFsm_get_not_successor_states(BddFsm_ptr self);
// The reachable states without successors.
bdd_ptr BddFsm_get_deadlock_states(BddFsm_ptr self);
bool BddFsm_is_total(BddFsm_ptr self);
bool BddFsm_is_deadlock_free(BddFsm_ptr self);
// The transitions leaving the state-input pairs of si.
double BddFsm_count_transitions(BddFsm_ptr self, bdd_ptr si);

// ---- Fair states ---------------------------------------------------------

// The state-input pairs from which a fair path starts (backward), or that
// such a path reaches (reverse: forward, on the reversed relation); cached.
// A fair path meets every justice condition infinitely often and, for every
// compassion pair (p, q), meets q infinitely often if it meets p infinitely
// often. With the option use_reachable_states, only reachable pairs.
bdd_ptr BddFsm_get_fair_states_inputs(BddFsm_ptr self);
bdd_ptr BddFsm_get_revfair_states_inputs(BddFsm_ptr self);
// The same with the inputs quantified away.
bdd_ptr BddFsm_get_fair_states(BddFsm_ptr self);
bdd_ptr BddFsm_get_revfair_states(BddFsm_ptr self);
bool BddFsm_is_fair_states(BddFsm_ptr self, bdd_ptr states);
// The state-input pairs of within from which a fair path that never leaves
// within starts (not cached): the fair EG of within.
bdd_ptr BddFsm_get_fair_states_inputs_in(BddFsm_ptr self, bdd_ptr within);
// The pairs of within that the computation above keeps before it adds those
// that lead to them (not cached): each has a successor among them, reaches
// every justice condition among them and, when it satisfies p, reaches q of
// each compassion pair (p, q) among them. They hold every fair cycle inside
// within, and a fair path inside them starts at each.
bdd_ptr BddFsm_get_fair_core_in(BddFsm_ptr self, bdd_ptr within);
// The pairs within which the fair-state fixpoints run.
bdd_ptr BddFsm_get_states_inputs_constraints(BddFsm_ptr self, bool reverse);

// ---- Products ------------------------------------------------------------

// Changes self into its synchronous product with other (other unchanged):
// constraints conjoined, relations multiplied, other's fairness in front of
// self's. The initial states are conjoined unless conjoin_init is false.
void BddFsm_apply_synchronous_product(BddFsm_ptr self, const BddFsm* other);
void BddFsm_apply_synchronous_product_custom_varsets(BddFsm_ptr self, const BddFsm* other);
void BddFsm_apply_synchronous_product_extended(BddFsm_ptr self, const BddFsm* other,
                                               bool conjoin_init);

// ---- Checks and reports --------------------------------------------------
// Reports go to the given stream; the counts of fair transitions and the
// frames of the wrappers to the environment's output stream.

// Warns (through the error manager) about empty initial states, state
// constraints, fair states, or initial states without a fair one; prints on
// the output stream whether the relation is total and, when the reachable
// states are known, whether the machine is deadlock-free, with a witness.
void BddFsm_check_machine(BddFsm_ptr self);
// Node counts of the parts and the relation's short information.
void BddFsm_print_info(BddFsm_ptr self, OStream_ptr out);
// The diameter and the number of reachable states, then every state or
// the formula of the set.
void BddFsm_print_reachable_states_info(BddFsm_ptr self, bool print_states, bool print_defines,
                                        bool print_formula, OStream_ptr out);
void BddFsm_print_fair_states_info(BddFsm_ptr self, bool print_states, OStream_ptr out);
void BddFsm_print_fair_state_input_pairs_info(BddFsm_ptr self, bool print_pairs, OStream_ptr out);
// The number of fair transitions, then (unless format is 0) each of them in
// the format of bdd.h: at most 65536.
void BddFsm_print_fair_transitions_info(BddFsm_ptr self, int format, OStream_ptr out);
// The reports between two lines of 70 '#'; each returns 0. The first sets
// the options forward_search and print_reachable.
int BddFsm_print_reachable_states(BddFsm_ptr self, TesselEnv_ptr env, OStream_ptr out,
                                  bool print_states, bool print_defines, bool print_formula);
int BddFsm_print_fair_states(BddFsm_ptr self, TesselEnv_ptr env, OStream_ptr out,
                             bool print_states);
int BddFsm_print_fair_state_input_pairs(BddFsm_ptr self, TesselEnv_ptr env, OStream_ptr out,
                                        bool print_pairs);
int BddFsm_print_fair_transitions(BddFsm_ptr self, TesselEnv_ptr env, int format, OStream_ptr out);
// One dot graph of the selected parts ("Init", "Invar", "Trans", "Fair",
// "Reachables") and of the ADDs of expr (null for none), labelled
// label[i]; 0 on success, 1 when the dump failed.
int BddFsm_dump_fsm(BddFsm_ptr self, TesselEnv_ptr env, node_ptr expr, const char* label, bool init,
                    bool invar, bool trans, bool fair, bool reachable, FILE* file);
