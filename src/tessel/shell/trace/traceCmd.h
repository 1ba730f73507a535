// The trace commands (show_traces, show_plugins, read_trace, execute_traces,
// execute_partial_traces), registered with the framework's command groups.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class Trace;
typedef Trace* Trace_ptr;

void traceCmd_init(TesselEnv_ptr env);

// Reads a trace slice "T[.F[:[E]]]": the trace number T, the first state F
// and the last state E (0 when not given; -1, the last state, for an empty
// or zero E after the colon). 0 when valid; otherwise 1 after a message on
// the error stream.
int traceCmd_parse_slice(TesselEnv_ptr env, const char* text, int* trace, int* from, int* to);

// A reader of XML trace files: the trace read over the machine's symbols
// (not registered), or null after its own messages.
typedef Trace_ptr (*TraceCmd_reader)(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, const char* path,
                                     bool halt_on_undefined_symbol, bool halt_on_wrong_section);
// The body of read_trace with the reader chosen by the caller (called with
// the scalar machine "+5_sexp_fsm" once the flat model is built): the
// options, the file-name errors, the registration and its message.
int traceCmd_read_trace(TesselEnv_ptr env, int argc, char** argv, TraceCmd_reader reader);
