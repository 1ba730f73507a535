// The base of trace plugins: the description and the protected run of an
// action.
#include "tessel/core/trace/plugins/TracePlugin.h"

#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

void TracePlugin::finalize(void*) {
  delete this;
}

int TracePlugin::action() {
  error_unreachable_code();
}

int TracePlugin_action(TracePlugin_ptr self, Trace_ptr trace, TraceOpt_ptr opt) {
  self->trace = trace;
  self->opt = opt;
  int result = -1;
  if (ErrorMgr_protect(TesselEnv_errors(trace->environment), [&] { result = self->action(); }) != 0)
    result = -1;
  self->trace = nullptr;
  self->opt = nullptr;
  return result;
}

const char* TracePlugin_get_desc(const TracePlugin* self) {
  return self->desc.c_str();
}

void TracePlugin_destroy(TracePlugin_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}
