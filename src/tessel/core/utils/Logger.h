// The logger: the channel for progress and diagnostic messages. It writes to
// the FILE of the error stream through an OStream of its own (own indentation,
// own line state), never to the output stream. Logger_init stores it under
// "+!_logger" (ENV_LOGGER).
//
//   Logger_ptr log = TesselEnv_logger(env);
//   if (opt_verbose_level_gt(opts, 1)) {
//     Logger_inc_indent_size(log);
//     Logger_log(log, "Building %d clusters\n", n);
//     Logger_dec_indent_size(log);
//   }
//   Logger_vlog(log, opts, 2, "printed when verbose_level >= 2\n");
#pragma once

#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;

struct Logger;
typedef Logger* Logger_ptr;

#define LOGGER(x) (static_cast<Logger_ptr>(x))

// Package start and stop: a logger over the FILE of the environment's error
// stream (the stream manager must exist).
void Logger_init(TesselEnv_ptr env);
void Logger_quit(TesselEnv_ptr env);

// A logger over its own OStream on the FILE.
Logger_ptr Logger_create(FILE* stream);
// Destroys the OStream (flush; close unless stdout or stderr) and the logger.
void Logger_destroy(Logger_ptr self);

// Prints with no level test.
void Logger_log(Logger_ptr self, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Prints only when option verbose_level is at least level.
void Logger_vlog(Logger_ptr self, OptsHandler_ptr opts, int level, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// As the two above, with "%N" printing a node_ptr argument through printer.
void Logger_nlog(Logger_ptr self, MasterPrinter_ptr printer, const char* fmt, ...);
void Logger_vnlog(Logger_ptr self, MasterPrinter_ptr printer, OptsHandler_ptr opts, int level,
                  const char* fmt, ...);

FILE* Logger_get_stream(const Logger* self);
OStream_ptr Logger_get_ostream(const Logger* self);

void Logger_inc_indent_size(Logger_ptr self);
void Logger_dec_indent_size(Logger_ptr self);
int Logger_get_indent_size(const Logger* self);
void Logger_reset_indent_size(Logger_ptr self);
void Logger_set_indent_size(Logger_ptr self, int level);
