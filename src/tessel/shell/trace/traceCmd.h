// The trace commands (show_traces, show_plugins, read_trace, execute_traces,
// execute_partial_traces), registered with the framework's command groups.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void traceCmd_init(TesselEnv_ptr env);
