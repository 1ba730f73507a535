// check_ltlspec_sbmc_inc: the flags (read by the SBMC commands' shared
// parser), the usage, and the run of Sbmc_zigzag_incr on the chosen LTL
// property or on every one.
#include "tessel/shell/bmc/sbmcCmdInc.h"

#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"
#include "tessel/core/bmc/bmc.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/bmc/bmcCmdModel.h"
#include "tessel/shell/bmc/bmcCmdOptions.h"
#include "tessel/shell/bmc/sbmcCmd.h"

// Parses the flags, makes sure the BMC model is there, then runs Sbmc_zigzag_incr on one property
// or on the whole LTL list. The texts are defined here but registered from the table in
// sbmcCmd.cpp; the extern declaration in the header gives this const object the external linkage
// that needs.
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

// The flags -l, -o and -1 have null places in the parser call and are therefore refused here.
int Sbmc_CommandLTLCheckZigzagInc(TesselEnv_ptr env, int argc, char** argv) {
  Prop_ptr prop = nullptr;
  // Read before parsing because the parser leaves k alone when -k is absent; the option's value is
  // then the bound.
  int k = get_bmc_pb_length(TesselEnv_options(env));
  bool virtual_unrolling = true;
  bool completeness = false;
  switch (sbmc_cmd_options_handling(env, argc, argv, &prop, &k, nullptr, nullptr,
                                    &virtual_unrolling, &completeness, nullptr)) {
  case BMC_CMD_USAGE:
    return Cmd_CommandUsage(env, SBMC_CHECK_LTL_INC_TEXTS);
  case BMC_CMD_FAILURE:
    return 1;
  case BMC_CMD_SUCCESS:
    break;
  }
  // Tested only after the flags, so that -h and misuse print the usage even when no model is
  // built.
  if (Bmc_Cmd_model_ready(env, StreamMgr_get_error_stream(TesselEnv_streams(env)), false) != 0)
    return 1;
  auto check = [&](Prop_ptr p) {
    // Nonzero means that the check could not run, not that the property is false; a counterexample
    // does not turn the command into a failure.
    return Sbmc_zigzag_incr(env, p, k, virtual_unrolling, completeness) != 0;
  };
  if (prop != nullptr) return check(prop) ? 1 : 0;
  // Without a chosen property the list is checked in order, and the first check that cannot run
  // ends the command, leaving the later properties unchecked.
  for (Prop_ptr p : PropDbAccessor_prepare_prop_list(TesselEnv_prop_db(env), Prop_Ltl))
    if (check(p)) return 1;
  return 0;
}
