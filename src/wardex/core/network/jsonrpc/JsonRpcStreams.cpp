// The JSON-RPC server's stream wrappers as pollable streams over the
// pollable streams they wrap, and the in-memory pipe they wrap.
#include "wardex/core/network/jsonrpc/JsonRpcStreams.h"

#include <gio/gio.h>
#include <jsonrpc-glib.h>

#include <cstring>
#include <string>

namespace {

// ---- The input: what the buffer holds, then the socket ------------------------------

GPollableInputStream* wrapped_input(GPollableInputStream* stream) {
  // Null when the base stream cannot be polled. input_can_poll is where that is tested; the other
  // input functions pass the result on unchecked, so they may be called only once can_poll has
  // answered true.
  GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
  return G_IS_POLLABLE_INPUT_STREAM(base) ? G_POLLABLE_INPUT_STREAM(base) : nullptr;
}

// Bytes already taken from the socket but not yet read by the server. A poll of the socket says
// nothing about them, so each function below looks here first.
gsize buffered(GPollableInputStream* stream) {
  return g_buffered_input_stream_get_available(G_BUFFERED_INPUT_STREAM(stream));
}

gboolean input_can_poll(GPollableInputStream* stream) {
  GPollableInputStream* base = wrapped_input(stream);
  return base != nullptr && g_pollable_input_stream_can_poll(base);
}

// With 300 bytes in the buffer and a silent socket the stream is readable: asking the socket alone
// would leave a message that has already arrived waiting for the next one.
gboolean input_is_readable(GPollableInputStream* stream) {
  return buffered(stream) > 0 || g_pollable_input_stream_is_readable(wrapped_input(stream));
}

GSource* input_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  // The choice is made once, when the source is created. Held bytes give a timeout of 0 ms, ready
  // at the loop's next turn; with an empty buffer the socket's own source does the waiting.
  GSource* ready = buffered(stream) > 0
                       ? g_timeout_source_new(0)
                       : g_pollable_input_stream_create_source(wrapped_input(stream), nullptr);
  // The outer source takes its own reference to the child, so the local one is dropped below. The
  // cancellable goes to the outer source alone, which is enough to wake it.
  GSource* source = g_pollable_source_new_full(stream, ready, cancellable);
  g_source_unref(ready);
  return source;
}

gssize input_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count,
                              GError** error) {
  const gsize held = buffered(stream);
  // Example: with 100 bytes held and a count of 4096, the read asks for 100 and returns 100; the
  // rest comes from a later call.
  if (held > 0) {
    // The buffered stream's own read, asked for no more than it holds,
    // copies from the buffer and never touches the socket.
    GInputStreamClass* own = G_INPUT_STREAM_GET_CLASS(stream);
    // The class method is called directly because g_input_stream_read would fail with
    // G_IO_ERROR_PENDING while an asynchronous read is in progress on this same stream.
    return own->read_fn(G_INPUT_STREAM(stream), buffer, count < held ? count : held, nullptr,
                        error);
  }
  // Reached only with an empty buffer, so reading past it straight into the caller's memory keeps
  // the bytes in order. An idle socket gives -1 with G_IO_ERROR_WOULD_BLOCK.
  return g_pollable_input_stream_read_nonblocking(wrapped_input(stream), buffer, count, nullptr,
                                                  error);
}

void init_input(gpointer iface, gpointer) {
  auto* i = static_cast<GPollableInputStreamInterface*>(iface);
  i->can_poll = input_can_poll;
  i->is_readable = input_is_readable;
  i->create_source = input_create_source;
  i->read_nonblocking = input_read_nonblocking;
}

// ---- The output: straight to the socket (the wrapper buffers nothing) ---------------

