// The trace manager: registries of traces, plugins, executors, the
// evaluator and layers; labels resolved against the registered traces;
// plugins run on traces and listed.
#include "tessel/core/trace/TraceMgr.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/trace/exec/BaseEvaluator.h"
#include "tessel/core/trace/exec/BaseTraceExecutor.h"
#include "tessel/core/trace/exec/TraceExecute.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/trace/plugins/TracePlugin.h"
#include "tessel/core/trace/plugins/TraceStdPlugins.h"
#include "tessel/core/trace/plugins/TraceXmlDumper.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>

namespace {

// The threshold is exclusive: passing 3 logs from verbosity level 4 upwards. The format must hold
// exactly one %s, for the name.
void log_at(TraceMgr_ptr self, int above, const char* fmt, const char* name) {
  TesselEnv_ptr env = self->environment;
  if (opt_verbose_level_gt(TesselEnv_options(env), above))
    Logger_log(TesselEnv_logger(env), fmt, name);
}

void register_executor(TraceMgr_ptr self, std::map<std::string, TraceExecutorEntry>& table,
                       const char* kind, const char* name, const char* desc,
                       BaseTraceExecutor_ptr executor) {
  auto known = table.find(name);
  // Only the kind is joined into the text here; the '%s' stays in place for log_at to fill with
  // the name.
  const std::string fmt = std::string(known == table.end() ? "Registering " : "Replacing ") + kind +
                          " trace executor '%s'\n";
  log_at(self, 3, fmt.c_str(), name);
  if (known != table.end()) {
    // The table owns its executors. Replacing one destroys it, so a pointer fetched earlier under
    // this name is no longer valid.
    BaseTraceExecutor_destroy(known->second.executor);
    known->second = {desc, executor};
  } else {
    table[name] = {desc, executor};
  }
}

bool unregister_executor(std::map<std::string, TraceExecutorEntry>& table, const char* name) {
  auto known = table.find(name);
  if (known == table.end()) return false;
  // The executor is destroyed before its entry goes, since the entry holds the only pointer the
  // table has to it. An unknown name changes nothing and gives false.
  BaseTraceExecutor_destroy(known->second.executor);
  table.erase(known);
  return true;
}

std::vector<const char*> executor_ids(const std::map<std::string, TraceExecutorEntry>& table) {
  std::vector<const char*> ids;
  for (const auto& [name, entry] : table)
    ids.push_back(name.c_str());
  return ids;
}

BaseTraceExecutor_ptr executor_named(const std::map<std::string, TraceExecutorEntry>& table,
                                     const char* name) {
  // An unknown name gives null here, while the description getters below throw for it.
  auto e = table.find(name);
  return e == table.end() ? nullptr : e->second.executor;
}

BaseTraceExecutor_ptr first_executor(const std::map<std::string, TraceExecutorEntry>& table) {
  // The default is the first name in sorted order: with "b" registered before "a", the executor of
  // "a" is chosen.
  return table.empty() ? nullptr : table.begin()->second.executor;
}

} // namespace

void TraceMgr::finalize(void*) {
  // The manager owns everything registered with it. Each trace is unregistered before it is
  // destroyed, and the record deletes itself last because the loops still read its members.
  for (Trace_ptr t : traces) {
    Trace_unregister(t);
    Trace_destroy(t);
  }
  for (TracePlugin_ptr p : plugins)
    if (p != nullptr) TracePlugin_destroy(p);
  for (auto* table : {&complete_executors, &partial_executors})
    for (auto& [name, entry] : *table)
      BaseTraceExecutor_destroy(entry.executor);
  if (evaluator != nullptr) BaseEvaluator_destroy(evaluator);
  delete this;
}

TraceMgr_ptr TraceMgr_create(TesselEnv_ptr env) {
  auto* self = new TraceMgr(env);
  // Without an options handler the default plugin keeps the initial value of its field.
  if (OptsHandler_ptr opts = TesselEnv_options(env))
    self->default_plugin = get_default_trace_plugin(opts);
  return self;
}

