// The stream manager (see StreamMgr.h): the environment's error and output
// OStreams and its input FILE, with the start-up and shut-down of the streams
// package.
#include "tessel/core/utils/StreamMgr.h"

#include "tessel/core/utils/TesselEnv.h"

#include <cstdarg>

// Groups the three streams of an environment and forwards printing, flushing and indentation to
// the two OStreams. Those are created with the manager and live until it is destroyed; setting or
// resetting a stream changes only the FILE inside them. The input is a bare FILE pointer handled
// here directly. Start-up stores a manager in the environment, and shut-down takes it out and
// destroys it.
struct StreamMgr {
  OStream_ptr err_stream = nullptr; // the error stream, owned
  OStream_ptr out_stream = nullptr; // the output stream, owned
  FILE* in_stream = nullptr;        // owned unless stdin
};

void Stream_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_STREAM_MANAGER, StreamMgr_create());
}

void Stream_quit(TesselEnv_ptr env) {
  // The entry leaves the environment before the manager is destroyed, so the environment holds no
  // pointer to a dead manager. STREAM_MGR is a plain cast and checks nothing.
  StreamMgr_destroy(STREAM_MGR(TesselEnv_remove_value(env, ENV_STREAM_MANAGER)));
}

StreamMgr_ptr StreamMgr_create() {
  auto* self = new StreamMgr;
  self->err_stream = OStream_create(stderr);
  self->out_stream = OStream_create(stdout);
  self->in_stream = stdin;
  return self;
}

void StreamMgr_destroy(StreamMgr_ptr self) {
  OStream_destroy(self->err_stream);
  OStream_destroy(self->out_stream);
  // A null input is skipped because fclose must not be given null, and stdin is left open for the
  // rest of the process.
  if (self->in_stream != nullptr && self->in_stream != stdin) std::fclose(self->in_stream);
  delete self;
}

void StreamMgr_set_error_stream(StreamMgr_ptr self, FILE* err) {
  // The OStream object stays the same, so pointers obtained earlier from the ostream getter now
  // write to the new FILE.
  OStream_set_stream(self->err_stream, err);
}

void StreamMgr_set_output_stream(StreamMgr_ptr self, FILE* out) {
  OStream_set_stream(self->out_stream, out);
}

void StreamMgr_set_input_stream(StreamMgr_ptr self, FILE* in) {
  // A caller that must close the previous FILE has to fetch it with the getter first. The new one
  // is closed by StreamMgr_destroy, so a lent FILE must be replaced, for example by stdin, before
  // then.
  self->in_stream = in;
}

FILE* StreamMgr_reset_output_stream(StreamMgr_ptr self) {
  // The FILE goes back to the caller, who becomes responsible for closing it.
  return OStream_reset_stream(self->out_stream);
}

FILE* StreamMgr_reset_error_stream(StreamMgr_ptr self) {
  return OStream_reset_stream(self->err_stream);
}

FILE* StreamMgr_get_error_stream(const StreamMgr* self) {
  return OStream_get_stream(self->err_stream);
}

FILE* StreamMgr_get_output_stream(const StreamMgr* self) {
  return OStream_get_stream(self->out_stream);
}

FILE* StreamMgr_get_input_stream(const StreamMgr* self) {
  return self->in_stream;
}

OStream_ptr StreamMgr_get_error_ostream(const StreamMgr* self) {
  // The pointer is borrowed: the manager destroys this OStream, so the caller must not.
  return self->err_stream;
}

OStream_ptr StreamMgr_get_output_ostream(const StreamMgr* self) {
  return self->out_stream;
}

void StreamMgr_print_output(StreamMgr_ptr self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // A variadic call can't pass its arguments on directly, so they travel as a va_list. The callee
  // may use it up, and here it is only ended afterwards.
  OStream_vprintf(self->out_stream, fmt, args);
  va_end(args);
}

void StreamMgr_print_error(StreamMgr_ptr self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OStream_vprintf(self->err_stream, fmt, args);
  va_end(args);
}

void StreamMgr_nprint_output(StreamMgr_ptr self, MasterPrinter_ptr printer, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The printer serves the %N conversion, which standard printf doesn't know. The declarations of
  // the two nprint functions therefore carry no printf format check.
  OStream_nvprintf(self->out_stream, printer, fmt, args);
  va_end(args);
}

void StreamMgr_nprint_error(StreamMgr_ptr self, MasterPrinter_ptr printer, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OStream_nvprintf(self->err_stream, printer, fmt, args);
  va_end(args);
}

void StreamMgr_flush_streams(StreamMgr_ptr self) {
  OStream_flush(self->err_stream);
  OStream_flush(self->out_stream);
}

void StreamMgr_inc_indent_size(StreamMgr_ptr self) {
  // Both streams move together so that their nesting levels agree; each increment should be paired
  // with a decrement.
  OStream_inc_indent_size(self->out_stream);
  OStream_inc_indent_size(self->err_stream);
}

void StreamMgr_dec_indent_size(StreamMgr_ptr self) {
  OStream_dec_indent_size(self->out_stream);
  OStream_dec_indent_size(self->err_stream);
}

void StreamMgr_reset_indent_size(StreamMgr_ptr self) {
  OStream_reset_indent_size(self->out_stream);
  OStream_reset_indent_size(self->err_stream);
}

void StreamMgr_set_indent_size(StreamMgr_ptr self, int level) {
  OStream_set_indent_size(self->out_stream, level);
  OStream_set_indent_size(self->err_stream, level);
}

int StreamMgr_get_indent_size(const StreamMgr* self) {
  // One level can stand for both, since the functions here change them together. It says nothing
  // about the error stream if a caller has changed one OStream directly.
  return OStream_get_indent_size(self->out_stream);
}