GPollableOutputStream* wrapped_output(GPollableOutputStream* stream) {
  // As on the input side, null for a base that cannot be polled, and only output_can_poll tests
  // for it.
  GOutputStream* base = g_filter_output_stream_get_base_stream(G_FILTER_OUTPUT_STREAM(stream));
  return G_IS_POLLABLE_OUTPUT_STREAM(base) ? G_POLLABLE_OUTPUT_STREAM(base) : nullptr;
}

gboolean output_can_poll(GPollableOutputStream* stream) {
  GPollableOutputStream* base = wrapped_output(stream);
  return base != nullptr && g_pollable_output_stream_can_poll(base);
}

gboolean output_is_writable(GPollableOutputStream* stream) {
  return g_pollable_output_stream_is_writable(wrapped_output(stream));
}

GSource* output_create_source(GPollableOutputStream* stream, GCancellable* cancellable) {
  GSource* ready = g_pollable_output_stream_create_source(wrapped_output(stream), nullptr);
  GSource* source = g_pollable_source_new_full(stream, ready, cancellable);
  g_source_unref(ready);
  return source;
}

gssize output_write_nonblocking(GPollableOutputStream* stream, const void* buffer, gsize count,
                                GError** error) {
  return g_pollable_output_stream_write_nonblocking(wrapped_output(stream), buffer, count, nullptr,
                                                    error);
}

void init_output(gpointer iface, gpointer) {
  auto* o = static_cast<GPollableOutputStreamInterface*>(iface);
  o->can_poll = output_can_poll;
  o->is_writable = output_is_writable;
  o->create_source = output_create_source;
  o->write_nonblocking = output_write_nonblocking;
}

// ---- The pipe: what the filter fed, for the server; what the server wrote, to a hook ---

// Shared by the pipe's streams and their sources, which the server may
// keep after the pipe itself.
struct PipeState {
  // A plain count, not an atomic one: references are taken and dropped on the main loop's thread
  // only. The pipe, its two streams and each live ReadySource hold one each.
  int refs = 1;
  std::string in;        // fed bytes; those before start were taken
  std::size_t start = 0; //
  bool ended = false;    // end of stream after what in holds
  bool closed = false;   // the server closed its output
  // Null data is the sole test before a hook is called, so a pipe whose hooks carry null data
  // never calls them.
  JsonRpcPipeHooks hooks{nullptr, nullptr, nullptr, nullptr}; // null data: detached
};

PipeState* ref_state(PipeState* s) {
  ++s->refs;
  return s;
}

void unref_state(PipeState* s) {
  if (--s->refs == 0) delete s;
}

// Relies on start never passing in.size(); code that shortens in has to reset start with it, or
// the subtraction wraps around.
std::size_t held(const PipeState* s) {
  return s->in.size() - s->start;
}

// The end counts as ready even with nothing held, so that a waiting reader wakes up and gets its
// 0.
bool input_ready(const PipeState* s) {
  return held(s) > 0 || s->ended;
}

// For the output: a write is handed over whole and never has to wait.
bool always_ready(const PipeState*) {
  return true;
}

// A source that is ready while its condition holds: the state changes only
// on the main loop, so the loop's next prepare sees it without a wake-up.
struct ReadySource {
  // Must stay first: g_source_new allocates the whole struct and returns it as a GSource, which
  // the functions below cast back. No constructor runs, so the members have to be plain ones.
  GSource source;
  PipeState* state;
  bool (*ready)(const PipeState*);
};

gboolean ready_prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  // The timeout of -1 sets no deadline, so when this returns false the loop may sleep until some
  // other source is ready.
  auto* r = reinterpret_cast<ReadySource*>(source);
  return r->ready(r->state);
}

gboolean ready_check(GSource* source) {
  auto* r = reinterpret_cast<ReadySource*>(source);
  return r->ready(r->state);
}

// The pollable source around it calls the stream's callback.
gboolean ready_dispatch(GSource*, GSourceFunc, gpointer) {
  // Removing the source here would destroy the child and leave the pollable source around it with
  // nothing to wait for.
  return G_SOURCE_CONTINUE;
}

