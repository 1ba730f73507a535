// The commands of SMT simple bounded model checking: qrx_check_ltlspec_sbmc_inc
// (incremental zig-zag SBMC of LTL properties with past operators) and the
// two refused underscore commands.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers _qrx_check_ltlspec_sbmc, _qrx_gen_ltlspec_sbmc and
// qrx_check_ltlspec_sbmc_inc, in this order.
void qrx_sbmc_init_cmd(TesselEnv_ptr env);

int QrxSbmc_CommandCheckLtlSpecSBmc(TesselEnv_ptr env, int argc, char** argv);
int QrxSbmc_CommandGenLtlSpecSBmc(TesselEnv_ptr env, int argc, char** argv);
int Qrx_CommandCheckLtlSpecSbmcInc(TesselEnv_ptr env, int argc, char** argv);
// The PSL entry of SMT SBMC: refused ("not yet implemented").
int QrxSbmc_check_psl_property(TesselEnv_ptr env);
