// The bounded-model-checking commands (bmc_setup, bmc_simulate, check_ltlspec_bmc, ...):
// registration and removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Bmc_AddCmd(TesselEnv_ptr env);
void Bmc_Cmd_quit(TesselEnv_ptr env);