void TraceMgr_destroy(TraceMgr_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// ---- Traces ------------------------------------------------------------------

int TraceMgr_register_trace(TraceMgr_ptr self, Trace_ptr trace) {
  self->traces.push_back(trace);
  const int index = static_cast<int>(self->traces.size()) - 1;
  // The index returned counts from 0, but the trace is given its number counting from 1: the first
  // trace has index 0 and id 1.
  Trace_register(trace, index + 1);
  return index;
}

int TraceMgr_get_size(const TraceMgr* self) {
  return static_cast<int>(self->traces.size());
}

Trace_ptr TraceMgr_get_trace_at_index(TraceMgr_ptr self, int index) {
  // The access is checked: an index outside the registry, negative ones included, throws
  // std::out_of_range.
  return self->traces.at(index);
}

void TraceMgr_set_current_trace_number(TraceMgr_ptr self, int trace_id) {
  self->current_trace_number = trace_id;
}

int TraceMgr_get_current_trace_number(const TraceMgr* self) {
  return self->current_trace_number;
}

// ---- Plugins -----------------------------------------------------------------

int TraceMgr_register_plugin(TraceMgr_ptr self, TracePlugin_ptr plugin) {
  self->plugins.push_back(plugin);
  return static_cast<int>(self->plugins.size()) - 1;
}

void TraceMgr_set_plugin_at_index(TraceMgr_ptr self, int index, TracePlugin_ptr plugin) {
  // The table grows just enough to hold the index. Setting index 3 in an empty table makes four
  // slots, with 0 to 2 null, so readers have to expect null entries.
  if (index >= static_cast<int>(self->plugins.size())) self->plugins.resize(index + 1, nullptr);
  self->plugins.at(index) = plugin;
}

TracePlugin_ptr TraceMgr_get_plugin_at_index(TraceMgr_ptr self, int index) {
  // The result is null for a slot that was never filled; an index past the table throws.
  return self->plugins.at(index);
}

int TraceMgr_get_plugin_size(const TraceMgr* self) {
  return static_cast<int>(self->plugins.size());
}

int TraceMgr_get_internal_plugin_size(const TraceMgr* self) {
  return self->internal_plugins;
}

bool TraceMgr_is_plugin_internal(const TraceMgr* self, int index) {
  // Internal plugins take the lowest numbers, so this half-open range tells them from those
  // registered later.
  return index >= 0 && index < self->internal_plugins;
}

int TraceMgr_get_default_plugin(const TraceMgr* self) {
  return self->default_plugin;
}

void TraceMgr_set_default_plugin(TraceMgr_ptr self, int index) {
  self->default_plugin = index;
}

namespace {

// The standard plugins: environment key and maker (null: not available yet).
struct StdPlugin {
  // The environment stores the plugin's index plus one under this key.
  const char* key;
  TracePlugin_ptr (*make)();
};
// The position in this table is the plugin's number: the compact printer, sixth here, is plugin 5.
// Moving an entry renumbers plugins for the default setting and for every caller that passes an
// index, so new entries belong at the end.
const StdPlugin kStdPlugins[] = {
    {"env_trace_explainer_changes_only", [] { return TraceExplainer_create(true); }},
    {"env_trace_explainer", [] { return TraceExplainer_create(false); }},
    {"env_trace_table_column", [] { return TraceTable_create(TRACE_TABLE_TYPE_COLUMN); }},
    {"env_trace_table_row", [] { return TraceTable_create(TRACE_TABLE_TYPE_ROW); }},
    {"env_trace_xml_dumper", [] { return TraceXmlDumper_create(false); }},
    {"env_trace_compact", [] { return TraceCompact_create(); }},
    {"env_trace_embedded_xml_dumper", [] { return TraceXmlDumper_create(true); }},
    {"etraceemptyindex", [] { return TraceEmpty_create(); }},
};

} // namespace

void TraceMgr_init_plugins(TraceMgr_ptr self) {
  TesselEnv_ptr env = self->environment;
  const int n = static_cast<int>(std::size(kStdPlugins));
  for (int i = 0; i < n; ++i) {
    const StdPlugin& p = kStdPlugins[i];
    // An entry without a maker keeps its number but gets neither a printer nor an environment key.
    if (p.make == nullptr) continue;
    TraceMgr_set_plugin_at_index(self, i, p.make());
    // One is added so that index 0 is not stored as a null pointer; whoever reads the value must
    // subtract it again, as is_xml does in TraceMgr_show_traces.
    TesselEnv_set_value(env, p.key, reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
  }
  self->internal_plugins = n;
  // If the last entries had no maker, the table would end before them. Padding it keeps later
  // registrations from taking an internal number.
  if (TraceMgr_get_plugin_size(self) < n) self->plugins.resize(n, nullptr);
}

void TraceMgr_quit_plugins(TraceMgr_ptr self) {
  // Only the environment keys are removed. The plugins stay in the table until finalize destroys
  // them. The test covers entries whose key was never set.
  for (const StdPlugin& p : kStdPlugins)
    if (TesselEnv_has_value(self->environment, p.key))
      TesselEnv_remove_value(self->environment, p.key);
}

int TraceMgr_execute_plugin(TraceMgr_ptr self, TraceOpt_ptr opt, int plugin_index,
                            int trace_index) {
  // A negative trace index selects the trace registered last. With an empty registry it stays -1,
  // and the lookup below throws.
  const int trace = trace_index < 0 ? TraceMgr_get_size(self) - 1 : trace_index;
  const int plugin = plugin_index < 0 ? self->default_plugin : plugin_index;
  // The size is tested first, so that the slot is read only when it exists; a null slot is
  // reported just like a number that is too high.
  if (plugin >= TraceMgr_get_plugin_size(self) || self->plugins.at(plugin) == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(self->environment),
                          "Warning: Requested plugin %d is not available.\n", plugin);
    return 1;
  }
  // Options are built from the environment only when the caller gave none, and only those are
  // destroyed below; the caller's own remain the caller's.
  TraceOpt_ptr own = opt == nullptr ? TraceOpt_create_from_env(self->environment) : nullptr;
  const int r =
      TracePlugin_action(self->plugins.at(plugin), TraceMgr_get_trace_at_index(self, trace),
                         opt != nullptr ? opt : own);
  if (own != nullptr) TraceOpt_destroy(own);
  return r;
}

int TraceMgr_show_traces(TraceMgr_ptr self, int plugin, bool all, int n, TraceOpt_ptr opt,
                         int count, int from, int to) {
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr sm = TesselEnv_streams(env);
  // The XML dumpers print documents of their own: no comment before them.
  auto is_xml = [&](int p) {
    // The dumpers are found through their environment keys instead of fixed numbers. A stored
    // value of 5 stands for plugin 4.
    for (const char* key : {"env_trace_xml_dumper", "env_trace_embedded_xml_dumper"})
      if (TesselEnv_has_value(env, key) &&
          static_cast<int>(reinterpret_cast<intptr_t>(TesselEnv_get_value(env, key))) - 1 == p)
        return true;
    return false;
  };
  const int shown = plugin < 0 ? self->default_plugin : plugin;
  // Headers are printed just for internal plugins that do not write XML; a plugin registered from
  // outside prints its output without one.
  const bool headers = TraceMgr_is_plugin_internal(self, shown) && !is_xml(shown);
  auto header = [&](int i) {
    if (headers)
      StreamMgr_print_output(
          sm, "<!-- ################### Trace number: %d ################### -->\n", i);
  };
  OStream_set_indent_size(StreamMgr_get_output_ostream(sm), 2);
  OStream_set_indent_size(StreamMgr_get_error_ostream(sm), 2);

  if (all) {
    // Here count is the number of traces to show, starting from the first, while n, from and to
    // are ignored. The plugins' own results are not passed on.
    for (int i = 1; i <= count; ++i) {
      header(i);
      TraceMgr_execute_plugin(self, opt, plugin, i - 1);
    }
    return 0;
  }
  // The length counts transitions, so a trace of length 4 has 5 states.
  const int states = Trace_get_length(TraceMgr_get_trace_at_index(self, n - 1)) + 1;
  // A negative start counts from the end. With 5 states, -1 becomes 5 and -5 becomes 1, while -7
  // becomes -1 and is rejected. The message shows the converted number.
  if (from < 0) from += states + 1;
  if (from > states || from < 0) {
    StreamMgr_print_error(sm, "Invalid starting state specified: %d\n", from);
    return 1;
  }
  TraceOpt_set_from_here(opt, from);
  // The end is converted in the same way as the start. Whatever is still zero or below then means
  // the starting state alone: from 3 with to 0 shows the range 3 to 3.
  if (to < 0) to += states + 1;
  if (to <= 0) to = from;
  if (to > states) {
    StreamMgr_print_error(sm, "Invalid end state specified: %d\n", to);
    return 1;
  }
  TraceOpt_set_to_here(opt, to);
  // Only an end given explicitly can come before the start, such as 4:2. Both bounds have already
  // been written into the caller's options when this fails.
  if (to < from) {
    StreamMgr_print_error(sm, "Invalid state range specified: %d:%d\n", from, to);
    return 1;
  }
  header(n);
  TraceMgr_execute_plugin(self, opt, plugin, n - 1);
  return 0;
}

int TraceMgr_show_plugins(TraceMgr_ptr self, bool all, int n) {
  StreamMgr_ptr sm = TesselEnv_streams(self->environment);
  auto line = [&](int i) {
    TracePlugin_ptr p = self->plugins.at(i);
    // The mark [D] shows the current default, which TraceMgr_set_default_plugin can change at any
    // time.
    StreamMgr_print_output(sm, i == self->default_plugin ? "[D]  %d\t %s\n" : "     %d\t %s\n", i,
                           p != nullptr ? TracePlugin_get_desc(p) : "");
  };
  // A negative number asks for the whole list, just as all does. Only a table without slots is an
  // error; one holding nothing but null slots prints no line and returns 0.
  if (all || n < 0) {
    if (self->plugins.empty()) {
      StreamMgr_print_error(sm, "There are no registered plugins to be shown\n");
      return 1;
    }
    // A number whose printer is not available is left out.
    for (int i = 0; i < TraceMgr_get_plugin_size(self); ++i)
      if (self->plugins.at(i) != nullptr) line(i);
    return 0;
  }
  if (n < TraceMgr_get_plugin_size(self) && self->plugins.at(n) != nullptr) {
    line(n);
    return 0;
  }
  StreamMgr_print_error(sm, "Error: Plugin %d is not yet registered\n", n);
  return 1;
}

// ---- Evaluator and executors ---------------------------------------------------

void TraceMgr_register_evaluator(TraceMgr_ptr self, BaseEvaluator_ptr evaluator) {
  TesselEnv_ptr env = self->environment;
  if (opt_verbose_level_ge(TesselEnv_options(env), 4))
    Logger_log(TesselEnv_logger(env), "Registering evaluator\n");
  // The manager owns the evaluator, so the previous one is destroyed before the new one takes its
  // place.
  TraceMgr_unregister_evaluator(self);
  self->evaluator = evaluator;
}

void TraceMgr_unregister_evaluator(TraceMgr_ptr self) {
  if (self->evaluator != nullptr) BaseEvaluator_destroy(self->evaluator);
  // Resetting the pointer lets this be called twice and keeps finalize from destroying the same
  // evaluator again.
  self->evaluator = nullptr;
}

BaseEvaluator_ptr TraceMgr_get_evaluator(TraceMgr_ptr self) {
  return self->evaluator;
}

void TraceMgr_register_complete_trace_executor(TraceMgr_ptr self, const char* name,
                                               const char* desc, BaseTraceExecutor_ptr executor) {
  register_executor(self, self->complete_executors, "complete", name, desc, executor);
}

void TraceMgr_register_partial_trace_executor(TraceMgr_ptr self, const char* name, const char* desc,
                                              BaseTraceExecutor_ptr executor) {
  register_executor(self, self->partial_executors, "partial", name, desc, executor);
}

bool TraceMgr_unregister_complete_trace_executor(TraceMgr_ptr self, const char* name) {
  return unregister_executor(self->complete_executors, name);
}

bool TraceMgr_unregister_partial_trace_executor(TraceMgr_ptr self, const char* name) {
  return unregister_executor(self->partial_executors, name);
}

std::vector<const char*> TraceMgr_get_complete_trace_executor_ids(TraceMgr_ptr self) {
  return executor_ids(self->complete_executors);
}

std::vector<const char*> TraceMgr_get_partial_trace_executor_ids(TraceMgr_ptr self) {
  return executor_ids(self->partial_executors);
}

BaseTraceExecutor_ptr TraceMgr_get_complete_trace_executor(TraceMgr_ptr self, const char* name) {
  return executor_named(self->complete_executors, name);
}

BaseTraceExecutor_ptr TraceMgr_get_partial_trace_executor(TraceMgr_ptr self, const char* name) {
  return executor_named(self->partial_executors, name);
}

const char* TraceMgr_get_complete_trace_executor_desc(TraceMgr_ptr self, const char* name) {
  // Unlike the lookup of the executor itself, this throws std::out_of_range for an unknown name.
  // The text belongs to the entry and lasts until that entry is replaced or removed.
  return self->complete_executors.at(name).desc.c_str();
}

const char* TraceMgr_get_partial_trace_executor_desc(TraceMgr_ptr self, const char* name) {
  return self->partial_executors.at(name).desc.c_str();
}

BaseTraceExecutor_ptr TraceMgr_get_default_complete_trace_executor(TraceMgr_ptr self) {
  return first_executor(self->complete_executors);
}

BaseTraceExecutor_ptr TraceMgr_get_default_partial_trace_executor(TraceMgr_ptr self) {
  return first_executor(self->partial_executors);
}

// ---- Layers ------------------------------------------------------------------

void TraceMgr_register_layer(TraceMgr_ptr self, const char* layer_name) {
  if (TraceMgr_is_layer_registered(self, layer_name)) return;
  // A slot cleared by an earlier unregistration is used before the list grows. From a, b, c,
  // removing b and then registering d gives a, d, c.
  auto empty = std::find(self->layers.begin(), self->layers.end(), std::string());
  if (empty != self->layers.end())
    *empty = layer_name;
  else
    self->layers.emplace_back(layer_name);
  log_at(self, 1, "TraceMgr: registered layer '%s'\n", layer_name);
}

void TraceMgr_unregister_layer(TraceMgr_ptr self, const char* layer_name) {
  log_at(self, 1, "TraceMgr: unregistering layer '%s'...\n", layer_name);
  auto known = std::find(self->layers.begin(), self->layers.end(), layer_name);
  // An empty name is tested on its own, because the search would find it in any cleared slot and
  // take it for a registered layer.
  if (known == self->layers.end() || *layer_name == '\0')
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "TraceMgr_unregister_layer: given layer had not been registered\n");
  // The slot is cleared and not erased, so the other layers keep their positions.
  known->clear();
}

