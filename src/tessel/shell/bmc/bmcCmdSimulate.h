// The simulation commands of bounded model checking (bmc_pick_state,
// bmc_simulate, bmc_inc_simulate, bmc_simulate_check_feasible_constraints):
// registration and removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Bmc_AddCmdSimulate(TesselEnv_ptr env);
void Bmc_Cmd_quitSimulate(TesselEnv_ptr env);
