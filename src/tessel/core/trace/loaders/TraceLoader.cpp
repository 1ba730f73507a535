// The base of trace loaders.
#include "tessel/core/trace/loaders/TraceLoader.h"

#include "tessel/core/utils/error_stops.h"

// Forwards loading to the virtual load, whose base version stops with an error unless a concrete
// loader overrides it.
Trace_ptr TraceLoader::load(SymbTable_ptr, NodeList_ptr) {
  error_unreachable_code();
}

Trace_ptr TraceLoader_load_trace(TraceLoader_ptr self, SymbTable_ptr st, NodeList_ptr symbols) {
  return self->load(st, symbols);
}

// The pointer is into desc, so it must not outlive the loader.
const char* TraceLoader_get_desc(const TraceLoader* self) {
  return self->desc.c_str();
}

void TraceLoader_destroy(TraceLoader_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}
