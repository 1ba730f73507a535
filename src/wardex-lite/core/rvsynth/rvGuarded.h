// A monitor step's body under a recovery point of the error manager and a
// catch-all, for the steps that must not let anything escape (the monitor
// interface, the monitor service).
//
//   if (!RV_guarded(env, [&] { RV_heartbeat_internal(m, observation); })) ...
#pragma once

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

// False when either the recovery point or the catch-all caught something.
template <typename Body> bool RV_guarded(TesselEnv_ptr env, Body&& body) {
  try {
    return ErrorMgr_protect(TesselEnv_errors(env), body) == 0;
  } catch (...) {
    return false;
  }
}
