// The readiness of the model for the BMC commands.
#include "tessel/shell/bmc/bmcCmdModel.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/TesselEnvServices.h"

int Bmc_Cmd_model_ready(TesselEnv_ptr env, FILE* err, bool forced) {
  if (cmp_struct_get_bmc_setup(cmps)) return 0;
  if (err == nullptr || Compile_check_if_bool_model_was_built(env, err, forced) != 0) return 1;
  std::fprintf(err, "Bmc must be setup before. Use the command \"");
  if (forced && opt_cone_of_influence(TesselEnv_options(env)))
    std::fprintf(err, "bmc_setup -f\" as Cone Of Influence is enabled.\n");
  else
    std::fprintf(err, "bmc_setup\".\n");
  return 1;
}
