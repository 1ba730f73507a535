// The BMC add-on's commands: the framework's LTL BMC commands registered
// again as re-entrant, and the handler of invariant checking by the
// add-on's interpolation engines (not entered in the command table).
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

int caldra_CommandCheckLtlSpecBmc(TesselEnv_ptr env, int argc, char** argv);
int caldra_CommandCheckLtlSpecBmcOnePb(TesselEnv_ptr env, int argc, char** argv);
int caldra_CommandCheckLtlSpecBmcInc(TesselEnv_ptr env, int argc, char** argv);
// check_invar_bmc_itp: -a mcmillan (default), itp_seq, mcmillan2, itp_seq2,
// avy or falsification2; -k bound; one property by -n, -P or -p.
int CommandCheckInvarBmcItp(TesselEnv_ptr env, int argc, char** argv);

void Bmc_Addon_init_cmd(TesselEnv_ptr env);
void Bmc_Addon_quit_cmd(TesselEnv_ptr env);
