// The finite-state monitor's own class and raw steps, for the files of this
// package (and the tests that look inside it); everyone else reaches it
// through RV_monitor (rv.h) and the code generators' view (rvFsmView.h).
//
// The monitor is the synchronous product of the property's tableau with the
// model's BDD machine, kept twice: `fsm_pos`, whose initial states are the
// tableau's (the property holds from the start), and `fsm_neg`, whose
// initial states are their complement (the property fails). Each side keeps
// a belief state: the product states still consistent with everything
// observed. A heartbeat conjoins the first observation with the initial
// states (the model's included) and later ones with the constrained forward
// image; an empty failing side answers true, an empty holding side false,
// both empty error, neither unknown.
//
//   RV_fsm_monitor_ptr m = RV_fsm_of(RV_find_monitor(env, prop)); // null: another kind
//   RV_heartbeat_internal(m, observation);                        // the raw step
#pragma once

#include "wardex-lite/core/rvsynth/rvBasis.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

// A belief automaton's locations by the state set they stand for; the
// hash holds a reference to each key.
typedef std::unordered_map<bdd_ptr, AutomataBddLoc_ptr> RV_loc_hash;

class RV_fsm_monitor final : public RV_monitor, public RV_MonitorBasis {
public:
  RV_fsm_monitor(TesselEnv_ptr env, Prop_ptr property, std::vector<Prop_ptr> properties);

  // RV_monitor_deinit, then the record is freed.
  void finalize(void* arg) override;
  bool is_smt() const override { return false; }
  bool refuse_kind(bool smt) override;
  RV_Step heartbeat(const RV_Observation& observation) override;
  RV_Step reset(bool hard) override;
  bool estimate(std::vector<std::string>* states) override;
  bool constraint_possible(node_ptr constraint) override;
  int verify_trace(const RV_Replay& replay) override;
  // A finite-state monitor has no settings: it takes only a request that
  // sets none.
  bool configure(const RV_Settings& settings) override;
  RV_Settings settings() const override { return {}; }
  RV_Verdict current_verdict() const override { return verdict; }
  unsigned observations_in_run() const override { return observations_taken; }
  const std::string& observation_diagnostic() const override { return diagnostic; }
  RV_Scope scope() const override { return RV_monitor_basis_scope(*this); }
  bdd_ptr observables_cube() const override;

  BddFsm_ptr fsm_pos = nullptr; // owned
  BddFsm_ptr fsm_neg = nullptr; // owned
  int obs_bit_count = 0;
  bool first_step = true;
  bdd_ptr belief_pos = nullptr; // null until initialised
  bdd_ptr belief_neg = nullptr;
  bdd_ptr past_cube = nullptr;
  bdd_ptr past_init = nullptr; // every past-time variable false
  bdd_ptr future_cube = nullptr;
  bdd_ptr obs_cube = nullptr;
  bdd_ptr unobs_cube = nullptr;
  bdd_ptr obs_equations = nullptr; // each new observable bit tied to its expression
  std::unordered_map<node_ptr, node_ptr> bit_to_expr;
  std::unordered_map<node_ptr, node_ptr> expr_to_bit;
  NodeList_ptr new_bits = nullptr;      // during construction only
  NodeList_ptr unobservables = nullptr; // during construction only
  bool obs_given = false;
  bdd_ptr all_vars_cube = nullptr;
  std::vector<bdd_ptr> var_bdds; // model bits, past, future, new bits
  std::vector<bdd_ptr> obs_bdds; // observable bits, new bits last
  std::vector<node_ptr> obs_names;
  AutomataManager_ptr automata_mgr = nullptr; // owned
  // The synthesised automata (owned, null until a synthesis): the belief
  // automata of each side and the monitor automaton of AutomataMonitorLoc
  // locations.
  Automaton_ptr automaton_pos = nullptr;
  Automaton_ptr automaton_neg = nullptr;
  Automaton_ptr monitor_automaton = nullptr;
  RV_loc_hash locs_pos;       // each "State" location of the holding side
  RV_loc_hash locs_neg;       // each "State" location of the failing side
  RV_loc_hash reset_locs_pos; // each "Initial" or "Reset State" location
  RV_loc_hash reset_locs_neg;
  int final_location_count = 0; // final locations of the monitor automaton
  // The last observation text that compiled and its BDD (a reference): a
  // monitor stepped with the same text again takes it while the encoder
  // and the symbol table's declarations it was compiled against stay.
  struct {
    std::string text;
    bdd_ptr bdd = nullptr;
    BddEnc_ptr enc = nullptr;
    std::uint64_t symbol_removals = 0;
    std::uint64_t parameter_changes = 0;
  } last_observation;
};
typedef RV_fsm_monitor* RV_fsm_monitor_ptr;

// The finite-state monitor behind the interface, or null for a monitor of
// another kind (or null).
RV_fsm_monitor_ptr RV_fsm_of(RV_monitor_ptr monitor);

// ---- The record --------------------------------------------------------------

// The record alone, not stored in "RVMonitorDB".
RV_fsm_monitor_ptr RV_monitor_create(TesselEnv_ptr env, Prop_ptr property,
                                     std::vector<Prop_ptr> properties);
