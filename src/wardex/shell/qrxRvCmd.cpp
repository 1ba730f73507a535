// The full layer's side of the monitor commands: its hook functions and its
// rows of the target table.
#include "wardex/shell/qrxRvCmd.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/codegen/codegen_targets.h"
#include "wardex-lite/core/rvsynth/rvHooks.h"
#include "wardex/core/codegen/codegen_targets_full.h"
#include "wardex/shell/monitorServerCmd.h"

int qrx_rv_booleanize_model_hook(TesselEnv_ptr env) {
  StreamMgr_print_error(TesselEnv_streams(env),
                        "Error: the -w booleanizer is not available: it needs the "
                        "infinite-state layer.\n");
  return 1;
}

void QrxRV_init_cmd(TesselEnv_ptr env) {
  MonitorServer_init_cmd(env);
  RV_codegen_add_full_targets();
  register_future_booleanize_model(qrx_rv_booleanize_model_hook);
}

void QrxRV_quit_cmd(TesselEnv_ptr env) {
  MonitorServer_quit_cmd(env);
  RV_codegen_reset_targets();
  register_future_booleanize_model(nullptr);
}
