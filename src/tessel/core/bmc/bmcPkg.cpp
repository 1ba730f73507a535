// Options and shut-down of the bounded-model-checking package. The options
// are registered once per registry, in their fixed order, so that the command
// line and `set` see them from start-up on. The length and loopback are
// checked only as an integer and a text here; their compatibility check joins
// with the package's loopback conversions.
#include "tessel/core/bmc/bmc.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

constexpr const char* kInitialized = "__bmc_opt_initialized__";
constexpr const char* kMode = "bmc_mode";
constexpr const char* kLength = "bmc_length";
constexpr const char* kLoopback = "bmc_loopback";

} // namespace

void Bmc_init_opt(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (OptsHandler_is_option_registered(opts, kInitialized) &&
      OptsHandler_get_bool_option_value(opts, kInitialized))
    return;
  OptsHandler_register_bool_option(opts, kMode, false, false);
  OptsHandler_register_generic_option(opts, "bmc_dimacs_filename", "@f_k@k_l@l_n@n", true);
  OptsHandler_register_generic_option(opts, "bmc_invar_dimacs_filename", "@f_invar_n@n", true);
  OptsHandler_register_int_option(opts, kLength, 10, true);
  OptsHandler_register_generic_option(opts, kLoopback, "*", true);
  OptsHandler_register_generic_option(opts, "bmc_invar_alg", "classic", true);
  OptsHandler_register_generic_option(opts, "bmc_inc_invar_alg", "dual", true);
  OptsHandler_register_bool_option(opts, "bmc_optimized_tableau", true, true);
  OptsHandler_register_bool_option(opts, "bmc_force_pltl_tableau", false, true);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_il_opt", true, false);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_gf_fg_opt", true, true);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_cache_opt", true, false);
  OptsHandler_register_bool_option(opts, kInitialized, true, false);
}

void Bmc_Quit(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Logger_ptr logger = TesselEnv_logger(env);
  if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "Quitting the BMC package... \n");
  if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "Done \n");
}

bool set_bmc_mode(OptsHandler_ptr opts) {
  return OptsHandler_set_bool_option_value(opts, kMode, true);
}
bool unset_bmc_mode(OptsHandler_ptr opts) {
  return OptsHandler_set_bool_option_value(opts, kMode, false);
}
bool opt_bmc_mode(OptsHandler_ptr opts) {
  return OptsHandler_get_bool_option_value(opts, kMode);
}
int get_bmc_pb_length(OptsHandler_ptr opts) {
  return OptsHandler_get_int_option_value(opts, kLength);
}
bool set_bmc_pb_length(OptsHandler_ptr opts, int k) {
  return OptsHandler_set_int_option_value(opts, kLength, k);
}
const char* get_bmc_pb_loop(OptsHandler_ptr opts) {
  return OptsHandler_get_string_option_value(opts, kLoopback);
}
bool set_bmc_pb_loop(OptsHandler_ptr opts, const char* loop) {
  return OptsHandler_set_option_value(opts, kLoopback, loop);
}
