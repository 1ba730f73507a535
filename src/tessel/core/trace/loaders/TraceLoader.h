// The base of trace loaders, which read a trace from outside over the symbols
// of the current model. A concrete loader gives its description and
// overrides `load`.
//
//   Trace_ptr t = TraceLoader_load_trace(loader, st, symbols);  // null on failure
#pragma once

#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/object.h"

#include <string>

class TraceLoader : public Object {
public:
  explicit TraceLoader(const char* desc) : desc(desc != nullptr ? desc : "") {}
  // A new unregistered trace over the symbols, or null after a message.
  virtual Trace_ptr load(SymbTable_ptr st, NodeList_ptr symbols);

  std::string desc;
};
typedef TraceLoader* TraceLoader_ptr;

Trace_ptr TraceLoader_load_trace(TraceLoader_ptr self, SymbTable_ptr st, NodeList_ptr symbols);
const char* TraceLoader_get_desc(const TraceLoader* self);
void TraceLoader_destroy(TraceLoader_ptr self);