bool TraceMgr_is_layer_registered(const TraceMgr* self, const char* layer_name) {
  // Cleared slots are empty strings, so an empty name has to be refused before the search.
  return *layer_name != '\0' &&
         std::find(self->layers.begin(), self->layers.end(), layer_name) != self->layers.end();
}

const std::vector<std::string>& TraceMgr_get_registered_layers(const TraceMgr* self) {
  // Cleared slots are part of the list, so a caller walking it must skip empty names. The
  // reference shows later registrations too.
  return self->layers;
}

// ---- Labels ------------------------------------------------------------------

bool TraceMgr_is_label_valid(TraceMgr_ptr self, TraceLabel label) {
  const int t = TraceLabel_get_trace(label);
  if (t < 0 || t >= TraceMgr_get_size(self)) return false;
  const int s = TraceLabel_get_state(label);
  // State -1 is what a written state 0 turns into, as in "2.0"; it names neither a state from the
  // start nor one from the end.
  if (s == -1) return false;
  const long states = Trace_get_length(self->traces[t]) + 1L;
  // This restores the number as the user wrote it, without its sign: s = 2 gives 3, and s = -4,
  // written -3, gives 3 as well. One comparison then serves both directions: a trace of 3 states
  // accepts -3 and refuses -4.
  const long written = s < 0 ? -static_cast<long>(s) - 1 : static_cast<long>(s) + 1;
  return written <= states;
}

