// check_ltlspec_sbmc_inc: the flags (read by the SBMC commands' shared
// parser), the usage, and the run of Sbmc_zigzag_incr on the chosen LTL
// property or on every one.
#include "tessel/shell/bmc/sbmcCmdInc.h"

#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"
#include "tessel/shell/bmc/bmcCmdLtl.h"
#include "tessel/shell/bmc/sbmcCmd.h"

const Cmd_CommandTexts SBMC_CHECK_LTL_INC_TEXTS = {
    .help = "Command check_ltlspec_sbmc_inc: checks LTL properties by incremental SBMC\n"
            "\n"
            "Looks for a counterexample of every length from 0 to the maximum length with\n"
            "one incremental SAT solver, past operators handled by virtual unrolling of\n"
            "the loop; with the completeness check, proves the property once no longer\n"
            "loop-free path exists.\n",
    .usage = "\nusage: check_ltlspec_sbmc_inc [-h | -n idx | -p \"formula\"] [-k max_length] [-N] "
             "[-c]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -n idx\tChecks the LTL property specified with <idx>\n"
             "        \t(using incremental algorithms).\n"
             "  -p \"formula\"\tChecks the specified LTL property\n"
             "  -P \"name\"\tChecks the LTL property specified with <name>.\n"
             "\t\tIf no property is specified, checks all LTL properties (using \n"
             "\t\tincremental algorithms).\n"
             "  -k max_length\tChecks the property using <max_length> value instead of using \n"
             "\t\tthe variable <bmc_length> value.\n"
             "  -N \t\tDoes not perform virtual unrolling.\n"
             "  -c \t\tPerforms completeness check.\n"};

int Sbmc_CommandLTLCheckZigzagInc(TesselEnv_ptr env, int argc, char** argv) {
  bool virtual_unrolling = true;
  bool completeness = false;
  auto parse = [&](Prop_ptr* prop, int* k, int*, char**) {
    return sbmc_cmd_options_handling(env, argc, argv, prop, k, nullptr, nullptr, &virtual_unrolling,
                                     &completeness, nullptr);
  };
  auto run = [&](Prop_ptr p, int k, int, const char*) {
    return Sbmc_zigzag_incr(env, p, k, virtual_unrolling, completeness);
  };
  int result = 0;
  if (Bmc_Cmd_ltl_command(env, SBMC_CHECK_LTL_INC_TEXTS, false, parse, run, &result) != 0) return 1;
  return result;
}
