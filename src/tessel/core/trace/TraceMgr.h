// The trace manager of the environment ("+4_trace_mgr"): the registry of
// traces, numbered from 1 in registration order and owned from then on; the
// trace plugins (printers) by number with the default one; the evaluator of
// defines; the trace executors by name; and the symbol-table layers whose
// symbols traces show.
//
//   TraceMgr_ptr tm = TesselEnv_traces(env);
//   int index = TraceMgr_register_trace(tm, trace);     // Trace_get_id(trace) == index + 1
//   TraceLabel l = TraceLabel_create_from_string(nodes, "1.-1");
//   if (l != Nil && TraceMgr_is_label_valid(tm, l))
//     TraceIter last = TraceMgr_get_iterator_from_label(tm, l);
//   TraceMgr_register_layer(tm, "model");
//
// Indexes given to the getters are the caller's to check; the operations
// that take a user's numbers (show, execute plugin, labels) check them and
// report.
#pragma once

#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceLabel.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/utils/object.h"

#include <map>
#include <string>
#include <vector>

class TracePlugin;
typedef TracePlugin* TracePlugin_ptr;
class BaseTraceExecutor;
typedef BaseTraceExecutor* BaseTraceExecutor_ptr;
class BaseEvaluator;
typedef BaseEvaluator* BaseEvaluator_ptr;

// A registered executor with its description.
struct TraceExecutorEntry {
  std::string desc;
  BaseTraceExecutor_ptr executor = nullptr; // owned
};

class TraceMgr : public EnvObject {
public:
  explicit TraceMgr(TesselEnv_ptr env) : EnvObject(env) {}
  TraceMgr(const TraceMgr&) = delete;
  TraceMgr& operator=(const TraceMgr&) = delete;

  void finalize(void* arg) override;

  std::vector<Trace_ptr> traces;                                // index i: the trace numbered i + 1
  std::vector<TracePlugin_ptr> plugins;                         // by number; owned
  std::vector<std::string> layers;                              // "" is an empty slot, reused first
  std::map<std::string, TraceExecutorEntry> complete_executors; // by name, strcmp order
  std::map<std::string, TraceExecutorEntry> partial_executors;  // by name, strcmp order
  BaseEvaluator_ptr evaluator = nullptr;                        // owned
  int current_trace_number = -1; // the trace that simulation continues
  int default_plugin = 0;        // "default_trace_plugin" at creation
  int internal_plugins = 0;      // the standard plugins, numbered first
};
typedef TraceMgr* TraceMgr_ptr;

#define TRACE_MGR(x) (static_cast<TraceMgr_ptr>(x))

TraceMgr_ptr TraceMgr_create(TesselEnv_ptr env);
// Destroys the traces, plugins, executors and evaluator it holds.
void TraceMgr_destroy(TraceMgr_ptr self);

// ---- Traces ------------------------------------------------------------------

// The trace's 0-based index; its id becomes index + 1.
int TraceMgr_register_trace(TraceMgr_ptr self, Trace_ptr trace);
int TraceMgr_get_size(const TraceMgr* self);
Trace_ptr TraceMgr_get_trace_at_index(TraceMgr_ptr self, int index);
void TraceMgr_set_current_trace_number(TraceMgr_ptr self, int trace_id);
int TraceMgr_get_current_trace_number(const TraceMgr* self);

// ---- Plugins -----------------------------------------------------------------

// Its number.
int TraceMgr_register_plugin(TraceMgr_ptr self, TracePlugin_ptr plugin);
// Stores the plugin at a number, growing the array; a plugin there before is
// not destroyed.
void TraceMgr_set_plugin_at_index(TraceMgr_ptr self, int index, TracePlugin_ptr plugin);
TracePlugin_ptr TraceMgr_get_plugin_at_index(TraceMgr_ptr self, int index);
int TraceMgr_get_plugin_size(const TraceMgr* self);
int TraceMgr_get_internal_plugin_size(const TraceMgr* self);
bool TraceMgr_is_plugin_internal(const TraceMgr* self, int index);
int TraceMgr_get_default_plugin(const TraceMgr* self);
// No check: see TracePkg_set_default_trace_plugin.
void TraceMgr_set_default_plugin(TraceMgr_ptr self, int index);
// Runs a plugin (-1: the default) on a registered trace (-1: the last) with
// the given options, or with options from the environment when null: the
// plugin's result (0 done, -1 failed), or 1 when the plugin is not available.
int TraceMgr_execute_plugin(TraceMgr_ptr self, TraceOpt_ptr opt, int plugin_index, int trace_index);
// Prints traces with a plugin: all of them, or trace n (1-based) sliced to
// the states from..to (1-based, negative from the end, 0 not given). 0 done,
// 1 with a message on the error stream for a bad slice.
int TraceMgr_show_traces(TraceMgr_ptr self, int plugin, bool all, int n, TraceOpt_ptr opt,
                         int count, int from, int to);