int TraceMgr_get_abs_index_from_label(TraceMgr_ptr self, TraceLabel label) {
  const int s = TraceLabel_get_state(label);
  if (s >= -1) return s;
  // Counting from the end becomes a 0-based index. With length 2, s = -2 gives 2, the last state,
  // and s = -4 gives 0, the first. Nothing is checked here: s = -5 gives -1, which the iterator
  // lookup below rejects.
  return s + Trace_get_length(TraceMgr_get_trace_at_index(self, TraceLabel_get_trace(label))) + 2;
}

TraceIter TraceMgr_get_iterator_from_label(TraceMgr_ptr self, TraceLabel label) {
  Trace_ptr t = TraceMgr_get_trace_at_index(self, TraceLabel_get_trace(label));
  const int s = TraceMgr_get_abs_index_from_label(self, label);
  TraceIter step = Trace_first_iter(t);
  // Steps are linked, so the state is reached by walking from the first one, at a cost that grows
  // with its number.
  for (int i = 0; i < s && step != nullptr; ++i)
    step = TraceIter_get_next(step);
  // A negative index never enters the loop and would leave the first step selected, so it is
  // tested apart from running off the end. Callers with a label from the user should ask
  // TraceMgr_is_label_valid first.
  if (s < 0 || step == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "%s:%d:%s: invalid trace number (%d)", __FILE__, __LINE__,
                            "TraceMgr_get_iterator_from_label", s);
  return step;
}

