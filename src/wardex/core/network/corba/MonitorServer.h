// The monitor server: publishes a Monitor::MonitorService object in a
// CORBA naming service under Wardex/Monitor/<instance>, optionally starts
// the JSON-RPC 2.0 gateway beside it, and serves both from one GLib main
// loop on the main thread until SIGINT or SIGTERM, then cleans up and
// returns to the shell. The ORB's threads (a pool of at most 64) receive
// the CORBA calls and hand each to the loop, which runs it at once; the ORB
// closes an IIOP connection whose request does not arrive whole within the
// idle timeout, or that carries no call for as long. The signals are
// handled from before anything is printed; the shell's own actions for
// both are restored afterwards. Each server publishes an object of its own
// id (the process and its start), so that a client tells a new server by
// its reference; the naming-service binding stays after the stop.
//
//   RV_monitor_server(env, "corbaloc::127.0.0.1:2809/NameService", "T1", 0, argc, argv);
//
// The ORB listens on the option monitor_server_address (as does the
// gateway; "0.0.0.0" and "::" are every interface of both families, and an
// address other than loopback is warned of, as not guarded at all without
// the option monitor_server_token). The name-service reference is the option nameservice when set,
// else the given one; with neither the ORB is initialised with the
// command's own words (its -ORB options and configuration decide).
#pragma once

#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// What the gateway allows each client (JsonRpcGateway.h); the idle timeout
// bounds IIOP connections as well.
struct MonitorServer_limits {
  int max_per_peer = JSONRPC_MAX_PER_PEER;
  int idle_timeout = JSONRPC_IDLE_TIMEOUT;
};

// Serves until a signal: 0. A CORBA step that fails prints "<step> <the
// exception's repository id>" ("failed ORB init", "failed activating
// service", "failed resolving name-service", "failed binding of service",
// "failed cleanup"), a gateway that cannot
// listen prints why; both clean up and give 1. port -1: no gateway; 0: any
// free port. instance null: "Service".
int RV_monitor_server(TesselEnv_ptr env, const char* nameservice, const char* instance, int port,
                      int argc, char** argv, const MonitorServer_limits& limits = {});
