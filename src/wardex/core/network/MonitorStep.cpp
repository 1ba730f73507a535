// Heartbeat and reset of the monitor of one property on behalf of a remote
// caller: the lookup of the shell's heartbeat with its messages, the state
// compiled as the monitor's kind needs it, and every error caught here.
#include "wardex/core/network/MonitorStep.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex/core/rvqrx/rvQrx.h"

namespace {

// The body under a recovery point and a catch-all: false when either
// caught something.
template <typename Body> bool guarded(TesselEnv_ptr env, Body&& body) {
  try {
    return ErrorMgr_protect(TesselEnv_errors(env), body) == 0;
  } catch (...) {
    return false;
  }
}

// The monitor of the property at the index, or null with the status of
// what is missing (its message printed).
RV_monitor_ptr find(TesselEnv_ptr env, int index, MonitorStep_status* status) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Prop_ptr prop = nullptr;
  if (index < 0 ||
      !guarded(env,
               [&] { prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), index); }) ||
      prop == nullptr) {
    StreamMgr_print_error(streams, "There's no property at this index!\n");
    *status = MONITOR_STEP_NO_PROPERTY;
    return nullptr;
  }
  RV_monitor_ptr monitor = RV_find_monitor(env, prop);
  if (monitor == nullptr) {
    StreamMgr_print_error(streams, "There's no monitor built!\n");
    *status = MONITOR_STEP_NO_MONITOR;
  }
  return monitor;
}

MonitorStep_status step_smt(TesselEnv_ptr env, QrxRV_monitor_ptr monitor, const char* state) {
  node_ptr observation = Nil;
  if (!guarded(env,
               [&] {
                 observation =
                     Compile_compile_simpwff_from_string(env, TesselEnv_symb_table(env), state);
               }) ||
      observation == Nil)
    return MONITOR_STEP_BAD_STATE;
  if (!guarded(env, [&] { QrxRV_heartbeat_internal(monitor, observation); }))
    return MONITOR_STEP_FAILED;
  return MONITOR_STEP_OK;
}

// The observation's BDD; of what its compilation stored in the encoder's
// cache and the compiler's memos, only the most recent entries of all
// observations stay.
bdd_ptr observation_bdd(TesselEnv_ptr env, const char* state) {
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  bdd_ptr observation = nullptr;
  RV_observation_start(env, enc);
  const bool ok = guarded(env, [&] {
    observation = simulate_get_constraints_from_string(env, state, enc, false, false);
  });
  RV_observation_end(env, enc, RV_OBSERVATION_MEMO);
  return ok ? observation : nullptr;
}

MonitorStep_status step_bdd(TesselEnv_ptr env, RV_monitor_ptr monitor, const char* state) {
  bdd_ptr observation = observation_bdd(env, state);
  if (observation == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "Invalid BDD constraints!\n");
    return MONITOR_STEP_BAD_STATE;
  }
  const bool ok = guarded(env, [&] { RV_heartbeat_internal(monitor, observation); });
  bdd_free(TesselEnv_dd(env), observation);
  return ok ? MONITOR_STEP_OK : MONITOR_STEP_FAILED;
}

} // namespace

int MonitorStep_index_of_name(TesselEnv_ptr env, const char* name) {
  int index = -1;
  if (!guarded(env, [&] { index = PropDbAccessor_prop_parse_name(TesselEnv_prop_db(env), name); }))
    return -1;
  return index;
}

MonitorStep_result MonitorStep_heartbeat(TesselEnv_ptr env, int index, const char* state) {
  MonitorStep_status status = MONITOR_STEP_OK;
  RV_monitor_ptr monitor = find(env, index, &status);
  if (monitor == nullptr) return {status, RV_ERROR};
  status = monitor->is_smt() ? step_smt(env, static_cast<QrxRV_monitor_ptr>(monitor), state)
                             : step_bdd(env, monitor, state);
  monitor->step = 0;
  if (status == MONITOR_STEP_FAILED) return {status, RV_ERROR};
  return {status, monitor->verdict};
}

MonitorStep_status MonitorStep_reset(TesselEnv_ptr env, int index, bool hard) {
  MonitorStep_status status = MONITOR_STEP_OK;
  RV_monitor_ptr monitor = find(env, index, &status);
  if (monitor == nullptr) return status;
  const bool ok = guarded(env, [&] {
    if (monitor->is_smt())
      QrxRV_reset_internal(static_cast<QrxRV_monitor_ptr>(monitor), hard);
    else
      RV_reset_internal(monitor, hard);
  });
  return ok ? MONITOR_STEP_OK : MONITOR_STEP_FAILED;
}

void MonitorStep_forget_observations(TesselEnv_ptr env) {
  if (TesselEnv_has_value(env, ENV_BDD_ENCODER))
    BddEnc_end_transient_evaluation(TesselEnv_bdd_enc(env), 0);
}
