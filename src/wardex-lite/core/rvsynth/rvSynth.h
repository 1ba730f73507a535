// Synthesis of a monitor's explicit automaton.
//
// Each side of the monitor (`fsm_pos`, `fsm_neg`) is explored into a belief
// automaton whose locations are the belief states a sequence of observations
// can lead to; the monitor automaton is their synchronous product: a
// location is a pair of belief locations, and its verdict follows from which
// sides still have one (both: unknown, only the holding side: true, only
// the failing side: false, neither: error, where no transition leads).
//
//   if (RV_synthesize(monitor, 3, false, false) == 0)
//     walk(monitor->monitor_automaton);   // AutomataMonitorLoc locations
//
// Levels: 1, a verdict location is a sink; 2, the monitor goes on after a
// verdict; 3, as 2, and every location also has a reset location (after a
// hard or soft reset, as the flag says); 4, as 2, and every location but
// the initial one takes its transitions from the soft (or hard) reset of its
// belief states, so the monitor resets before every step.
//
// With partial, transitions are labelled by cubes over the observable bits
// (each bit true, false or unknown) and may overlap; otherwise by full
// assignments of the observables.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include <cstdint>
#include <vector>

class Automaton;
typedef Automaton* Automaton_ptr;

// One part of a split state set: the states of the set that show the
// observation.
struct RV_obs_split {
  bdd_ptr observation;
  bdd_ptr states;
};

// Drops the previous automata, builds both belief automata and the monitor
// automaton into the monitor: 0, or -1 when no monitor automaton was built.
int RV_synthesize(RV_monitor_ptr monitor, int level, bool hard_reset, bool partial);
// The monitor automaton of the belief automata already built.
Automaton_ptr RV_build_monitor_automaton(RV_monitor_ptr monitor, int level, bool hard_reset,
                                         bool partial);
// The state set split by observation: new BDDs, the caller's (free with
// RV_free_splits).
std::vector<RV_obs_split> RV_split_state_set_old(RV_monitor_ptr monitor, bdd_ptr states,
                                                 bool partial);
void RV_free_splits(RV_monitor_ptr monitor, std::vector<RV_obs_split>& splits);
// Unsigned integer power; 1 for exponent 0.
std::uint64_t lpow(std::uint64_t base, unsigned exponent);

// Adds one transition of a belief automaton: from the location of
// source_states in source_hash to the "State" location of the split's
// states in target_hash (created, final, and pushed on the stack when new),
// labelled by the split's observation.
void RV_update_automata_with_state(RV_monitor_ptr monitor, Automaton_ptr automaton,
                                   RV_loc_hash& target_hash, RV_loc_hash& source_hash,
                                   const RV_obs_split& split, std::vector<bdd_ptr>& stack,
                                   bdd_ptr source_states);
