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
//     walk(RV_fsm_view(monitor).automaton);   // AutomataMonitorLoc locations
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

#include "wardex-lite/core/rvsynth/rv.h"

// Drops the previous automata, builds both belief automata and the monitor
// automaton into the finite-state monitor (its view's automaton, rvFsmView.h):
// 0, or -1 when no monitor automaton was built (or the monitor is of another
// kind).
int RV_synthesize(RV_monitor_ptr monitor, int level, bool hard_reset, bool partial);
