// The LTL and PSL commands of bounded model checking (check_ltlspec_bmc,
// check_ltlspec_bmc_onepb, check_ltlspec_bmc_inc, gen_ltlspec_bmc,
// gen_ltlspec_bmc_onepb, check_pslspec_bmc, check_pslspec_bmc_inc) and the
// hidden tableau self-test _bmc_test_tableau: registration and removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Bmc_AddCmdLtl(TesselEnv_ptr env);
void Bmc_Cmd_quitLtl(TesselEnv_ptr env);
