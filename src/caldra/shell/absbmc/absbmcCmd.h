// The commands of abstract BMC: qrx_check_invar_bmc_implabs (abstract or
// concrete BMC with k-induction), qrx_check_invar_bmc_cegar_implabs
// (abstract BMC with refinement) and the two lasso searches
// _qrx_check_fp_bmc_abs and _qrx_check_fp_bmc_cegarwa.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

int Qrx_Cmd_check_invar_bmc_abs(TesselEnv_ptr env, int argc, char** argv);
int Qrx_Cmd_check_invar_bmc_cegarwa(TesselEnv_ptr env, int argc, char** argv);
int Qrx_Cmd_check_fp_bmc_abs(TesselEnv_ptr env, int argc, char** argv);
int Qrx_Cmd_check_fp_bmc_cegarwa(TesselEnv_ptr env, int argc, char** argv);

void AbsBmc_init_cmd(TesselEnv_ptr env);
// Removes the four commands in order, stopping at the first failure:
// whether the last removal attempted succeeded.
bool AbsBmc_quit_cmd(TesselEnv_ptr env);
