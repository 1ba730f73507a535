// The logger (see Logger.h): a handle on an OStream of its own over the FILE
// of the error stream, with level-gated variants reading option
// verbose_level.
#include "tessel/core/utils/Logger.h"

#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdarg>

// Wraps one OStream, which the logger creates and destroys, and forwards printing and indentation
// to it. The environment holds the logger between Logger_init and Logger_quit. The printing
// functions come in plain and node-printing forms, each with a variant that first compares the
// verbose_level option with the message's level. Indentation lives in the stream, so it carries
// over from one message to the next until changed.
struct Logger {
  OStream_ptr stream = nullptr; // owned; shares the error stream's FILE
};

void Logger_init(TesselEnv_ptr env) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  TesselEnv_set_value(env, ENV_LOGGER, Logger_create(StreamMgr_get_error_stream(streams)));
}

void Logger_quit(TesselEnv_ptr env) {
  // Taking the logger out of the environment yields the pointer to destroy, so the environment no
  // longer holds it once it is freed.
  Logger_destroy(LOGGER(TesselEnv_remove_value(env, ENV_LOGGER)));
}

Logger_ptr Logger_create(FILE* stream) {
  auto* self = new Logger;
  self->stream = OStream_create(stream);
  return self;
}

void Logger_destroy(Logger_ptr self) {
  // The stream goes first because its pointer is stored in the logger.
  OStream_destroy(self->stream);
  delete self;
}

void Logger_log(Logger_ptr self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OStream_vprintf(self->stream, fmt, args);
  va_end(args);
}

void Logger_vlog(Logger_ptr self, OptsHandler_ptr opts, int level, const char* fmt, ...) {
  // The option is read on every call, so a changed level applies to the next message. With
  // verbose_level 2, levels 2 and below print and level 3 returns here, before va_start, so no
  // va_end is owed.
  if (OptsHandler_get_int_option_value(opts, OPT_VERBOSE_LEVEL) < level) return;
  va_list args;
  va_start(args, fmt);
  OStream_vprintf(self->stream, fmt, args);
  va_end(args);
}

void Logger_nlog(Logger_ptr self, MasterPrinter_ptr printer, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The printer is passed per call and is not kept in the logger.
  OStream_nvprintf(self->stream, printer, fmt, args);
  va_end(args);
}

void Logger_vnlog(Logger_ptr self, MasterPrinter_ptr printer, OptsHandler_ptr opts, int level,
                  const char* fmt, ...) {
  if (OptsHandler_get_int_option_value(opts, OPT_VERBOSE_LEVEL) < level) return;
  va_list args;
  va_start(args, fmt);
  OStream_nvprintf(self->stream, printer, fmt, args);
  va_end(args);
}

FILE* Logger_get_stream(const Logger* self) {
  return OStream_get_stream(self->stream);
}

// The logger keeps ownership: the pointer is valid only until Logger_destroy, and the caller must
// not destroy it.
OStream_ptr Logger_get_ostream(const Logger* self) {
  return self->stream;
}

void Logger_inc_indent_size(Logger_ptr self) {
  OStream_inc_indent_size(self->stream);
}

void Logger_dec_indent_size(Logger_ptr self) {
  OStream_dec_indent_size(self->stream);
}

int Logger_get_indent_size(const Logger* self) {
  return OStream_get_indent_size(self->stream);
}

void Logger_reset_indent_size(Logger_ptr self) {
  OStream_reset_indent_size(self->stream);
}

void Logger_set_indent_size(Logger_ptr self, int level) {
  OStream_set_indent_size(self->stream, level);
}