// Lists the plugins (all, or n < 0) or plugin n: 0 done, 1 with a message.
int TraceMgr_show_plugins(TraceMgr_ptr self, bool all, int n);

// Registers the standard plugins under their fixed numbers (0 explainer of
// changes, 1 explainer of all variables, 2 and 3 tables on columns and on
// rows, 4 whole XML document, 5 compact table, 6 embedded XML, 7 empty) and
// stores each number plus one under its environment key; a number whose
// printer is missing stays empty. They are the internal plugins.
void TraceMgr_init_plugins(TraceMgr_ptr self);
// Removes the environment keys of the standard plugins.
void TraceMgr_quit_plugins(TraceMgr_ptr self);

// ---- Evaluator and executors ---------------------------------------------------

// Destroys the evaluator registered before.
void TraceMgr_register_evaluator(TraceMgr_ptr self, BaseEvaluator_ptr evaluator);
void TraceMgr_unregister_evaluator(TraceMgr_ptr self);
BaseEvaluator_ptr TraceMgr_get_evaluator(TraceMgr_ptr self);

// A name registered before has its executor destroyed and replaced.
void TraceMgr_register_complete_trace_executor(TraceMgr_ptr self, const char* name,
                                               const char* desc, BaseTraceExecutor_ptr executor);
void TraceMgr_register_partial_trace_executor(TraceMgr_ptr self, const char* name, const char* desc,
                                              BaseTraceExecutor_ptr executor);
// Destroys and forgets the executor of the name; false when none is registered.
bool TraceMgr_unregister_complete_trace_executor(TraceMgr_ptr self, const char* name);
bool TraceMgr_unregister_partial_trace_executor(TraceMgr_ptr self, const char* name);
// The names, in strcmp order.
std::vector<const char*> TraceMgr_get_complete_trace_executor_ids(TraceMgr_ptr self);
std::vector<const char*> TraceMgr_get_partial_trace_executor_ids(TraceMgr_ptr self);
// Null for a name not registered.
BaseTraceExecutor_ptr TraceMgr_get_complete_trace_executor(TraceMgr_ptr self, const char* name);
BaseTraceExecutor_ptr TraceMgr_get_partial_trace_executor(TraceMgr_ptr self, const char* name);
// The name must be registered.
const char* TraceMgr_get_complete_trace_executor_desc(TraceMgr_ptr self, const char* name);
const char* TraceMgr_get_partial_trace_executor_desc(TraceMgr_ptr self, const char* name);
// The executor of the first name in strcmp order; null when none.
BaseTraceExecutor_ptr TraceMgr_get_default_complete_trace_executor(TraceMgr_ptr self);
BaseTraceExecutor_ptr TraceMgr_get_default_partial_trace_executor(TraceMgr_ptr self);

// Executes the traces numbered first to last (1-based, inclusive) in turn;
// the first failure ends the run with 1, otherwise 0 (also when last <
// first). Partial traces are completed over the symbols of the model's
// scalar machine and the completions registered.
int TraceMgr_execute_traces(TraceMgr_ptr self, BaseTraceExecutor_ptr executor, int first, int last);
int TraceMgr_execute_partial_traces(TraceMgr_ptr self, BaseTraceExecutor_ptr executor, int first,
                                    int last);

// ---- Layers ------------------------------------------------------------------

// A name registered already is ignored; otherwise it takes the first empty
// slot, or is appended.
void TraceMgr_register_layer(TraceMgr_ptr self, const char* layer_name);
// Empties the name's slot; an unknown name is an internal error.
void TraceMgr_unregister_layer(TraceMgr_ptr self, const char* layer_name);
bool TraceMgr_is_layer_registered(const TraceMgr* self, const char* layer_name);
// The slots, empty ones ("") included.
const std::vector<std::string>& TraceMgr_get_registered_layers(const TraceMgr* self);

// ---- Labels ------------------------------------------------------------------

// The label names a registered trace and one of its states.
bool TraceMgr_is_label_valid(TraceMgr_ptr self, TraceLabel label);
TraceIter TraceMgr_get_iterator_from_label(TraceMgr_ptr self, TraceLabel label);
// The label's 0-based state index, counted from the first state.
int TraceMgr_get_abs_index_from_label(TraceMgr_ptr self, TraceLabel label);
