// Start-up and shut-down of the trace package: the trace manager of the
// environment ("+4_trace_mgr").
#include "tessel/core/trace/pkg_trace.h"

#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/TesselEnv.h"

void TracePkg_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_TRACE_MGR, TraceMgr_create(env));
}

void TracePkg_quit(TesselEnv_ptr env) {
  if (TesselEnv_has_value(env, ENV_TRACE_MGR))
    TraceMgr_destroy(TRACE_MGR(TesselEnv_remove_value(env, ENV_TRACE_MGR)));
}
