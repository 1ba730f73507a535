// The packages of timed and infinite traces. Each replaces the trace
// manager's built-in printers (the numbers stored under the environment
// keys "env_trace_explainer_changes_only", "env_trace_explainer",
// "env_trace_xml_dumper", "env_trace_embedded_xml_dumper",
// "env_trace_table_column", "env_trace_table_row" and "env_trace_compact")
// by its own, destroying the old ones, and reads traces of its kind from
// XML files.
//
//   TimedTracePkg_init(env);       // the main environment, by the time package
//   InfiniteTracePkg_init(denv);   // the untimed environment, by the untiming translator
//   Trace_ptr t = TimedTracePkg_read_trace(env, fsm, "t.xml", true, true);  // null on failure
//
// The printers behave as the framework's on plain traces, so installing
// them changes nothing a plain trace shows.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class Trace;
typedef Trace* Trace_ptr;

// The environment keys of the printers the packages replace, in the order
// they replace them.
enum { TRACE_PRINTER_KEYS = 7 };
const char* const* TimedTracePkg_printer_keys();

void TimedTracePkg_init(TesselEnv_ptr env);
void TimedTracePkg_quit(TesselEnv_ptr env);
// A timed trace read from the file over the symbols of the machine (frozen,
// not registered), or null when it cannot be loaded (the loader has said
// why; nothing when the file cannot be opened).
Trace_ptr TimedTracePkg_read_trace(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, const char* file_name,
                                   bool halt_on_undefined_symbol, bool halt_on_wrong_section);

void InfiniteTracePkg_init(TesselEnv_ptr env);
void InfiniteTracePkg_quit(TesselEnv_ptr env);
// The same with an infinite trace.
Trace_ptr InfiniteTracePkg_read_trace(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm,
                                      const char* file_name, bool halt_on_undefined_symbol,
                                      bool halt_on_wrong_section);
