// The JSON-RPC 2.0 gateway of the monitor server: clients without an ORB
// step and reset the monitors over TCP. GIO's socket service accepts the
// connections; the framing filter (JsonRpcFraming.h) stands between each
// connection and jsonrpc-glib's server, which dispatches the requests on
// the main loop:
//
//   heartbeat  (call) params {"index": <int or property name>, "state": <text>,
//              "instance"?: <text>, "token"?: <text>}: steps the monitor as
//              the CORBA heartbeat does and answers the verdict word
//              "unknown", "true", "false" or "error"
//   reset      (notification) params {"index", "hard"?: <bool>, "instance"?,
//              "token"?}: resets the monitor, hard when "hard" is true
//
// Refusals are JSON-RPC errors under the request's id: -32700 not JSON,
// -32600 not a request, -32601 an unknown method, -32602 bad params (also
// an index naming no property, a state that does not compile, another
// instance), -32000 "There's no monitor built!", -32001 "Unauthorized" when
// a token is set and the request's "token" differs. Refused notifications
// get a line on the error stream only. A header announcing more than 1 MiB
// is answered -32700 and its connection closed before the body is read; a
// 65th connection is closed at once. A client with more than 1 MiB waiting
// in its connection's queues is not read until they drain.
//
//   JsonRpcGateway_options o{"127.0.0.1", 0, "Service", ""};
//   int port;
//   JsonRpcGateway_ptr g = start_jsonrpc_gateway(env, o, &port);  // null: not listening
//   ... the main loop runs ...
//   stop_jsonrpc_gateway(g);
#pragma once

#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

#define JSONRPC_MAX_CONNECTIONS 64

struct JsonRpcGateway_options {
  std::string address; // numeric IPv4 or IPv6 address to listen on
  int port;            // 0: any free port
  std::string instance;
  std::string token; // "": no check
};

class JsonRpcGateway;
typedef JsonRpcGateway* JsonRpcGateway_ptr;

// Listens and serves from the thread-default main context. *port gets the
// port listened on. Null after "Error: cannot listen for JSON-RPC on
// <address>:<port>: <reason>" on the error stream.
JsonRpcGateway_ptr start_jsonrpc_gateway(TesselEnv_ptr env, const JsonRpcGateway_options& options,
                                         int* port);
// Stops listening, closes every connection and frees the gateway.
void stop_jsonrpc_gateway(JsonRpcGateway_ptr self);
// Connections open now.
int JsonRpcGateway_connection_count(JsonRpcGateway_ptr self);
// Whether two texts are equal, in a time that does not depend on where
// they differ.
bool JsonRpc_token_equal(const std::string& a, const std::string& b);
