// The monitor_server command: serves the monitors built in this process to
// other processes (wardex/core/network) until SIGINT or SIGTERM.
//
//   monitor_server [-h] [-N IOR:...] [-i instance] [-j port]
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// 0 after serving; 1 after the usage (-h, an unknown flag or a stray
// word), a -j value that is not a port, or a server that could not start.
int CommandMonitorServer(TesselEnv_ptr env, int argc, char** argv);
// Registers and removes monitor_server with its texts.
void MonitorServer_init_cmd(TesselEnv_ptr env);
void MonitorServer_quit_cmd(TesselEnv_ptr env);
