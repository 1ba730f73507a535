// Start and stop of the SBMC package.
#include "tessel/core/bmc/sbmc/sbmcPkg.h"

#include "tessel/core/bmc/sbmc/sbmcUtils.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// The comparison is strict: at verbosity level 1 both functions stay silent, and the messages
// start at level 2.
bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(TesselEnv_options(env), 1);
}

} // namespace

void SBmc_Init(TesselEnv_ptr env) {
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Initializing the SBMC package... \n");
  sbmc_reset_unique_id(env);
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Done \n");
}

// Repeats the reset made at start, so a later start finds the same state; the reset itself does
// not depend on the verbosity.
void SBmc_Quit(TesselEnv_ptr env) {
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Resetting the SBMC module...\n");
  sbmc_reset_unique_id(env);
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Done \n");
}
