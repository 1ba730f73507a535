// Simulation of infinite-state models with the SMT solver: pick an initial
// state (narrowed by a constraint, or taken from a labelled state of a
// trace), extend the current simulation trace step by step (the solver's
// first model, or the user's choice among up to "shown_states" successors)
// or in one bounded look-ahead, ask which transition constraints are
// feasible from the current state, and generate traces from the initial
// states that differ in every value. Everything goes through the global
// SMT encoding, except the feasibility check, which uses an encoder of its
// own over the same BDD encoding.
//
//   qrx_simulate_init(env);
//   Quorix_simulate_pick_state(env, tm, nullptr, "c = 0", 0, false, false);
//   Quorix_simulate(env, tm, nullptr, nullptr, 0, 5, false, true, true, false, false);
//
// A formula steers a simulation through an observer machine, the tableau
// of the formula from the next state on (of an LTL or PSL property; for a
// SERE, of a marker variable that becomes true where a match ends), whose
// variables live in a layer "QrxSimLayer_<n>" committed to the encodings;
// an extending simulation keeps the last observer. Mode 0 takes the
// solver's first model, mode 2 asks the user on the input stream.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/trace/Trace.h"

#include <cstdio>

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;
class Prop;
typedef Prop* Prop_ptr;

enum { QRX_SIMULATE_MODE_DETERMINISTIC = 0, QRX_SIMULATE_MODE_INTERACTIVE = 2 };

void qrx_simulate_init(TesselEnv_ptr env);
void qrx_simulate_quit(TesselEnv_ptr env);
// The trace simulation extends (registered with the trace manager, not
// owned), or null before a state is picked.
void qrx_simulate_set_curr_sim_trace(TesselEnv_ptr env, Trace_ptr trace);
Trace_ptr qrx_simulate_get_curr_sim_trace(TesselEnv_ptr env);

// 0, or 1 when no state could be picked (the reason on the error stream).
int Quorix_simulate_pick_state(TesselEnv_ptr env, TraceMgr_ptr tm, const char* label,
                               const char* constraint, int mode, bool show_all, bool verbose);
// The registered trace's number, or -1 when the constraint and the initial
// states are inconsistent.
int qrx_pick_state_from_constr(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, int mode,
                               bool show_all);

// 0, or 1 for a constraint or formula that does not compile.
int Quorix_simulate(TesselEnv_ptr env, TraceMgr_ptr tm, const char* formula, const char* constraint,
                    int mode, int steps, bool extend, bool look_ahead, bool simple, bool show_all,
                    bool verbose);
void qrx_simulate(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, bool simple, Prop_ptr prop,
                  int steps, int mode, bool show_all);
void qrx_simulate_look_ahead(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr constraint, bool simple,
                             Prop_ptr prop, int steps);
// Unrolls the guarded transition (over current and next) from the asserted
// start for up to k steps, asserting it at times 0, 1, ... and pushing a
// backtrack point after each satisfiable step; the number of steps done,
// the solver left with the last satisfiable query above the last point.
// When loud, writes "-- Simulated step %d of %d\n" after each step.
int qrx_simulate_unroll(QrxEnc_ptr enc, node_ptr guarded, int k, bool loud);
// The solver holds a satisfiable query: the user's choice among the states
// it allows (successors at time 1 with next, initial states at time 0
// otherwise) as a new unregistered trace.
Trace_ptr qrx_simulate_interactive_step(SexpFsm_ptr fsm, QrxEnc_ptr enc, bool next, bool show_all);

// Writes the feasibility of each constraint from the current state; 0.
int Quorix_simulate_check_feasable_constraints(TesselEnv_ptr env, NodeList_ptr constraints,
                                               FILE* out, bool table);
// A new list of TRUE or FALSE, one per constraint, from the start state
// (the initial states when null).
NodeList_ptr qrx_simulate_check_feasible_constraints(SexpFsm_ptr fsm, QrxEnc_ptr enc,
                                                     NodeList_ptr constraints, node_ptr start);

// 0, or 1 for a constraint or formula that does not compile.
int Quorix_generate_traces(TesselEnv_ptr env, TraceMgr_ptr tm, const char* formula,
                           const char* constraint, int traces, int steps, bool extend, bool simple,
                           bool verbose);

// The expression with its state variables moved to the next state.
node_ptr qrx_simulate_shift_state_to_next(QrxEnc_ptr enc, node_ptr e);
