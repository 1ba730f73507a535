// The SBMC commands: check_ltlspec_sbmc, gen_ltlspec_sbmc and
// check_pslspec_sbmc (non-incremental SBMC), check_ltlspec_sbmc_inc and
// check_pslspec_sbmc_inc (incremental), registered with the BMC commands
// and removed with them; and the flag parser of the SBMC LTL commands.
#pragma once

#include "tessel/core/prob/prop/Prop.h"
#include "tessel/shell/bmc/bmcCmdOptions.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void SBmc_AddCmd(TesselEnv_ptr env);
// Removes the five commands in order, stopping at the first that is not
// there.
void Sbmc_Cmd_quit(TesselEnv_ptr env);

// -n, -P or -p choose the LTL property (none: all of them), -k the bound,
// -l the loopback (checked against the bound, kept relative), -o a file
// name (malloc'ed, the caller frees it), -N virtual unrolling off, -c the
// completeness check, -1 a single problem; a flag is accepted only when its
// place is given, and the places keep the caller's defaults unless given.
Bmc_CmdOutcome sbmc_cmd_options_handling(TesselEnv_ptr env, int argc, char** argv,
                                         Prop_ptr* res_prop, int* res_k, int* res_l, char** res_o,
                                         bool* res_virtual_unrolling, bool* res_completeness,
                                         bool* res_single_problem);

int Sbmc_CommandCheckLtlSpecSBmc(TesselEnv_ptr env, int argc, char** argv);
int Sbmc_CommandGenLtlSpecSBmc(TesselEnv_ptr env, int argc, char** argv);
int Sbmc_CommandCheckPslSpecSBmc(TesselEnv_ptr env, int argc, char** argv);
int Sbmc_CommandCheckPslSpecSBmcInc(TesselEnv_ptr env, int argc, char** argv);
