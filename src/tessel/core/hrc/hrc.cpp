// Start-up and shut-down of the module hierarchy package: the package keeps
// the root of the current model's hierarchy in the environment; the
// flatten_hierarchy step fills it, and shut-down (or a reset) destroys
// whatever tree hangs from it.
#include "tessel/core/hrc/hrc.h"

#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/utils/TesselEnv.h"

void Hrc_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_HRC_HIERARCHY, HrcNode_create(env));
}

void Hrc_quit(TesselEnv_ptr env) {
  auto root = HRC_NODE(TesselEnv_remove_value(env, ENV_HRC_HIERARCHY));
  if (root != nullptr) HrcNode_destroy_recur(root);
}
