// Verification of a stored trace with the SMT monitor of a property: the
// states of the trace are fed to the monitor, each with the inputs of the
// transition that leaves it, and a verdict line ("n, verdict") is printed
// per state of the slice. A slice is replayed from the trace's first state
// (the states before it print nothing), so that a state's verdict is the
// one the whole run gives it.
//
//   QrxRV_verify_property(prop, traces, 1, 1, 3, nullptr, false, -1); // "1, ", "2, ", "3, "
//
// Three engines: the incremental one replays the trace through the
// monitor's interface after a hard reset; the optimized one advances a
// belief formula per side by forward images and model checks, after each
// state, whether the side still has a fair run from the image of its
// belief (so that the state's inputs take part); the simple one turns the
// trace up to each state of the slice into a counter-driven machine and
// model checks the property and its negation over it.
//
// Each takes the trace number from 1, the first state (0 is 1), the last
// state (0 or less: to the end of the trace), an output file (null: the
// output stream) and the optimisation flags of verify_property -O:
//   1 (o1) an empty side is neither advanced nor checked again;
//   2 (o2) a belief is first checked satisfiable with the SMT solver;
//   8 (o4) a model check runs BMC (bound: the monitor's depth, when not 0)
//          before IC3.
// Every verdict line gets the monitor's time budget of one observation
// (the positive side's check may use the first half, the negative one what
// is left), and every IC3 run a bounded number of frames. Verdicts come
// from proofs only: a check that ends without an answer leaves its side
// alive; a line left unknown by a check the budget stopped says so on the
// error stream. An interrupt ends the command after the engines are
// released.
// Without a monitor: "A monitor must be built first."; a first state past
// the trace: "Error: invalid initial state of trace!". Errors of the
// engines leave through the error manager; the simple engine's counter
// layer is removed on every path.
#pragma once

#include "wardex/core/rvqrx/rvQrx_private.h"

#include <chrono>
#include <cstdio>

class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;

// The optimized engine; with always_reset every state restarts the
// property (the verdict of a state is that of the property from there on).
void QrxRV_verify_property(Prop_ptr property, TraceMgr_ptr traces, int trace_number, int from,
                           int to, FILE* out, bool always_reset, int flags);
// The simple engine (always_reset ignored: each state's machine starts at
// the trace's first state).
void QrxRV_verify_property_simple(Prop_ptr property, TraceMgr_ptr traces, int trace_number,
                                  int from, int to, FILE* out, bool always_reset, int flags);
// The incremental engine (flags ignored); with always_reset the monitor is
// soft-reset before every state but the first.
void QrxRV_verify_property_incremental_bmc(Prop_ptr property, TraceMgr_ptr traces, int trace_number,
                                           int from, int to, FILE* out, bool always_reset,
                                           int flags);

// An answer of a check: undecided when its solver was stopped by the
// deadline (or the run could not answer before it passed).
enum class QrxRV_answer { no, yes, undecided };
using QrxRV_deadline = std::chrono::steady_clock::time_point;

// Whether the property holds on the machine, by the SMT IC3 front end on a
// fresh encoding over bdd_enc (with o4, BMC first), within the deadline.
QrxRV_answer qrx_rv_model_check(QrxRV_monitor_ptr self, Ic3Qrxic3Opts* opts, SexpFsm_ptr fsm,
                                BddEnc_ptr bdd_enc, Prop_ptr property, int flags,
                                QrxRV_deadline deadline);
// Whether the machine started from the belief has a fair run (the property
// FALSE fails on it), under the rigid constraint for o2, within the
// deadline. Only a proof that no fair run exists makes a side empty.
QrxRV_answer qrx_rv_check_side(QrxRV_monitor_ptr self, Ic3Qrxic3Opts* opts, SexpFsm_ptr fsm,
                               node_ptr belief, Prop_ptr property, node_ptr rigid, int flags,
                               QrxRV_deadline deadline);
