// The network package: the monitor service that lets other processes step
// and reset the monitors built in this process, over a CORBA object in a
// naming service (corba/) and a JSON-RPC 2.0 gateway beside it (jsonrpc/).
// Its init registers the options the server reads:
//
//   nameservice              the naming service's reference ("" : none)
//   monitor_server_address   the address both listen on (default 127.0.0.1)
//   monitor_server_token     the text every JSON-RPC request must carry in
//                            its params as "token" ("" : no check)
//
//   Network_init(env);   // in Wardex_Init
//   RV_monitor_server(env, nullptr, "T1", 0, argc, argv);   // corba/MonitorServer.h
//   Network_quit(env);   // in Wardex_Quit
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

#define NETWORK_NAMESERVICE_OPT "nameservice"
#define NETWORK_ADDRESS_OPT "monitor_server_address"
#define NETWORK_TOKEN_OPT "monitor_server_token"

// Registers the three options. A failed registration prints "Failed
// registering generic option '<name>' for CORBA naming service." (for
// nameservice; the other options name themselves the same way) and ends
// the process with status 255.
void Network_init(TesselEnv_ptr env);
// Unregisters them.
void Network_quit(TesselEnv_ptr env);

// The version of the CORBA ORB the service is linked with, as the ORB
// reports it ("4.2.5").
const char* Network_orb_version();
