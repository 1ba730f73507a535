// The readiness of the model for the BMC commands: the package's own check.
#include "tessel/shell/bmc/bmcCmdModel.h"

#include "tessel/core/bmc/bmc.h"

int Bmc_Cmd_model_ready(TesselEnv_ptr env, FILE* err, bool forced) {
  return Bmc_check_if_model_was_built(env, err, forced);
}