// Gives back the reference taken in ready_source. It can be the last one, when the source outlives
// the pipe and both streams.
void ready_finalize(GSource* source) {
  unref_state(reinterpret_cast<ReadySource*>(source)->state);
}

// Never called (the dispatch ignores the callback), but GLib wants one to
// give the source the dummy callback of a child source.
gboolean ready_closure(gpointer) {
  return G_SOURCE_CONTINUE;
}

GSourceFuncs ready_funcs = {ready_prepare,  ready_check,   ready_dispatch,
                            ready_finalize, ready_closure, nullptr};

// Builds a child that tests ready against the state, inside a pollable source that carries the
// stream and the cancellable. The state is referenced before the child can be finalized, since
// ready_finalize always drops one. The caller owns the source returned.
GSource* ready_source(GObject* stream, PipeState* state, bool (*ready)(const PipeState*),
                      GCancellable* cancellable) {
  GSource* child = g_source_new(&ready_funcs, sizeof(ReadySource));
  auto* r = reinterpret_cast<ReadySource*>(child);
  r->state = ref_state(state);
  r->ready = ready;
  GSource* source = g_pollable_source_new_full(stream, child, cancellable);
  g_source_unref(child);
  return source;
}

// Closes the stream at once on the loop, through close, where GLib would
// close it in a worker thread.
template <typename Stream, gboolean (*close)(Stream*, GCancellable*, GError**)>
void close_at_once(Stream* stream, int, GCancellable*, GAsyncReadyCallback callback,
                   gpointer user_data) {
  // The task keeps the stream alive until the callback has run. Returned in the same turn of the
  // loop it was created in, it calls back from a later turn, so the caller is not re-entered from
  // its own close_async.
  GTask* task = g_task_new(stream, nullptr, callback, user_data);
  GError* error = nullptr;
  // On failure the error passes to the task, which frees it or hands it to close_finish.
  if (close(stream, nullptr, &error))
    g_task_return_boolean(task, TRUE);
  else
    g_task_return_error(task, error);
  g_object_unref(task);
}

// Fits the three classes because close_at_once gives each of them a GTask as the result.
template <typename Stream> gboolean close_finish(Stream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

} // namespace

extern "C" {

// The input the server reads.
typedef struct {
  GInputStream parent;
  // A counted reference, null from construction until wardex_rpc_pipe_init sets it. The read and
  // finalize functions do not test for null, so this stream is to be created only as part of a
  // pipe.
  PipeState* state;
} WardexRpcPipeInput;
typedef struct {
  GInputStreamClass parent_class;
} WardexRpcPipeInputClass;

static void pipe_input_pollable_init(GPollableInputStreamInterface* iface);
G_DEFINE_TYPE_WITH_CODE(WardexRpcPipeInput, wardex_rpc_pipe_input, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM,
                                              pipe_input_pollable_init))

static PipeState* input_state(gpointer stream) {
  return reinterpret_cast<WardexRpcPipeInput*>(stream)->state;
}

// Returns the bytes copied, 0 at the end of the stream, or -1 with G_IO_ERROR_WOULD_BLOCK while
// nothing is held. With 100 bytes in in, start at 60 and a count of 64, it copies 40 and empties
// the buffer.
static gssize pipe_take(PipeState* s, void* buffer, gsize count, GError** error) {
  const std::size_t n = held(s) < count ? held(s) : count;
  if (n == 0) {
    // Tested only when there is nothing to copy, so bytes fed before the end are delivered ahead
    // of it.
    if (s->ended) return 0;
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "no request waiting");
    return -1;
  }
  std::memcpy(buffer, s->in.data() + s->start, n);
  s->start += n;
  // Reads advance start instead of erasing, which would move the remaining bytes each time. The
  // erase waits until more than 65536 bytes, and more than half of in, were taken: for 200000
  // bytes a start of 70000 leaves them in place, while 100001 drops them and moves 99999. Each
  // erase thus moves fewer bytes than it drops.
  if (s->start == s->in.size()) {
    s->in.clear();
    s->start = 0;
  } else if (s->start > 65536 && s->start * 2 > s->in.size()) {
    s->in.erase(0, s->start);
    s->start = 0;
  }
  // Last, once in and start are consistent again, so the hook may feed more or ask what is
  // pending. It runs for bytes taken, not for the end of the stream.
  if (s->hooks.data != nullptr) s->hooks.read(s->hooks.data);
  return static_cast<gssize>(n);
}