// Removes the layers (once), then frees the machines, BDDs, lists, the
// automata manager and the rewriter.
void RV_monitor_deinit(RV_fsm_monitor_ptr self);
// Sorts the observables (an empty list: every model variable) into
// observable bits and, with with_new_bits, new input bits standing for
// observable expressions, declared and committed in the observables layer.
void RV_monitor_reset_observables_stage1(RV_fsm_monitor_ptr self, NodeList_ptr observables,
                                         bool with_new_bits);
// At the end of construction: the new bits join the variable cube and the
// cube of the non-observable variables is computed.
void RV_monitor_reset_observables_stage2(RV_fsm_monitor_ptr self);
// Destroys the three automata, empties the four location hashes and sets
// final_location_count to 0.
void RV_monitor_reset_automata(RV_fsm_monitor_ptr self);

// ---- Heartbeat and reset -------------------------------------------------------

// The raw steps, for this package only (every other caller steps through
// RV_monitor::heartbeat and reset). One step: the first observation after
// creation or a reset is conjoined with the belief states, later ones
// constrain the forward image.
int RV_heartbeat_internal(RV_fsm_monitor_ptr self, bdd_ptr observation);
// Hard (true) or soft reset.
int RV_reset_internal(RV_fsm_monitor_ptr self, bool hard);
// The reset belief states computed from the given ones, the monitor left
// unchanged: hard restarts from the model's initial states, soft restarts
// the tableau over the successors of either side's states.
void RV_reset_core(RV_fsm_monitor_ptr self, bool hard, bdd_ptr holding, bdd_ptr failing,
                   bdd_ptr* new_holding, bdd_ptr* new_failing);
// The machine's fair states (those from which a fair path starts), taken
// over all states rather than within the reachable ones: the beliefs they
// restrict are reachable states or restarts of the tableau, and the
// reachable states of a tableau of n nested next operators take n image
// steps to compute. Cached in the machine. A new BDD.
bdd_ptr RV_fair_states(BddFsm_ptr fsm);
// The machine's initial states, state constraints and fair states; with
// model_init, also the model's initial states. A new BDD.
bdd_ptr RV_initial_core(RV_fsm_monitor_ptr self, BddFsm_ptr fsm, bool model_init);
// Conjoins "every past-time variable false" into *states.
void RV_initial_reset_helper(RV_fsm_monitor_ptr self, bdd_ptr* states);
// The successors of states in fsm (whose next state satisfies the
// constraint, when one is given over next-state variables), within the
// machine's fair states. A new BDD.
bdd_ptr RV_fwd_image_core(void* unused, BddFsm_ptr fsm, bdd_ptr states, bdd_ptr next_constraint);
// The pairs of the states (with inputs, when they hold some) and the
// inputs of a transition to a fair state of the machine: an observation
// holds the inputs of the transition that leaves its state.
bdd_ptr RV_with_fair_successor(RV_fsm_monitor_ptr self, BddFsm_ptr fsm, bdd_ptr states);
// Both constrained images for an observation over current-state variables.
void RV_get_forward_images(RV_fsm_monitor_ptr self, bdd_ptr observation, bdd_ptr holding,
                           bdd_ptr failing, bdd_ptr* new_holding, bdd_ptr* new_failing);
// The belief states of both sides initialised as a first heartbeat finds
// them: the initial states of each machine with the model's, past-time
// variables false; first_step set.
void RV_init_belief_states(RV_fsm_monitor_ptr self);

// ---- State estimation and constraints --------------------------------------------

// Assignments of the non-observable variables in the holding side's belief
// states, at most "shown_states" of them: a new list of expressions.
NodeList_ptr RV_get_unobservable_belief_states(RV_fsm_monitor_ptr self);
// Whether the constraint (Nil: true) meets the holding side's belief states.
bool RV_is_constraint_consistent_with_belief_states(RV_fsm_monitor_ptr self, node_ptr constraint);

// ---- Synthesis (rvSynth.cpp) ------------------------------------------------------

// One part of a split state set: the states of the set that show the
// observation.
struct RV_obs_split {
  bdd_ptr observation;
  bdd_ptr states;
};

// The monitor automaton of the belief automata already built.
Automaton_ptr RV_build_monitor_automaton(RV_fsm_monitor_ptr monitor, int level, bool hard_reset,
                                         bool partial);
// The state set split by observation: new BDDs, the caller's (free with
// RV_free_splits).
std::vector<RV_obs_split> RV_split_state_set_old(RV_fsm_monitor_ptr monitor, bdd_ptr states,
                                                 bool partial);
void RV_free_splits(RV_fsm_monitor_ptr monitor, std::vector<RV_obs_split>& splits);
// Unsigned integer power; 1 for exponent 0.
std::uint64_t lpow(std::uint64_t base, unsigned exponent);

// Adds one transition of a belief automaton: from the location of
// source_states in source_hash to the "State" location of the split's
// states in target_hash (created, final, and pushed on the stack when new),
// labelled by the split's observation.
void RV_update_automata_with_state(RV_fsm_monitor_ptr monitor, Automaton_ptr automaton,
                                   RV_loc_hash& target_hash, RV_loc_hash& source_hash,
                                   const RV_obs_split& split, std::vector<bdd_ptr>& stack,
                                   bdd_ptr source_states);
