// The command of incremental SBMC, check_ltlspec_sbmc_inc: LTL properties
// checked by the zig-zag incremental SBMC solver, with or without virtual
// unrolling of the past and the completeness check. Registered with the
// other SBMC commands by SBmc_AddCmd.
//
//   check_ltlspec_sbmc_inc -n 1 -k 5 -c
#pragma once

#include "tessel/shell/cmd/cmd.h"

// Its help and usage texts, for the registration row.
extern const Cmd_CommandTexts SBMC_CHECK_LTL_INC_TEXTS;

// 0 on success (whatever the verdicts); 1 on misuse, after -h, when the BMC
// model is not built, or when a check could not run.
int Sbmc_CommandLTLCheckZigzagInc(TesselEnv_ptr env, int argc, char** argv);
