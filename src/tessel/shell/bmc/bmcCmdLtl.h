// The LTL and PSL commands of bounded model checking (check_ltlspec_bmc,
// check_ltlspec_bmc_onepb, check_ltlspec_bmc_inc, gen_ltlspec_bmc,
// gen_ltlspec_bmc_onepb, check_pslspec_bmc, check_pslspec_bmc_inc) and the
// hidden tableau self-test _bmc_test_tableau: registration and removal; and
// the frame of the PSL commands, shared with the SBMC ones.
#pragma once

#include "tessel/core/prob/prop/Prop.h"
#include "tessel/shell/cmd/cmd.h"

#include <functional>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Bmc_AddCmdLtl(TesselEnv_ptr env);
void Bmc_Cmd_quitLtl(TesselEnv_ptr env);

// What the flags of a PSL command asked for: -g, -1, -c, -N, the bound
// (-k or bmc_length) and the loopback (-l or bmc_loopback, relative values
// kept relative).
struct Bmc_PslFlags {
  bool dump;
  bool single;
  bool completeness;
  bool no_virtual_unrolling;
  int k;
  int l;
};

// A PSL checking command: the flags of `letters` (-h, -m or -o for the
// output, -n, -P or -p for the property, -k, -l, -1; -g only when
// dump_allowed; -c and -N when listed), the encoding and BMC model checked,
// the output redirected while `run` checks the chosen PSL property or every
// PSL property of the LTL subset in order, the first non-zero result
// returned. Misuse prints the usage and returns 1.
int Bmc_Cmd_psl_command(TesselEnv_ptr env, int argc, char** argv, const char* letters,
                        bool dump_allowed, const Cmd_CommandTexts& texts,
                        const std::function<int(Prop_ptr, const Bmc_PslFlags&)>& run);
