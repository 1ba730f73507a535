// The monitor steps both transports of the monitor service run: a
// heartbeat or a reset of the monitor of one property, found by index or
// name, for finite-state and SMT monitors alike. What goes wrong is told
// on the error stream with the shell's texts and handed back as a status,
// which each transport answers in its own terms (a CORBA verdict, a
// JSON-RPC error). Nothing escapes: recovery points of the error manager
// and C++ exceptions end as MONITOR_STEP_FAILED.
//
//   int index = MonitorStep_index_of_name(env, "p");   // -1: none
//   MonitorStep_result r = MonitorStep_heartbeat(env, index, "x = 1");
//   if (r.status == MONITOR_STEP_OK) ... RV_verdict_word(r.verdict) ...
#pragma once

#include "wardex-lite/core/rvsynth/rvVerdict.h"

#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

enum MonitorStep_status {
  MONITOR_STEP_OK = 0,
  MONITOR_STEP_NO_PROPERTY, // "There's no property at this index!"
  MONITOR_STEP_NO_MONITOR,  // "There's no monitor built!"
  MONITOR_STEP_BAD_STATE,   // the state did not compile; the monitor was not stepped
  MONITOR_STEP_FAILED, // an error while stepping: no verdict (the server's error stream says why)
};

struct MonitorStep_result {
  MonitorStep_status status;
  RV_Verdict verdict; // the monitor's verdict after the step (OK), else Error
  std::string reason; // BAD_STATE, FAILED: why ("observation N: ...", the monitor's diagnostic)
};

// The index of the property named by the text, or -1 (the property
// database's message when the text is not a name).
int MonitorStep_index_of_name(TesselEnv_ptr env, const char* name);
// One heartbeat with the state's text through the monitor interface: an
// SMT monitor compiles and checks it ("observation N: reason" when that
// fails), a finite-state one turns it into a BDD of constraints ("Invalid
// BDD constraints!" when that fails); a state that does not compile leaves
// the monitor as it was and is answered Error, with what was printed
// about it also in the result's reason. The monitor's
// step number is set to 0; nothing is printed on success.
MonitorStep_result MonitorStep_heartbeat(TesselEnv_ptr env, int index, const char* state);
// Hard or soft reset of the property's monitor: OK, NO_PROPERTY,
// NO_MONITOR or FAILED.
MonitorStep_status MonitorStep_reset(TesselEnv_ptr env, int index, bool hard);
// Drops what the finite-state observations left in the BDD encoder's cache
// (the server calls it when it stops), so that the cache holds only the
// model's own evaluations again.
void MonitorStep_forget_observations(TesselEnv_ptr env);
