// The stream manager of an environment: the error stream, the output stream
// (both OStreams) and the input FILE. Stream_init stores it under
// "+\"_stream_mgr" (ENV_STREAM_MANAGER) at start-up.
//
//   StreamMgr_ptr sm = StreamMgr_create();           // a temporary manager
//   StreamMgr_set_output_stream(sm, my_file);        // lend a FILE
//   StreamMgr_print_output(sm, "%d\n", 42);
//   StreamMgr_reset_output_stream(sm);               // take it back
//   StreamMgr_destroy(sm);
//
// The manager owns its two OStreams and the input FILE unless it is stdin; an
// OStream closes its FILE (unless stdout or stderr) when destroyed or when
// another FILE replaces it, so a caller that lends a FILE detaches it first.
#pragma once

#include "tessel/core/utils/OStream.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;

#define STREAM_MGR(x) (static_cast<StreamMgr_ptr>(x))

// Package start and stop: the environment's manager over stderr, stdout, stdin.
void Stream_init(TesselEnv_ptr env);
void Stream_quit(TesselEnv_ptr env);

// Error on stderr, output on stdout, input stdin.
StreamMgr_ptr StreamMgr_create();
// Destroys both OStreams and closes the input FILE unless it is stdin.
void StreamMgr_destroy(StreamMgr_ptr self);

void StreamMgr_set_error_stream(StreamMgr_ptr self, FILE* err);
void StreamMgr_set_output_stream(StreamMgr_ptr self, FILE* out);
// Replaces the input FILE; the previous one is neither flushed nor closed.
void StreamMgr_set_input_stream(StreamMgr_ptr self, FILE* in);
// Detach and return the output or the error FILE.
FILE* StreamMgr_reset_output_stream(StreamMgr_ptr self);
FILE* StreamMgr_reset_error_stream(StreamMgr_ptr self);

FILE* StreamMgr_get_error_stream(const StreamMgr* self);
FILE* StreamMgr_get_output_stream(const StreamMgr* self);
FILE* StreamMgr_get_input_stream(const StreamMgr* self);
OStream_ptr StreamMgr_get_error_ostream(const StreamMgr* self);
OStream_ptr StreamMgr_get_output_ostream(const StreamMgr* self);

void StreamMgr_print_output(StreamMgr_ptr self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
void StreamMgr_print_error(StreamMgr_ptr self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// With "%N" printing a node_ptr argument through printer.
void StreamMgr_nprint_output(StreamMgr_ptr self, MasterPrinter_ptr printer, const char* fmt, ...);
void StreamMgr_nprint_error(StreamMgr_ptr self, MasterPrinter_ptr printer, const char* fmt, ...);

// Flushes the error stream, then the output stream.
void StreamMgr_flush_streams(StreamMgr_ptr self);

// Applied to the output stream, then to the error stream.
void StreamMgr_inc_indent_size(StreamMgr_ptr self);
void StreamMgr_dec_indent_size(StreamMgr_ptr self);
void StreamMgr_reset_indent_size(StreamMgr_ptr self);
void StreamMgr_set_indent_size(StreamMgr_ptr self, int level);
// The output stream's level.
int StreamMgr_get_indent_size(const StreamMgr* self);
