// The trace commands (show_traces, show_plugins, read_trace, execute_traces,
// execute_partial_traces), registered with the framework's command groups.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void traceCmd_init(TesselEnv_ptr env);

// Reads a trace slice "T[.F[:[E]]]": the trace number T, the first state F
// and the last state E (0 when not given; -1, the last state, for an empty
// or zero E after the colon). 0 when valid; otherwise 1 after a message on
// the error stream.
int traceCmd_parse_slice(TesselEnv_ptr env, const char* text, int* trace, int* from, int* to);
