// The CORBA operations of the monitor service over the shared monitor
// steps (MonitorStep.h).
#include "wardex/core/network/corba/MonitorServant.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex/core/network/MonitorStep.h"

namespace {

// The property index the any names, or -2 after the wrong-type message.
int index_of(TesselEnv_ptr env, const CORBA::Any& index) {
  const char* name = nullptr;
  CORBA::Long number = 0;
  if (index >>= name) return MonitorStep_index_of_name(env, name);
  if (index >>= number) return number;
  StreamMgr_print_error(TesselEnv_streams(env),
                        "CORBA: wrong index type (must be string or long).\n");
  return -2;
}

} // namespace

Monitor::Verdict MonitorServant_verdict(int rv_verdict) {
  switch (rv_verdict) {
  case RV_UNKNOWN:
    return Monitor::RV_Unknown;
  case RV_TRUE:
    return Monitor::RV_True;
  case RV_FALSE:
    return Monitor::RV_False;
  default:
    return Monitor::RV_Error;
  }
}

Monitor::Verdict MonitorServant::heartbeat(const CORBA::Any& index, const char* state) {
  try {
    const int i = index_of(env_, index);
    if (i == -2) return Monitor::RV_Error;
    return MonitorServant_verdict(MonitorStep_heartbeat(env_, i, state).verdict);
  } catch (...) {
    return Monitor::RV_Error;
  }
}

void MonitorServant::reset(const CORBA::Any& index, CORBA::Boolean hard_p) {
  try {
    const int i = index_of(env_, index);
    if (i != -2) MonitorStep_reset(env_, i, hard_p);
  } catch (...) {
    // A failed reset has nothing to answer.
  }
}