// Even the blocking read does not wait: only the main loop feeds the pipe, and a read that blocked
// it would never see a byte.
static gssize pipe_input_read(GInputStream* stream, void* buffer, gsize count, GCancellable*,
                              GError** error) {
  return pipe_take(input_state(stream), buffer, count, error);
}

// Nothing is released or reported here: the closed hook belongs to the output's close, and the
// state goes with the last reference.
static gboolean pipe_input_close(GInputStream*, GCancellable*, GError**) {
  return TRUE;
}

static void pipe_input_finalize(GObject* object) {
  unref_state(input_state(object));
  G_OBJECT_CLASS(wardex_rpc_pipe_input_parent_class)->finalize(object);
}

static void wardex_rpc_pipe_input_class_init(WardexRpcPipeInputClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = pipe_input_finalize;
  GInputStreamClass* in = G_INPUT_STREAM_CLASS(klass);
  in->read_fn = pipe_input_read;
  in->close_fn = pipe_input_close;
  in->close_async = close_at_once<GInputStream, pipe_input_close>;
  in->close_finish = close_finish<GInputStream>;
}

static void wardex_rpc_pipe_input_init(WardexRpcPipeInput* self) {
  self->state = nullptr;
}

// True makes GLib's default read_async poll on the loop through the functions below, instead of
// calling read_fn in a worker thread.
static gboolean pipe_input_can_poll(GPollableInputStream*) {
  return TRUE;
}

static gboolean pipe_input_is_readable(GPollableInputStream* stream) {
  return input_ready(input_state(stream));
}

static GSource* pipe_input_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  return ready_source(G_OBJECT(stream), input_state(stream), input_ready, cancellable);
}

static gssize pipe_input_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count,
                                          GError** error) {
  return pipe_take(input_state(stream), buffer, count, error);
}

static void pipe_input_pollable_init(GPollableInputStreamInterface* iface) {
  iface->can_poll = pipe_input_can_poll;
  iface->is_readable = pipe_input_is_readable;
  iface->create_source = pipe_input_create_source;
  iface->read_nonblocking = pipe_input_read_nonblocking;
}

// The output the server writes.
typedef struct {
  GOutputStream parent;
  PipeState* state;
} WardexRpcPipeOutput;
typedef struct {
  GOutputStreamClass parent_class;
} WardexRpcPipeOutputClass;

static void pipe_output_pollable_init(GPollableOutputStreamInterface* iface);
G_DEFINE_TYPE_WITH_CODE(WardexRpcPipeOutput, wardex_rpc_pipe_output, G_TYPE_OUTPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_OUTPUT_STREAM,
                                              pipe_output_pollable_init))

static PipeState* output_state(gpointer stream) {
  return reinterpret_cast<WardexRpcPipeOutput*>(stream)->state;
}

// Reports the full count even when detached, the bytes then being dropped, so the server sees
// neither a short write nor an error. The hook gets the writer's own buffer and must copy what it
// wants to keep.
static gssize pipe_give(PipeState* s, const void* buffer, gsize count) {
  if (s->hooks.data != nullptr && count > 0)
    s->hooks.written(s->hooks.data, static_cast<const char*>(buffer), count);
  return static_cast<gssize>(count);
}

