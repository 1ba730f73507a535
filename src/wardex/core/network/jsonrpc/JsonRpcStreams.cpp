// The JSON-RPC server's stream wrappers as pollable streams over the
// pollable socket streams they wrap.
#include "wardex/core/network/jsonrpc/JsonRpcStreams.h"

#include <gio/gio.h>
#include <jsonrpc-glib.h>

namespace {

// ---- The input: what the buffer holds, then the socket ------------------------------

GPollableInputStream* wrapped_input(GPollableInputStream* stream) {
  GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
  return G_IS_POLLABLE_INPUT_STREAM(base) ? G_POLLABLE_INPUT_STREAM(base) : nullptr;
}

gsize buffered(GPollableInputStream* stream) {
  return g_buffered_input_stream_get_available(G_BUFFERED_INPUT_STREAM(stream));
}

gboolean input_can_poll(GPollableInputStream* stream) {
  GPollableInputStream* base = wrapped_input(stream);
  return base != nullptr && g_pollable_input_stream_can_poll(base);
}

gboolean input_is_readable(GPollableInputStream* stream) {
  return buffered(stream) > 0 || g_pollable_input_stream_is_readable(wrapped_input(stream));
}

GSource* input_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  GSource* ready = buffered(stream) > 0
                       ? g_timeout_source_new(0)
                       : g_pollable_input_stream_create_source(wrapped_input(stream), nullptr);
  GSource* source = g_pollable_source_new_full(stream, ready, cancellable);
  g_source_unref(ready);
  return source;
}

gssize input_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count,
                              GError** error) {
  const gsize held = buffered(stream);
  if (held > 0) {
    // The buffered stream's own read, asked for no more than it holds,
    // copies from the buffer and never touches the socket.
    GInputStreamClass* own = G_INPUT_STREAM_GET_CLASS(stream);
    return own->read_fn(G_INPUT_STREAM(stream), buffer, count < held ? count : held, nullptr,
                        error);
  }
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

} // namespace

void JsonRpc_make_streams_pollable() {
  if (!g_type_is_a(JSONRPC_TYPE_INPUT_STREAM, G_TYPE_POLLABLE_INPUT_STREAM)) {
    const GInterfaceInfo info{init_input, nullptr, nullptr};
    g_type_add_interface_static(JSONRPC_TYPE_INPUT_STREAM, G_TYPE_POLLABLE_INPUT_STREAM, &info);
  }
  if (!g_type_is_a(JSONRPC_TYPE_OUTPUT_STREAM, G_TYPE_POLLABLE_OUTPUT_STREAM)) {
    const GInterfaceInfo info{init_output, nullptr, nullptr};
    g_type_add_interface_static(JSONRPC_TYPE_OUTPUT_STREAM, G_TYPE_POLLABLE_OUTPUT_STREAM, &info);
  }
}
