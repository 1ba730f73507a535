// The bounded-model-checking commands of set-up and invariants (bmc_setup,
// gen_invar_bmc, check_invar_bmc, check_invar_bmc_inc): registration and
// removal. The LTL commands register beside them (bmcCmdLtl.h); the flags
// they share are parsed by bmcCmdOptions.h.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Bmc_AddCmd(TesselEnv_ptr env);
void Bmc_Cmd_quit(TesselEnv_ptr env);
