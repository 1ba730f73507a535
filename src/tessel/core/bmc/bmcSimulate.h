// Simulation with a SAT solver: pick a starting state (an initial state,
// optionally constrained, or a state of a stored trace), then extend the
// current simulation trace by k steps in one bounded problem or step by step
// with an incremental solver, choosing each state deterministically, at
// random or interactively, and ask which next-step constraints are feasible
// from the current state. The current simulation trace lives in the
// environment, so that the commands chain.
//
//   Bmc_Simulate_bmc_pick_state(env, nullptr, nullptr, 0, BMC_SIM_DETERMINISTIC, false, false);
//   Bmc_Simulate(env, fsm, enc, Be_Truth(be), true, 5, true, true, BMC_SIM_RANDOM);
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/sat/SatSolver.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <vector>

enum Bmc_SimulateMode {
  BMC_SIM_DETERMINISTIC = 0, // the solver's first model
  BMC_SIM_RANDOM = 1,
  BMC_SIM_INTERACTIVE = 2, // the user chooses among enumerated states
};

// The current simulation trace (null when none) and its trace index (-1).
Trace_ptr bmc_simulate_get_curr_sim_trace(TesselEnv_ptr env);
int bmc_simulate_get_curr_sim_trace_index(TesselEnv_ptr env);
void bmc_simulate_set_curr_sim_trace(TesselEnv_ptr env, Trace_ptr trace, int idx);

// A new simulation trace from an initial state satisfying the constraint:
// its index, -1 (and no current trace) when there is none, or -2 when the
// input ended before an interactive choice.
int Bmc_pick_state_from_constr(TesselEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr constr,
                               int mode, bool display_all);
// The body of bmc_pick_state: from a trace label or a constraint (either
// may be null); 0, or 1 after a message.
int Bmc_Simulate_bmc_pick_state(TesselEnv_ptr env, const char* trace_state_label,
                                const char* constr, int unused, int mode, bool display_all,
                                bool verbose);
// k more steps in one problem; 0, or 1 when no solver is available.
int Bmc_Simulate(TesselEnv_ptr env, BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc, be_ptr constraints,
                 bool time_shift, int k, bool print_trace, bool changes_only, int mode);
// Up to `steps` steps, one at a time; the number of the last step tried, -1
// when there was nothing to do or no solver.
int Bmc_StepWiseSimulation(TesselEnv_ptr env, BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc,
                           TraceMgr_ptr trace_mgr, int steps, be_ptr constraints, bool time_shift,
                           bool print_trace, bool changes_only, int mode, bool display_all);
// For each next-step constraint circuit, whether it is satisfiable from the
// state (from the initial states when null).
std::vector<bool> Bmc_simulate_check_feasible_constraints(TesselEnv_ptr env, BeFsm_ptr be_fsm,
                                                          const std::vector<be_ptr>& constraints,
                                                          be_ptr from_state);
