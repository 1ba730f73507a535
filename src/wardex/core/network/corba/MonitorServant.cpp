// The CORBA operations of the monitor service over the shared monitor
// steps (MonitorStep.h), run on the main loop.
#include "wardex/core/network/corba/MonitorServant.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex/core/network/MonitorStep.h"
#include "wardex/core/network/ObservationBounds.h"
#include "wardex/core/network/corba/CallerConnection.h"
#include "wardex/core/network/corba/MainThreadCalls.h"

#include <cstring>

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

Monitor::Verdict MonitorServant_verdict(RV_Verdict rv_verdict) {
  switch (rv_verdict) {
  case RV_Verdict::Unknown:
    return Monitor::RV_Unknown;
  case RV_Verdict::True:
    return Monitor::RV_True;
  case RV_Verdict::False:
    return Monitor::RV_False;
  case RV_Verdict::Error:
    break;
  }
  return Monitor::RV_Error;
}

namespace {

// Runs the operation on the main loop unless its client has gone by its
// turn: TRANSIENT while the server stops, COMM_FAILURE (nobody reads it)
// for a dropped call.
void run_for_caller(MainThreadCalls* calls, const std::function<void()>& operation) {
  const int fd = CallerConnection_current();
  switch (calls->run(operation, [fd] { return !CallerConnection_gone(fd); })) {
  case MainThreadCalls::CLOSED:
    throw CORBA::TRANSIENT();
  case MainThreadCalls::DROPPED:
    throw CORBA::COMM_FAILURE();
  case MainThreadCalls::RAN:
    break;
  }
}

} // namespace

Monitor::Verdict MonitorServant::heartbeat(const CORBA::Any& index, const char* state) {
  Monitor::Verdict verdict = Monitor::RV_Error;
  run_for_caller(calls_, [&] { verdict = step(index, state); });
  return verdict;
}

void MonitorServant::reset(const CORBA::Any& index, CORBA::Boolean hard_p) {
  run_for_caller(calls_, [&] { reset_monitor(index, hard_p); });
}

Monitor::Verdict MonitorServant::step(const CORBA::Any& index, const char* state) {
  try {
    const int i = index_of(env_, index);
    if (i == -2) return Monitor::RV_Error;
    switch (Observation_check_bounds(state, std::strlen(state))) {
    case OBSERVATION_TOO_LONG:
      StreamMgr_print_error(TesselEnv_streams(env_), "CORBA: the state is longer than %d bytes.\n",
                            OBSERVATION_MAX_BYTES);
      return Monitor::RV_Error;
    case OBSERVATION_TOO_DEEP:
      StreamMgr_print_error(TesselEnv_streams(env_),
                            "CORBA: the state is nested deeper than %d levels.\n",
                            OBSERVATION_MAX_NESTING);
      return Monitor::RV_Error;
    case OBSERVATION_WITHIN:
      break;
    }
    return MonitorServant_verdict(MonitorStep_heartbeat(env_, i, state).verdict);
  } catch (...) {
    return Monitor::RV_Error;
  }
}

void MonitorServant::reset_monitor(const CORBA::Any& index, bool hard) {
  try {
    const int i = index_of(env_, index);
    if (i != -2) MonitorStep_reset(env_, i, hard);
  } catch (...) {
    // A failed reset has nothing to answer.
  }
}
