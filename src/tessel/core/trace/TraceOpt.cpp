// Trace options: fixed defaults or the trace options of the environment.
#include "tessel/core/trace/TraceOpt.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Builds the print options in two ways: the plain constructor leaves the field defaults of the
// struct in place and wraps the manager's output stream with indentation 0, and the environment
// variant calls it first and then overwrites the defines, prefix and regexp choices. The accessors
// read and write the struct directly. The has_regexp flag ties creation, lookup and destruction
// together, since regexp holds something usable only while the flag is true.
TraceOpt_ptr TraceOpt_create(StreamMgr_ptr streams) {
  auto* self = new TraceOpt();
  self->stream_mgr = streams;
  self->output = OStream_create(StreamMgr_get_output_stream(streams));
  OStream_set_indent_size(self->output, 0);
  return self;
}

TraceOpt_ptr TraceOpt_create_from_env(TesselEnv_ptr env) {
  TraceOpt_ptr self = TraceOpt_create(TesselEnv_streams(env));
  OptsHandler_ptr opts = TesselEnv_options(env);
  self->show_defines = opt_show_defines_in_traces(opts);
  // Backward compatibility wins: with both options on, the result is false.
  self->show_defines_with_next = opt_show_defines_with_next(opts) && !opt_backward_comp(opts);
  TraceOpt_set_hiding_prefix(self, opt_traces_hiding_prefix(opts));
  if (const char* re = opt_traces_regexp(opts)) {
    // The option's trigger refuses what does not compile with these flags.
    const int status = regcomp(&self->regexp, re, REG_EXTENDED | REG_NOSUB);
    // The flag is still false here, so TraceOpt_destroy does not call regfree on a pattern that
    // failed to compile. The reason is copied to the local buffer first, because regerror reads
    // the struct about to be deleted.
    if (status != 0) {
      char reason[256];
      regerror(status, &self->regexp, reason, sizeof(reason));
      TraceOpt_destroy(self);
      ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: processing regular expression: %s",
                              __FILE__, __LINE__, "trace_opt_update_from_env", reason);
    }
    self->has_regexp = true;
  }
  return self;
}

void TraceOpt_destroy(TraceOpt_ptr self) {
  if (self->has_regexp) regfree(&self->regexp);
  OStream_destroy_safe(self->output);
  delete self;
}

bool TraceOpt_obfuscate(const TraceOpt* self) {
  return self->obfuscate;
}

void TraceOpt_set_obfuscate(TraceOpt_ptr self, bool obfuscate) {
  self->obfuscate = obfuscate;
}

bool TraceOpt_show_defines(const TraceOpt* self) {
  return self->show_defines;
}

void TraceOpt_set_show_defines(TraceOpt_ptr self, bool show_defines) {
  self->show_defines = show_defines;
}

bool TraceOpt_show_defines_with_next(const TraceOpt* self) {
  return self->show_defines_with_next;
}

void TraceOpt_set_show_defines_with_next(TraceOpt_ptr self, bool show_defines_with_next) {
  self->show_defines_with_next = show_defines_with_next;
}

int TraceOpt_from_here(const TraceOpt* self) {
  return self->from_here;
}

void TraceOpt_set_from_here(TraceOpt_ptr self, int index) {
  self->from_here = index;
}

int TraceOpt_to_here(const TraceOpt* self) {
  return self->to_here;
}

void TraceOpt_set_to_here(TraceOpt_ptr self, int index) {
  self->to_here = index;
}

FILE* TraceOpt_output_stream(const TraceOpt* self) {
  return OStream_get_stream(self->output);
}

void TraceOpt_set_output_stream(TraceOpt_ptr self, FILE* out) {
  OStream_reset_stream(self->output);
  OStream_set_stream(self->output, out);
}

const char* TraceOpt_hiding_prefix(const TraceOpt* self) {
  // Null and "" are the same setting: both are stored as an empty string and come back as null.
  // The pointer belongs to the options and lasts until the prefix is set again or they are
  // destroyed.
  return self->hiding_prefix.empty() ? nullptr : self->hiding_prefix.c_str();
}

void TraceOpt_set_hiding_prefix(TraceOpt_ptr self, const char* prefix) {
  self->hiding_prefix = prefix != nullptr ? prefix : "";
}

regex_t* TraceOpt_regexp(TraceOpt_ptr self) {
  // Compiled with REG_NOSUB, so regexec on it tells match or no match, not positions.
  return self->has_regexp ? &self->regexp : nullptr;
}
