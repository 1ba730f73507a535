// Core start-up and shut-down: the framework's packages in their fixed
// orders, then the tool's {init, quit} pairs, and the reverse at the end.
// Packages join these sequences as they are built.
#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <cstdint>

namespace {

struct AddonPair {
  FP_V_E init; // the add-on's start function
  FP_V_E quit; // the add-on's stop function
};

AddonPair* addon_pairs(TesselEnv_ptr env, int* count) {
  *count = static_cast<int>(
      reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, TESSEL_CORE_INIT_FUNS_NUM)));
  return static_cast<AddonPair*>(TesselEnv_get_value(env, TESSEL_CORE_INIT_FUNS));
}

} // namespace

void CInit_init(TesselEnv_ptr env) {
  init_memory();
  Stream_init(env);
  Logger_init(env);
  init_string(env);
  Opt_Pkg_init(env);
  Error_init(env);
  node_pkg_init(env);
  set_pkg_init();
  WordNumber_init(env);
  Utils_pkg_init(env);
}

void CInit_end(TesselEnv_ptr env) {
  Utils_pkg_quit(env);
  WordNumber_quit(env);
  set_pkg_quit();
  node_pkg_quit(env);
  const bool verbose = opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
  Error_quit(env);
  Opt_Pkg_deinit(env);
  quit_string(env);
  if (verbose) {
    StreamMgr_print_error(STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER)),
                          "\nSuccessful termination\n");
  }
  Logger_quit(env);
  Stream_quit(env);
}

void CInit_init_cmd(TesselEnv_ptr) {}

void CInit_quit_cmd(TesselEnv_ptr) {}

void TesselCore_init(TesselEnv_ptr env, FP_V_E (*pairs)[2], int count) {
  if (count > 0) {
    auto* copy = new AddonPair[count];
    for (int i = 0; i < count; ++i)
      copy[i] = {pairs[i][0], pairs[i][1]};
    TesselEnv_set_value(env, TESSEL_CORE_INIT_FUNS, copy);
    TesselEnv_set_value(env, TESSEL_CORE_INIT_FUNS_NUM,
                        reinterpret_cast<void*>(static_cast<std::intptr_t>(count)));
  }
  CInit_init(env);
  int n = 0;
  AddonPair* table = addon_pairs(env, &n);
  for (int i = 0; i < n; ++i)
    table[i].init(env);
  TesselEnv_set_flag(env, TESSEL_CORE_INIT_FLAG, true);
}

void TesselCore_quit_extended(TesselEnv_ptr env, bool keep_core_data) {
  int n = 0;
  AddonPair* table = addon_pairs(env, &n);
  if (table != nullptr) {
    for (int i = n - 1; i >= 0; --i)
      table[i].quit(env);
    TesselEnv_remove_value(env, TESSEL_CORE_INIT_FUNS);
    TesselEnv_remove_value(env, TESSEL_CORE_INIT_FUNS_NUM);
    delete[] table;
  }
  CInit_end(env);
  if (!keep_core_data) TesselCore_free_data();
  TesselEnv_set_flag(env, TESSEL_CORE_INIT_FLAG, false);
}

void TesselCore_quit(TesselEnv_ptr env) {
  TesselCore_quit_extended(env, false);
}
