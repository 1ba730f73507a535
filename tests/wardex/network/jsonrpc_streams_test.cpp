// The in-memory pipe between the gateway's filter and the JSON-RPC server:
// what is fed is read in order, then end of stream; the server's input is
// ready on the loop exactly while it has something to read; what the server
// writes and its close reach the hooks until they are detached.
#include "wardex/core/network/jsonrpc/JsonRpcStreams.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct Seen {
  std::string written;
  int reads = 0;
  int closes = 0;
};

JsonRpcPipeHooks hooks_of(Seen* seen) {
  return {[](void* d, const char* bytes, std::size_t n) {
            static_cast<Seen*>(d)->written.append(bytes, n);
          },
          [](void* d) { ++static_cast<Seen*>(d)->reads; },
          [](void* d) { ++static_cast<Seen*>(d)->closes; }, seen};
}

// A read that does not block: the bytes, "<blocked>" or "<end>".
std::string read_now(GIOStream* pipe, gsize count = 64) {
  char buf[64];
  GError* error = nullptr;
  const gssize n = g_pollable_input_stream_read_nonblocking(
      G_POLLABLE_INPUT_STREAM(g_io_stream_get_input_stream(pipe)), buf, count, nullptr, &error);
  if (n < 0) {
    const bool blocked = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
    g_error_free(error);
    return blocked ? "<blocked>" : "<error>";
  }
  return n == 0 ? "<end>" : std::string(buf, static_cast<std::size_t>(n));
}

// Whether the input's source dispatches within a few iterations of a fresh
// loop context.
bool ready_on_the_loop(GIOStream* pipe) {
  GMainContext* context = g_main_context_new();
  GSource* source = g_pollable_input_stream_create_source(
      G_POLLABLE_INPUT_STREAM(g_io_stream_get_input_stream(pipe)), nullptr);
  bool fired = false;
  g_source_set_callback(source, G_SOURCE_FUNC(+[](GObject*, gpointer data) {
                          *static_cast<bool*>(data) = true;
                          return G_SOURCE_REMOVE;
                        }),
                        &fired, nullptr);
  g_source_attach(source, context);
  for (int i = 0; i < 3 && !fired; ++i)
    g_main_context_iteration(context, false);
  g_source_destroy(source);
  g_source_unref(source);
  g_main_context_unref(context);
  return fired;
}

} // namespace

TEST(JsonRpcPipe, FedBytesAreReadInOrderThenEndOfStream) {
  Seen seen;
  GIOStream* pipe = JsonRpc_pipe_new(hooks_of(&seen));
  EXPECT_EQ(read_now(pipe), "<blocked>");
  EXPECT_FALSE(ready_on_the_loop(pipe));
  JsonRpc_pipe_feed(pipe, "abc", 3);
  JsonRpc_pipe_feed(pipe, "defg", 4);
  EXPECT_EQ(JsonRpc_pipe_pending(pipe), 7u);
  EXPECT_TRUE(ready_on_the_loop(pipe));
  EXPECT_EQ(read_now(pipe, 5), "abcde");
  EXPECT_EQ(JsonRpc_pipe_pending(pipe), 2u);
  EXPECT_EQ(seen.reads, 1);
  JsonRpc_pipe_end(pipe);
  JsonRpc_pipe_feed(pipe, "dropped", 7); // nothing follows the end
  EXPECT_EQ(read_now(pipe), "fg");
  EXPECT_EQ(JsonRpc_pipe_pending(pipe), 0u);
  EXPECT_TRUE(ready_on_the_loop(pipe)); // the end is there to read
  EXPECT_EQ(read_now(pipe), "<end>");
  g_object_unref(pipe);
}

TEST(JsonRpcPipe, WritesAndTheCloseReachTheHooksUntilDetached) {
  Seen seen;
  GIOStream* pipe = JsonRpc_pipe_new(hooks_of(&seen));
  GOutputStream* out = g_io_stream_get_output_stream(pipe);
  EXPECT_TRUE(g_pollable_output_stream_is_writable(G_POLLABLE_OUTPUT_STREAM(out)));
  EXPECT_EQ(g_pollable_output_stream_write_nonblocking(G_POLLABLE_OUTPUT_STREAM(out), "reply", 5,
                                                       nullptr, nullptr),
            5);
  EXPECT_EQ(g_output_stream_write(out, "!", 1, nullptr, nullptr), 1);
  EXPECT_EQ(seen.written, "reply!");
  // Closed on the loop without a worker thread: the close is seen at once.
  g_io_stream_close_async(pipe, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
  EXPECT_EQ(seen.closes, 1);
  while (g_main_context_iteration(nullptr, false)) {
  }
  EXPECT_TRUE(g_io_stream_is_closed(pipe));
  EXPECT_TRUE(g_io_stream_close(pipe, nullptr, nullptr));
  EXPECT_EQ(seen.closes, 1);
  g_object_unref(pipe);

  Seen none;
  pipe = JsonRpc_pipe_new(hooks_of(&none));
  JsonRpc_pipe_detach(pipe);
  JsonRpc_pipe_feed(pipe, "x", 1);
  EXPECT_EQ(read_now(pipe), "x");
  EXPECT_EQ(g_output_stream_write(g_io_stream_get_output_stream(pipe), "lost", 4, nullptr, nullptr),
            4);
  EXPECT_TRUE(g_io_stream_close(pipe, nullptr, nullptr));
  EXPECT_EQ(none.written, "");
  EXPECT_EQ(none.reads + none.closes, 0);
  g_object_unref(pipe);
}
