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
#include <iterator>

namespace {

// A printer to install under an environment key.
struct Replacement {
  const char* key;
  TracePlugin_ptr (*make)();
};

// Stores each printer at the number its key holds, destroying the one that
// was there; a key that is not set is passed over.
void replace_plugins(TesselEnv_ptr env, const Replacement* table, int n) {
  TraceMgr_ptr mgr = TesselEnv_traces(env);
  for (int i = 0; i < n; ++i) {
    if (!TesselEnv_has_value(env, table[i].key)) continue;
    const int index =
        static_cast<int>(reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, table[i].key))) -
        1;
    if (index < 0) continue;
    TracePlugin_ptr old =
        index < TraceMgr_get_plugin_size(mgr) ? TraceMgr_get_plugin_at_index(mgr, index) : nullptr;
    TraceMgr_set_plugin_at_index(mgr, index, table[i].make());
    if (old != nullptr) TracePlugin_destroy(old);
  }
}

const Replacement kTimed[] = {
    {"env_trace_explainer_changes_only", [] { return TimedTraceExplainer_create(true); }},
    {"env_trace_explainer", [] { return TimedTraceExplainer_create(false); }},
    {"env_trace_xml_dumper", [] { return TimedTraceXmlDumper_create(false); }},
    {"env_trace_embedded_xml_dumper", [] { return TimedTraceXmlDumper_create(true); }},
    {"env_trace_table_column", [] { return TimedTraceTable_create(TRACE_TABLE_TYPE_COLUMN); }},
    {"env_trace_table_row", [] { return TimedTraceTable_create(TRACE_TABLE_TYPE_ROW); }},
    {"env_trace_compact", [] { return TimedTraceCompact_create(); }},
};

const Replacement kInfinite[] = {
    {"env_trace_explainer_changes_only", [] { return InfiniteTraceExplainer_create(true); }},
    {"env_trace_explainer", [] { return InfiniteTraceExplainer_create(false); }},
    {"env_trace_xml_dumper", [] { return InfiniteTraceXmlDumper_create(false); }},
    {"env_trace_embedded_xml_dumper", [] { return InfiniteTraceXmlDumper_create(true); }},
    {"env_trace_table_column", [] { return InfiniteTraceTable_create(TRACE_TABLE_TYPE_COLUMN); }},
    {"env_trace_table_row", [] { return InfiniteTraceTable_create(TRACE_TABLE_TYPE_ROW); }},
    {"env_trace_compact", [] { return InfiniteTraceCompact_create(); }},
};

Trace_ptr read_with(TraceXmlLoader_ptr loader, SexpFsm_ptr sexp_fsm) {
  Trace_ptr trace = TraceLoader_load_trace(loader, SexpFsm_get_symb_table(sexp_fsm),
                                           SexpFsm_get_symbols_list(sexp_fsm));
  TraceLoader_destroy(loader);
  return trace;
}

} // namespace

void TimedTracePkg_init(TesselEnv_ptr env) {
  replace_plugins(env, kTimed, static_cast<int>(std::size(kTimed)));
}

void TimedTracePkg_quit(TesselEnv_ptr) {}

Trace_ptr TimedTracePkg_read_trace(TesselEnv_ptr, SexpFsm_ptr sexp_fsm, const char* file_name,
                                   bool halt_on_undefined_symbol, bool halt_on_wrong_section) {
  return read_with(
      TimedTraceXmlLoader_create(file_name, halt_on_undefined_symbol, halt_on_wrong_section),
      sexp_fsm);
}

void InfiniteTracePkg_init(TesselEnv_ptr env) {
  replace_plugins(env, kInfinite, static_cast<int>(std::size(kInfinite)));
}

void InfiniteTracePkg_quit(TesselEnv_ptr) {}

Trace_ptr InfiniteTracePkg_read_trace(TesselEnv_ptr, SexpFsm_ptr sexp_fsm, const char* file_name,
                                      bool halt_on_undefined_symbol, bool halt_on_wrong_section) {
  return read_with(
      InfiniteTraceXmlLoader_create(file_name, halt_on_undefined_symbol, halt_on_wrong_section),
      sexp_fsm);
}
