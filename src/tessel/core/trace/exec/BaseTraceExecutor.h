// The base of trace executors, which re-run a stored trace on the model.
// It holds the verbosity and the streams of a run; null streams mean the
// environment's output and error streams. Concrete executors derive from it
// and are owned by the trace manager once registered.
#pragma once

#include "tessel/core/utils/object.h"

#include <cstdio>

class BaseTraceExecutor : public EnvObject {
public:
  explicit BaseTraceExecutor(TesselEnv_ptr env) : EnvObject(env) {}

  void finalize(void* arg) override;

  int verbosity = 0;             // 0 at creation
  FILE* output_stream = nullptr; // null: the environment's output
  FILE* error_stream = nullptr;  // null: the environment's error stream
};
typedef BaseTraceExecutor* BaseTraceExecutor_ptr;

#define BASE_TRACE_EXECUTOR(x) (static_cast<BaseTraceExecutor_ptr>(x))

int BaseTraceExecutor_get_verbosity(const BaseTraceExecutor* self);
void BaseTraceExecutor_set_verbosity(BaseTraceExecutor_ptr self, int verbosity);
FILE* BaseTraceExecutor_get_output_stream(const BaseTraceExecutor* self);
void BaseTraceExecutor_set_output_stream(BaseTraceExecutor_ptr self, FILE* out);
FILE* BaseTraceExecutor_get_error_stream(const BaseTraceExecutor* self);
void BaseTraceExecutor_set_error_stream(BaseTraceExecutor_ptr self, FILE* err);
void BaseTraceExecutor_destroy(BaseTraceExecutor_ptr self);