static gssize pipe_output_write(GOutputStream* stream, const void* buffer, gsize count,
                                GCancellable*, GError**) {
  return pipe_give(output_state(stream), buffer, count);
}

static gboolean pipe_output_close(GOutputStream* stream, GCancellable*, GError**) {
  PipeState* s = output_state(stream);
  if (!s->closed) {
    // Set before the hook runs, so that a close reached again from within it does not report
    // twice. A close after a detach sets the flag too, with no hook called.
    s->closed = true;
    if (s->hooks.data != nullptr) s->hooks.closed(s->hooks.data);
  }
  return TRUE;
}

static void pipe_output_finalize(GObject* object) {
  unref_state(output_state(object));
  G_OBJECT_CLASS(wardex_rpc_pipe_output_parent_class)->finalize(object);
}

static void wardex_rpc_pipe_output_class_init(WardexRpcPipeOutputClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = pipe_output_finalize;
  GOutputStreamClass* out = G_OUTPUT_STREAM_CLASS(klass);
  out->write_fn = pipe_output_write;
  out->close_fn = pipe_output_close;
  // GLib's default would run pipe_output_close, and with it the closed hook, in a worker thread.
  out->close_async = close_at_once<GOutputStream, pipe_output_close>;
  out->close_finish = close_finish<GOutputStream>;
}

static void wardex_rpc_pipe_output_init(WardexRpcPipeOutput* self) {
  self->state = nullptr;
}

static gboolean pipe_output_can_poll(GPollableOutputStream*) {
  return TRUE;
}

static gboolean pipe_output_is_writable(GPollableOutputStream*) {
  return TRUE;
}

static GSource* pipe_output_create_source(GPollableOutputStream* stream,
                                          GCancellable* cancellable) {
  return ready_source(G_OBJECT(stream), output_state(stream), always_ready, cancellable);
}

static gssize pipe_output_write_nonblocking(GPollableOutputStream* stream, const void* buffer,
                                            gsize count, GError**) {
  return pipe_give(output_state(stream), buffer, count);
}

static void pipe_output_pollable_init(GPollableOutputStreamInterface* iface) {
  iface->can_poll = pipe_output_can_poll;
  iface->is_writable = pipe_output_is_writable;
  iface->create_source = pipe_output_create_source;
  iface->write_nonblocking = pipe_output_write_nonblocking;
}

// The pipe: both streams, closed together on the loop.
typedef struct {
  GIOStream parent;
  // The pipe owns one reference to each stream; the getters below lend them without adding
  // another.
  GInputStream* input;
  GOutputStream* output;
  PipeState* state;
} WardexRpcPipe;
typedef struct {
  GIOStreamClass parent_class;
} WardexRpcPipeClass;

G_DEFINE_TYPE(WardexRpcPipe, wardex_rpc_pipe, G_TYPE_IO_STREAM)

static WardexRpcPipe* as_pipe(gpointer stream) {
  return reinterpret_cast<WardexRpcPipe*>(stream);
}

static GInputStream* pipe_get_input(GIOStream* stream) {
  return as_pipe(stream)->input;
}

static GOutputStream* pipe_get_output(GIOStream* stream) {
  return as_pipe(stream)->output;
}

// Closes both streams (GIOStream's own close).
static gboolean pipe_close(GIOStream* stream, GCancellable* cancellable, GError** error) {
  // This closes the output stream, so closing the pipe ends in pipe_output_close and its closed
  // hook.
  return G_IO_STREAM_CLASS(wardex_rpc_pipe_parent_class)->close_fn(stream, cancellable, error);
}

static void pipe_finalize(GObject* object) {
  WardexRpcPipe* self = as_pipe(object);
  // A stream the server still holds survives this, and keeps the state alive through its own
  // reference.
  g_object_unref(self->input);
  g_object_unref(self->output);
  unref_state(self->state);
  G_OBJECT_CLASS(wardex_rpc_pipe_parent_class)->finalize(object);
}

