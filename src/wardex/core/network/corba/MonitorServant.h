// The servant of Monitor::MonitorService: heartbeat and reset of the
// monitors built in this process, on behalf of CORBA peers. The ORB's
// threads call it; each operation is handed to the main loop of the server
// (MonitorServer.h, MainThreadCalls.h) and runs there, never beside the
// shell or a JSON-RPC request. Every error is caught: heartbeat answers
// RV_Error, nothing unwinds through the ORB. A call that arrives while the
// server stops raises CORBA::TRANSIENT; one whose client has closed its
// connection by the operation's turn is not run (CORBA::COMM_FAILURE, which
// nobody reads).
#pragma once

#include "Monitor.hh"
#include "wardex-lite/core/rvsynth/rvVerdict.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class MainThreadCalls;

class MonitorServant : public POA_Monitor::MonitorService {
public:
  MonitorServant(TesselEnv_ptr env, MainThreadCalls* calls) : env_(env), calls_(calls) {}

  // The index is a string (a property name) or a long (a property index);
  // any other type prints "CORBA: wrong index type (must be string or
  // long)." and answers RV_Error. A state longer or nested deeper than
  // ObservationBounds.h allows is not compiled: "CORBA: the state is longer
  // than 1048576 bytes." or "CORBA: the state is nested deeper than 1024
  // levels.", RV_Error. A state that does not compile leaves the monitor as
  // it was and answers its previous verdict.
  Monitor::Verdict heartbeat(const CORBA::Any& index, const char* state) override;
  void reset(const CORBA::Any& index, CORBA::Boolean hard_p) override;

private:
  // The operations themselves, on the main thread.
  Monitor::Verdict step(const CORBA::Any& index, const char* state);
  void reset_monitor(const CORBA::Any& index, bool hard);

  TesselEnv_ptr env_;
  MainThreadCalls* calls_;
};

// The IDL's verdict of a monitor's verdict, by name.
Monitor::Verdict MonitorServant_verdict(RV_Verdict rv_verdict);
