// The JSON-RPC server reads and writes a connection through its own stream
// wrappers (a data input stream with its buffer, a data output stream),
// which GLib, as for any stream that cannot be polled, serves from worker
// threads: two hand-overs to a thread and back per request. Once this ran,
// the wrappers can be polled, answered from the wrapped socket streams (the
// input from its buffer first), so that each read and each write of the
// server runs on the main loop.
//
//   JsonRpc_make_streams_pollable();   // before the first connection
#pragma once

// Idempotent; call on the main thread.
void JsonRpc_make_streams_pollable();
