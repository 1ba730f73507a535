// Heartbeat and reset of the monitor of one property on behalf of a remote
// caller: the lookup of the shell's heartbeat with its messages, then the
// monitor interface, which compiles the state as the monitor's kind needs
// it and catches every error.
#include "wardex/core/network/MonitorStep.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvGuarded.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The monitor of the property at the index, or null with the status of
// what is missing (its message printed).
RV_monitor_ptr find(TesselEnv_ptr env, int index, MonitorStep_status* status) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Prop_ptr prop = nullptr;
  if (index < 0 ||
      !RV_guarded(
          env, [&] { prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), index); }) ||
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

} // namespace

int MonitorStep_index_of_name(TesselEnv_ptr env, const char* name) {
  int index = -1;
  if (!RV_guarded(env,
                  [&] { index = PropDbAccessor_prop_parse_name(TesselEnv_prop_db(env), name); }))
    return -1;
  return index;
}

MonitorStep_result MonitorStep_heartbeat(TesselEnv_ptr env, int index, const char* state) {
  MonitorStep_status status = MONITOR_STEP_OK;
  RV_monitor_ptr monitor = find(env, index, &status);
  if (monitor == nullptr) return {status, RV_Verdict::Error, ""};
  RV_Observation observation;
  observation.text = state;
  const RV_Step step = monitor->heartbeat(observation);
  switch (step.status) {
  case RV_StepStatus::Ok:
    return {MONITOR_STEP_OK, step.verdict, ""};
  case RV_StepStatus::BadObservation: {
    // A state that does not compile is answered error, with its diagnostic
    // to the client alone; the monitor keeps its verdict for the next state.
    return {MONITOR_STEP_BAD_STATE, RV_Verdict::Error, monitor->observation_diagnostic()};
  }
  case RV_StepStatus::Failed:
    break;
  }
  // The step was not made: no verdict, and the observation named as a
  // refused one is (the next one takes its number).
  std::string reason = monitor->observation_diagnostic();
  if (reason.empty())
    reason = "observation " + std::to_string(monitor->observations_in_run() + 1) +
             ": the step could not be made";
  return {MONITOR_STEP_FAILED, RV_Verdict::Error, reason};
}

MonitorStep_status MonitorStep_reset(TesselEnv_ptr env, int index, bool hard) {
  MonitorStep_status status = MONITOR_STEP_OK;
  RV_monitor_ptr monitor = find(env, index, &status);
  if (monitor == nullptr) return status;
  return monitor->reset(hard).status == RV_StepStatus::Ok ? MONITOR_STEP_OK : MONITOR_STEP_FAILED;
}

void MonitorStep_forget_observations(TesselEnv_ptr env) {
  if (TesselEnv_has_value(env, ENV_BDD_ENCODER))
    BddEnc_end_transient_evaluation(TesselEnv_bdd_enc(env), 0);
}
