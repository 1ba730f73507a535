// The JSON-RPC server's side of a connection, kept on the main loop.
//
// The server reads and writes a connection through its own stream wrappers
// (a data input stream with its buffer, a data output stream), which GLib,
// as for any stream that cannot be polled, serves from worker threads: two
// hand-overs to a thread and back per request. Once JsonRpc_make_streams_
// pollable ran, the wrappers can be polled, answered from the streams they
// wrap (the input from its buffer first), so that each read and each write
// of the server runs on the main loop.
//
// The streams the server is given are an in-memory pipe: the gateway's
// filter feeds it the checked requests, and the server's replies reach the
// filter through a hook as they are written, without a socket, a system
// call or a wake-up of the loop in between. The pipe's input is ready (its
// source dispatches) while it holds bytes or has ended; its output always
// takes what is written, so the filter bounds what a connection holds by
// what it feeds.
//
//   JsonRpc_make_streams_pollable();   // before the first connection
//   JsonRpcPipeHooks hooks{on_written, on_read, on_closed, connection};
//   GIOStream* pipe = JsonRpc_pipe_new(hooks);
//   jsonrpc_server_accept_io_stream(server, pipe);
//   JsonRpc_pipe_feed(pipe, bytes, n);  // the server reads them on the loop
//   JsonRpc_pipe_end(pipe);             // then end of stream
//   JsonRpc_pipe_detach(pipe);          // no hook is called any more
//   g_object_unref(pipe);
#pragma once

#include <cstddef>

typedef struct _GIOStream GIOStream;

// Idempotent; call on the main thread.
void JsonRpc_make_streams_pollable();

// Called on the main loop, from within the server's own calls.
struct JsonRpcPipeHooks {
  void (*written)(void* data, const char* bytes, std::size_t n); // the server wrote them
  void (*read)(void* data);   // the server took bytes that were fed
  void (*closed)(void* data); // the server closed its side (once)
  void* data;
};

// A new pipe (one reference) whose hooks get the server's side.
GIOStream* JsonRpc_pipe_new(const JsonRpcPipeHooks& hooks);
// Bytes for the server to read after those fed before; dropped once ended.
void JsonRpc_pipe_feed(GIOStream* pipe, const char* bytes, std::size_t n);
// The server reads end of stream after what was fed.
void JsonRpc_pipe_end(GIOStream* pipe);
// Bytes fed that the server has not taken yet.
std::size_t JsonRpc_pipe_pending(GIOStream* pipe);
// Drops the bytes fed that the server has not taken yet.
void JsonRpc_pipe_discard(GIOStream* pipe);
// No hook is called any more; what the server writes from now on is dropped.
void JsonRpc_pipe_detach(GIOStream* pipe);
