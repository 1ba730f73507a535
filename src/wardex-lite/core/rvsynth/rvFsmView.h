// What the code generators read of a finite-state monitor, handed out by
// the monitor as data: the observable bits its observations are packed
// over, the expressions new bits stand for, and the monitor automaton of
// its last synthesis (rvSynth.h). Borrowed: valid while the monitor lives
// and until its next synthesis or rebuild.
//
//   const RV_FsmView view = RV_fsm_view(monitor);
//   for (node_ptr bit : view.names) ...          // the observable bits
//   if (RV_synthesize(monitor, 3, false, false) == 0) walk(RV_fsm_view(monitor).automaton);
#pragma once

#include "wardex-lite/core/rvsynth/rv.h"

#include <unordered_map>
#include <vector>

struct RV_FsmView {
  // Whether the observables were given as a list (build_monitor -C) rather
  // than as every model variable or a cube.
  bool listed;
  bdd_ptr cube;                       // the cube of the observable bits (null: none yet)
  const std::vector<bdd_ptr>& bits;   // the observable bits, new bits last
  const std::vector<node_ptr>& names; // their names, in the same order
  // Each new bit and the observable expression it stands for, both ways.
  const std::unordered_map<node_ptr, node_ptr>& bit_exprs;
  const std::unordered_map<node_ptr, node_ptr>& expr_bits;
  Automaton_ptr automaton; // the monitor automaton (null before a synthesis)
};

// The view of a finite-state monitor; a monitor of another kind has no
// bits, no new bits and no automaton (an empty view).
RV_FsmView RV_fsm_view(RV_monitor_ptr monitor);