static void wardex_rpc_pipe_class_init(WardexRpcPipeClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = pipe_finalize;
  GIOStreamClass* io = G_IO_STREAM_CLASS(klass);
  io->get_input_stream = pipe_get_input;
  io->get_output_stream = pipe_get_output;
  // Only the asynchronous close is replaced; the inherited close_fn already serves the blocking
  // one.
  io->close_async = close_at_once<GIOStream, pipe_close>;
  io->close_finish = close_finish<GIOStream>;
}

static void wardex_rpc_pipe_init(WardexRpcPipe* self) {
  // Starts at one reference, the pipe's; the two streams below bring it to 3.
  self->state = new PipeState;
  auto* in =
      static_cast<WardexRpcPipeInput*>(g_object_new(wardex_rpc_pipe_input_get_type(), nullptr));
  in->state = ref_state(self->state);
  self->input = G_INPUT_STREAM(in);
  auto* out =
      static_cast<WardexRpcPipeOutput*>(g_object_new(wardex_rpc_pipe_output_get_type(), nullptr));
  out->state = ref_state(self->state);
  self->output = G_OUTPUT_STREAM(out);
}

} // extern "C"

GIOStream* JsonRpc_pipe_new(const JsonRpcPipeHooks& hooks) {
  auto* pipe = static_cast<WardexRpcPipe*>(g_object_new(wardex_rpc_pipe_get_type(), nullptr));
  // The hooks are copied, but what their data points to must stay valid until the pipe is detached
  // or its last stream is gone.
  pipe->state->hooks = hooks;
  return G_IO_STREAM(pipe);
}

void JsonRpc_pipe_feed(GIOStream* pipe, const char* bytes, std::size_t n) {
  PipeState* s = as_pipe(pipe)->state;
  // Bytes fed after the end are dropped silently. Nothing wakes the loop here, so this has to be
  // called on its thread, where the next prepare finds the bytes.
  if (!s->ended) s->in.append(bytes, n);
}

void JsonRpc_pipe_end(GIOStream* pipe) {
  // Never reset. With 20 bytes still held, a large enough read returns 20 and the next one returns
  // 0.
  as_pipe(pipe)->state->ended = true;
}

std::size_t JsonRpc_pipe_pending(GIOStream* pipe) {
  return held(as_pipe(pipe)->state);
}

void JsonRpc_pipe_discard(GIOStream* pipe) {
  PipeState* s = as_pipe(pipe)->state;
  // Both are reset together to keep start within in. An end already set stays, and the read hook
  // is not told of the bytes dropped.
  s->in.clear();
  s->start = 0;
}

void JsonRpc_pipe_detach(GIOStream* pipe) {
  // To be called before the hooks' data is freed, because the server may still hold the streams.
  // Reads go on serving what is held.
  as_pipe(pipe)->state->hooks = {nullptr, nullptr, nullptr, nullptr};
}

void JsonRpc_make_streams_pollable() {
  // The test lets this be called more than once, as GLib complains about an interface added twice.
  // Call it before the first of these streams is created: GLib does not take a new interface for a
  // class already initialized.
  if (!g_type_is_a(JSONRPC_TYPE_INPUT_STREAM, G_TYPE_POLLABLE_INPUT_STREAM)) {
    const GInterfaceInfo info{init_input, nullptr, nullptr};
    g_type_add_interface_static(JSONRPC_TYPE_INPUT_STREAM, G_TYPE_POLLABLE_INPUT_STREAM, &info);
  }
  if (!g_type_is_a(JSONRPC_TYPE_OUTPUT_STREAM, G_TYPE_POLLABLE_OUTPUT_STREAM)) {
    const GInterfaceInfo info{init_output, nullptr, nullptr};
    g_type_add_interface_static(JSONRPC_TYPE_OUTPUT_STREAM, G_TYPE_POLLABLE_OUTPUT_STREAM, &info);
  }
}
