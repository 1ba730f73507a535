// The base of trace plugins, the printers of traces that the trace manager
// holds by number. A concrete plugin derives from it, gives its description
// and overrides `action`, which prints the trace under the options of the
// request.
//
//   int r = TracePlugin_action(plugin, trace, opt);   // 0 printed, -1 failed
#pragma once

#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/utils/object.h"

#include <string>

class TracePlugin : public Object {
public:
  explicit TracePlugin(const char* desc) : desc(desc != nullptr ? desc : "") {}

  void finalize(void* arg) override;
  // Prints `trace` under `opt`; the base has nothing to print.
  virtual int action();

  std::string desc;           // shown when the plugins are listed
  Trace_ptr trace = nullptr;  // during an action only
  TraceOpt_ptr opt = nullptr; // during an action only
};
typedef TracePlugin* TracePlugin_ptr;

#define TRACE_PLUGIN(x) (static_cast<TracePlugin_ptr>(x))

// Runs the plugin's action on the trace under a recovery point of the error
// manager: its result, or -1 when an error ended it.
int TracePlugin_action(TracePlugin_ptr self, Trace_ptr trace, TraceOpt_ptr opt);
const char* TracePlugin_get_desc(const TracePlugin* self);
void TracePlugin_destroy(TracePlugin_ptr self);
