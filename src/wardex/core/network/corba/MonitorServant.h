// The servant of Monitor::MonitorService: heartbeat and reset of the
// monitors built in this process, on behalf of CORBA peers. It runs in a
// POA of the main-thread model, so its operations run on the main thread
// from the loop of the server (MonitorServer.h), never beside the shell.
// Every error is caught: heartbeat answers RV_Error, nothing unwinds
// through the ORB.
#pragma once

#include "Monitor.hh"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

class MonitorServant : public POA_Monitor::MonitorService {
public:
  explicit MonitorServant(TesselEnv_ptr env) : env_(env) {}

  // The index is a string (a property name) or a long (a property index);
  // any other type prints "CORBA: wrong index type (must be string or
  // long)." and answers RV_Error. A state that does not compile leaves the
  // monitor as it was and answers its previous verdict.
  Monitor::Verdict heartbeat(const CORBA::Any& index, const char* state) override;
  void reset(const CORBA::Any& index, CORBA::Boolean hard_p) override;

private:
  TesselEnv_ptr env_;
};

// The IDL's verdict of a monitor verdict (RV_UNKNOWN, RV_TRUE, RV_FALSE;
// anything else RV_Error).
Monitor::Verdict MonitorServant_verdict(int rv_verdict);