int TraceMgr_execute_traces(TraceMgr_ptr self, BaseTraceExecutor_ptr executor, int first,
                            int last) {
  // Both bounds are trace numbers counted from 1 and both are included. The first trace that fails
  // ends the run with 1, so later ones are not executed; an empty range succeeds.
  for (int n = first; n <= last; ++n) {
    Trace_ptr trace = TraceMgr_get_trace_at_index(self, n - 1);
    if (Trace_execute_trace(self->environment, trace, COMPLETE_TRACE_EXECUTOR(executor)) != 0)
      return 1;
  }
  return 0;
}

int TraceMgr_execute_partial_traces(TraceMgr_ptr self, BaseTraceExecutor_ptr executor, int first,
                                    int last) {
  TesselEnv_ptr env = self->environment;
  // An empty range returns before the language is fetched, so it does not touch the state machine
  // at all.
  if (first > last) return 0;
  // The symbol list is fetched once and given to every execution in the range, so all partial
  // traces are completed over the same language.
  NodeList_ptr language = SexpFsm_get_symbols_list(TesselEnv_sexp_fsm(env));
  for (int n = first; n <= last; ++n) {
    Trace_ptr trace = TraceMgr_get_trace_at_index(self, n - 1);
    if (Trace_execute_partial_trace(env, trace, PARTIAL_TRACE_EXECUTOR(executor), language) != 0)
      return 1;
  }
  return 0;
}
