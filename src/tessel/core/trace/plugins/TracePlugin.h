// The base of trace plugins, the printers of traces that the trace manager
// holds by number. A concrete plugin derives from it, gives its description
// and overrides `action`, which prints the trace under the options of the
// request; the other slots print one symbol, a value, an assignment, the
// trace's heading and what comes between two steps.
//
//   int r = TracePlugin_action(plugin, trace, opt);   // 0 printed, -1 failed
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/utils/object.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class NodeAnonymizerST;

class TracePlugin : public Object {
public:
  explicit TracePlugin(const char* desc) : desc(desc != nullptr ? desc : "") {}

  void finalize(void* arg) override;
  // Prints `trace` under `opt`; the base has nothing to print.
  virtual int action();
  // The symbol (anonymised when asked) with the expression printer.
  virtual void print_symbol(node_ptr symbol);
  // A value; a set prints as its elements separated by ", ".
  virtual void print_list(node_ptr value);
  // "  symbol = value\n".
  virtual void print_assignment(node_ptr symbol, node_ptr value);
  virtual void print_trace_info() {}
  virtual void print_transition(int) {}

  std::string desc;                              // shown when the plugins are listed
  Trace_ptr trace = nullptr;                     // during an action only
  TraceOpt_ptr opt = nullptr;                    // during an action only
  std::unordered_map<node_ptr, bool> visibility; // during an action only
  NodeAnonymizerST* anonymizer = nullptr;        // during an action, when obfuscating
};
typedef TracePlugin* TracePlugin_ptr;

#define TRACE_PLUGIN(x) (static_cast<TracePlugin_ptr>(x))

// Runs the plugin's action on the trace under a recovery point of the error
// manager: its result, or -1 when an error ended it. An inverted slice of
// steps is an internal error.
int TracePlugin_action(TracePlugin_ptr self, Trace_ptr trace, TraceOpt_ptr opt);
const char* TracePlugin_get_desc(const TracePlugin* self);
void TracePlugin_destroy(TracePlugin_ptr self);

void TracePlugin_print_symbol(TracePlugin_ptr self, node_ptr symbol);
void TracePlugin_print_list(TracePlugin_ptr self, node_ptr value);
void TracePlugin_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value);
void TracePlugin_print_trace_info(TracePlugin_ptr self);
void TracePlugin_print_transition(TracePlugin_ptr self, int step);
// Whether the options show the symbol; decided once per symbol and action.
bool trace_plugin_is_visible_symbol(TracePlugin_ptr self, node_ptr symbol);

// ---- Helpers of the concrete plugins ---------------------------------------

// The output of the action.
OStream_ptr trace_plugin_out(TracePlugin_ptr self);
// The steps of the action's slice: first shown and one past the last shown
// (null for the end), and the number of the first shown step.
struct TracePluginSlice {
  TraceIter first;
  TraceIter end;
  int first_number;
};
TracePluginSlice trace_plugin_slice(TracePlugin_ptr self);
// The visible symbols of the trace's language in the sections of mask.
std::vector<node_ptr> trace_plugin_visible_symbols(TracePlugin_ptr self, TraceIteratorType mask);
// The visible rigid functions as (function, value) pairs.
std::vector<std::pair<node_ptr, node_ptr>> trace_plugin_visible_functions(TracePlugin_ptr self);
