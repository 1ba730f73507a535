// Start-up of the timed and infinite trace packages and their readers.
#include "caldra/core/time/trace/TimedTracePkg.h"

#include "caldra/core/time/trace/loaders/TimedTraceXmlLoader.h"
#include "caldra/core/time/trace/plugins/TimedTracePlugins.h"
#include "caldra/core/time/trace/plugins/TimedTraceXmlDumper.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdint>

namespace {

// Installs either the timed or the infinite set of trace printers in an environment's trace
// manager, and reads traces of either kind from XML. Both init functions share one replacement
// routine, which takes a table of printer makers and a list of environment keys in step, by
// position. Both readers share a helper that runs a loader once and destroys it.
typedef TracePlugin_ptr (*PrinterMaker)();

// The printers of each key, in the keys' order: the timed one and the
// infinite one.
struct Printers {
  // Makers rather than ready printers, so that a printer is created only when its key is set and
  // each environment gets its own.
  PrinterMaker timed;
  PrinterMaker infinite;
};
// Row i belongs to key i of TimedTracePkg_printer_keys, so the two lists must change together: the
// third row, for example, serves "env_trace_xml_dumper". A row left out would be filled with null
// pointers, which replace_plugins would then call.
const Printers kPrinters[TRACE_PRINTER_KEYS] = {
    {[] { return TimedTraceExplainer_create(true); },
     [] { return InfiniteTraceExplainer_create(true); }},
    {[] { return TimedTraceExplainer_create(false); },
     [] { return InfiniteTraceExplainer_create(false); }},
    {[] { return TimedTraceXmlDumper_create(false); },
     [] { return InfiniteTraceXmlDumper_create(false); }},
    {[] { return TimedTraceXmlDumper_create(true); },
     [] { return InfiniteTraceXmlDumper_create(true); }},
    {[] { return TimedTraceTable_create(TRACE_TABLE_TYPE_COLUMN); },
     [] { return InfiniteTraceTable_create(TRACE_TABLE_TYPE_COLUMN); }},
    {[] { return TimedTraceTable_create(TRACE_TABLE_TYPE_ROW); },
     [] { return InfiniteTraceTable_create(TRACE_TABLE_TYPE_ROW); }},
    {[] { return TimedTraceCompact_create(); }, [] { return InfiniteTraceCompact_create(); }},
};

// Stores each key's printer (timed or infinite) at the number the key
// holds, destroying the one that was there; a key that is not set is
// passed over.
void replace_plugins(TesselEnv_ptr env, bool timed) {
  TraceMgr_ptr mgr = TesselEnv_traces(env);
  for (int i = 0; i < TRACE_PRINTER_KEYS; ++i) {
    const char* key = TimedTracePkg_printer_keys()[i];
    if (!TesselEnv_has_value(env, key)) continue;
    // Keys hold numbers counted from 1 while the manager's slots count from 0: a stored 3 means
    // slot 2. A stored 0 gives -1 and is passed over below.
    const int index =
        static_cast<int>(reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, key))) - 1;
    if (index < 0) continue;
    // The old printer is fetched before its slot is overwritten and destroyed only afterwards, so
    // the manager never holds a destroyed one. A slot past the current size has no old printer. If
    // two keys held the same number, the later key's printer would replace and destroy the earlier
    // one's.
    TracePlugin_ptr old =
        index < TraceMgr_get_plugin_size(mgr) ? TraceMgr_get_plugin_at_index(mgr, index) : nullptr;
    TraceMgr_set_plugin_at_index(mgr, index,
                                 timed ? kPrinters[i].timed() : kPrinters[i].infinite());
    if (old != nullptr) TracePlugin_destroy(old);
  }
}

// Takes ownership of the loader and destroys it whether or not the load succeeded; a null trace is
// passed on to the caller.
Trace_ptr read_with(TraceXmlLoader_ptr loader, SexpFsm_ptr sexp_fsm) {
  Trace_ptr trace = TraceLoader_load_trace(loader, SexpFsm_get_symb_table(sexp_fsm),
                                           SexpFsm_get_symbols_list(sexp_fsm));
  TraceLoader_destroy(loader);
  return trace;
}

} // namespace

const char* const* TimedTracePkg_printer_keys() {
  static const char* const keys[TRACE_PRINTER_KEYS] = {"env_trace_explainer_changes_only",
                                                       "env_trace_explainer",
                                                       "env_trace_xml_dumper",
                                                       "env_trace_embedded_xml_dumper",
                                                       "env_trace_table_column",
                                                       "env_trace_table_row",
                                                       "env_trace_compact"};
  return keys;
}

// The printer keys must be set before this call, since unset ones are skipped without a message.
void TimedTracePkg_init(TesselEnv_ptr env) {
  replace_plugins(env, true);
}

// The printers put in place by the init stay with the trace manager.
void TimedTracePkg_quit(TesselEnv_ptr) {}

// The environment argument is not used: the symbol table and the symbol list both come from the
// machine.
Trace_ptr TimedTracePkg_read_trace(TesselEnv_ptr, SexpFsm_ptr sexp_fsm, const char* file_name,
                                   bool halt_on_undefined_symbol, bool halt_on_wrong_section) {
  return read_with(
      TimedTraceXmlLoader_create(file_name, halt_on_undefined_symbol, halt_on_wrong_section),
      sexp_fsm);
}

void InfiniteTracePkg_init(TesselEnv_ptr env) {
  replace_plugins(env, false);
}

void InfiniteTracePkg_quit(TesselEnv_ptr) {}

Trace_ptr InfiniteTracePkg_read_trace(TesselEnv_ptr, SexpFsm_ptr sexp_fsm, const char* file_name,
                                      bool halt_on_undefined_symbol, bool halt_on_wrong_section) {
  return read_with(
      InfiniteTraceXmlLoader_create(file_name, halt_on_undefined_symbol, halt_on_wrong_section),
      sexp_fsm);
}
