// State estimation over an SMT monitor: what the monitored system's
// unobservable variables may be after the observations so far, and whether
// a constraint can hold in the current belief states. Both read the
// positive side's belief advanced through the observations it holds and
// change nothing in the monitor (verdicts, sides, pending observations).
//
//   NodeList_ptr l = QrxRV_get_unobservable_belief_states(m); // x = 1 & y = 2, ...
//   NodeList_destroy(l);
//   bool ok = QrxRV_is_constraint_consistent_with_belief_states(m, constraint);
//
// A monitor without sides answers from the belief its next heartbeat
// starts from: the positive machine's initial formula with every past
// variable false. Solver errors (an undecided answer) leave through the
// error manager.
#pragma once

#include "wardex/core/rvqrx/rvQrx_private.h"

// The current belief formula over current-state variables.
node_ptr qrx_rv_current_belief_states(QrxRV_monitor_ptr self);
// At most shown_states assignments (conjunctions of variable = value) of
// the unobservable variables in the current belief states, each different;
// empty without unobservable variables (no solver call) or when no state is
// believed. A new list, the caller's. The separate encoding it solves in is
// destroyed on every path.
NodeList_ptr QrxRV_get_unobservable_belief_states(QrxRV_monitor_ptr self);
// Whether the constraint holds in some current belief state.
bool QrxRV_is_constraint_consistent_with_belief_states(QrxRV_monitor_ptr self, node_ptr constraint);
