// The base of trace executors: verbosity and streams of a run.
#include "tessel/core/trace/exec/BaseTraceExecutor.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Stores the verbosity and the two streams of an executor, and falls back to the environment for a
// stream left null. The fallback is looked up at each call of a getter and not stored. finalize
// deletes the object, so an executor has to be created with new.
void BaseTraceExecutor::finalize(void*) {
  delete this;
}

int BaseTraceExecutor_get_verbosity(const BaseTraceExecutor* self) {
  return self->verbosity;
}

void BaseTraceExecutor_set_verbosity(BaseTraceExecutor_ptr self, int verbosity) {
  self->verbosity = verbosity;
}

FILE* BaseTraceExecutor_get_output_stream(const BaseTraceExecutor* self) {
  return self->output_stream != nullptr
             ? self->output_stream
             : StreamMgr_get_output_stream(TesselEnv_streams(self->environment));
}

// Only the pointer is stored: the previous stream is neither flushed nor closed, and null brings
// back the environment's output.
void BaseTraceExecutor_set_output_stream(BaseTraceExecutor_ptr self, FILE* out) {
  self->output_stream = out;
}

FILE* BaseTraceExecutor_get_error_stream(const BaseTraceExecutor* self) {
  return self->error_stream != nullptr
             ? self->error_stream
             : StreamMgr_get_error_stream(TesselEnv_streams(self->environment));
}

void BaseTraceExecutor_set_error_stream(BaseTraceExecutor_ptr self, FILE* err) {
  self->error_stream = err;
}

void BaseTraceExecutor_destroy(BaseTraceExecutor_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}
