// The LTL and PSL commands of bounded model checking (check_ltlspec_bmc,
// check_ltlspec_bmc_onepb, check_ltlspec_bmc_inc, gen_ltlspec_bmc,
// gen_ltlspec_bmc_onepb, check_pslspec_bmc, check_pslspec_bmc_inc) and the
// hidden tableau self-test _bmc_test_tableau: registration and removal; and
// the frame of the PSL commands, shared with the SBMC ones.
#pragma once

#include "tessel/core/prob/prop/Prop.h"
#include "tessel/shell/bmc/bmcCmdOptions.h"
#include "tessel/shell/cmd/cmd.h"

#include <functional>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Bmc_AddCmdLtl(TesselEnv_ptr env);
void Bmc_Cmd_quitLtl(TesselEnv_ptr env);

// The handlers of check_ltlspec_bmc, check_ltlspec_bmc_onepb and
// check_ltlspec_bmc_inc, for packages that register the commands anew.
int Bmc_CommandCheckLtlSpecBmc(TesselEnv_ptr env, int argc, char** argv);
int Bmc_CommandCheckLtlSpecBmcOnePb(TesselEnv_ptr env, int argc, char** argv);
int Bmc_CommandCheckLtlSpecBmcInc(TesselEnv_ptr env, int argc, char** argv);

// The frame of an LTL command that checks or dumps: `parse` reads the
// flags into the property, bound, loopback and file name (defaults:
// bmc_length and bmc_loopback); the BMC model must be built; `run` gets the
// chosen property, or every LTL property in order until one returns
// non-zero, with the dump template (-o, or bmc_dimacs_filename when `gen`;
// null when not dumping). 1 after misuse (the usage printed when asked) or
// when the model is not built; otherwise 0, *result 1 when a run returned
// non-zero, else 0.
int Bmc_Cmd_ltl_command(TesselEnv_ptr env, const Cmd_CommandTexts& texts, bool gen,
                        const std::function<Bmc_CmdOutcome(Prop_ptr*, int*, int*, char**)>& parse,
                        const std::function<int(Prop_ptr, int, int, const char*)>& run,
                        int* result);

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

// The usage lines that every PSL checking command shares: the help, output
// and property flags, then the bound flags.
#define BMC_PSL_USAGE_FLAGS                                                                        \
  "   -h \t\t\tPrints the command usage.\n"                                                        \
  "   -m \t\t\tPipes output through the program specified\n"                                       \
  "      \t\t\tby the \"PAGER\" environment variable if defined,\n"                                \
  "      \t\t\telse through the UNIX command \"more\".\n"                                          \
  "   -o file\t\tWrites the generated output to \"file\".\n"                                       \
  "   -n number\t\tChecks only the PSLSPEC with the given index number.\n"                         \
  "   -p \"psl-expr\"\tChecks only the given PSL formula.\n"                                       \
  "   -P \"name\"\t\tChecks only the PSLSPEC with the given name.\n"
#define BMC_PSL_USAGE_BOUNDS                                                                       \
  "   -1 \t\t\tGenerates and solves single problems.\n"                                            \
  "   -k bmc_length\tChecks the property using <bmc_length> value instead \n"                      \
  "\t\t\tof using the variable <bmc_length> value.\n"                                              \
  "   -l loopback\t\tChecks the property using <loopback> value\n"                                 \
  "\t\t\tinstead of using the variable <bmc_loopback> value.\n"

// A PSL checking command: the flags of `letters` (-h, -m or -o for the
// output, -n, -P or -p for the property, -k, -l, -1; -g only when
// dump_allowed; -c and -N when listed), the encoding and BMC model checked,
// the output redirected while `run` checks the chosen PSL property or every
// PSL property of the LTL subset in order, the first non-zero result
// returned. Misuse prints the usage and returns 1.
int Bmc_Cmd_psl_command(TesselEnv_ptr env, int argc, char** argv, const char* letters,
                        bool dump_allowed, const Cmd_CommandTexts& texts,
                        const std::function<int(Prop_ptr, const Bmc_PslFlags&)>& run);
