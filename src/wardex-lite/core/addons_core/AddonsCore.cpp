// The add-on core and the Vantor package it starts. They hold no state;
// their start and stop are logged.
#include "wardex-lite/core/addons_core/AddonsCore.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

bool verbose_above(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

} // namespace

void Vantor_init(TesselEnv_ptr env) {
  if (verbose_above(env, 0))
    Logger_log(TesselEnv_logger(env), "Initializing the Vantor package... \n");
}
void Vantor_reset() {}
void Vantor_quit(TesselEnv_ptr env) {
  if (verbose_above(env, 0)) Logger_log(TesselEnv_logger(env), "Quitting the Vantor package... \n");
}

void AddonsCore_Init(TesselEnv_ptr env) {
  if (verbose_above(env, 2)) Logger_log(TesselEnv_logger(env), "Initializing core addons...\n");
  Vantor_init(env);
}
void AddonsCore_Reset() {
  Vantor_reset();
}
void AddonsCore_Quit(TesselEnv_ptr env) {
  if (verbose_above(env, 2)) Logger_log(TesselEnv_logger(env), "Quitting core addons...\n");
  Vantor_quit(env);
}
