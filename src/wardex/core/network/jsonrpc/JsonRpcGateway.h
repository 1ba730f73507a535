// The JSON-RPC 2.0 gateway of the monitor server: clients without an ORB
// step and reset the monitors over TCP. Its listening sockets
// (JsonRpcListen.h) accept the connections; the framing filter
// (JsonRpcFraming.h) stands between each connection and jsonrpc-glib's
// server, which dispatches the requests on the main loop:
//
//   heartbeat  (call) params {"index": <int or property name>, "state": <text>,
//              "instance"?: <text>, "token"?: <text>}: steps the monitor as
//              the CORBA heartbeat does and answers the verdict word
//              "unknown", "true", "false" or "error"
//   reset      (notification) params {"index", "hard"?: <bool>, "instance"?,
//              "token"?}: resets the monitor, hard when "hard" is true
//
// Ids are integers or texts, echoed as sent; a batch (an array of
// requests) is answered with one array of the replies of its calls, in
// order, none for its notifications, and nothing when it holds no call.
// Refusals are JSON-RPC errors under the request's id: -32700 not JSON,
// -32600 not a request (also an empty batch), -32601 an unknown method,
// -32602 bad params (also an index naming no property, a state that does
// not compile or is longer or nested deeper than ObservationBounds.h
// allows, another instance), -32000 "There's no monitor built!", -32001
// "Unauthorized" when a token is set and the request's "token" differs.
// Refused notifications get a line on the error stream only; at a verbose
// level above 0 each call gets two more. A header announcing more than 1
// MiB, or a header line that is none (JSON without a header is known at
// its first byte), is answered -32700 and its connection closed before a
// body is read.
//
// Connections: at most 64, and per address the per-peer cap. At either
// cap a connection gives way to the new one, in this order: one whose
// client has gone, one that has not sent the token, one whose client has
// left its replies untaken for a second (its socket full), then the idle
// one (at the cap of all, of the address with the most connections) served
// least (up to 8 requests), and among those the one served longest ago. A
// connection does not give way while a call of it is with the server, a
// reply of it waits or a whole request waits in its socket, nor within a
// second of its accept before its first request is served, nor within a
// second of its first reply unless as many of its address's connections
// wait as the per-peer cap; one served
// more than once within the last 5 seconds gives way only when every
// connection it competes with is served so, the one served longest ago
// first. A new connection with no room waits, accepted and unread, until
// one does (those of the addresses with the fewest connections first, and
// of each address those whose request had come first; at most
// JSONRPC_MAX_WAITING, the address with the most waiting answered busy past
// that, once those whose clients have gone are closed; closed after the
// idle timeout). A connection whose requests were not served (a result, an
// accepted notification) within the idle timeout, while none of them is
// with the server, is closed: a refused request renews nothing. With a
// token, a connection counts against its address's cap from its first
// request with the token (which waits for room likewise), and one that
// sends none within JSONRPC_AUTH_DEADLINE seconds (or the idle timeout,
// when shorter) is closed. Each connection has at most a few calls with
// the server, a batch's too; a connection that is closed (its client gone,
// also while it is not read) drops the requests it read and did not pass
// on. A client is not read while its replies wait for its socket, or more
// than 1 MiB waits in its connection's queues. At a stop, the calls the
// server has are answered and the requests not passed on are dropped.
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
// The defaults of the per-peer cap and of the idle timeout (seconds): one
// address holds at most a quarter of the connections, and a connection
// that neither completes a message nor waits for a reply goes after a
// minute.
#define JSONRPC_MAX_PER_PEER 16
#define JSONRPC_IDLE_TIMEOUT 60
// The calls of one connection with the server not yet answered: the
// server reads no further ahead of a client, and a client that leaves
// leaves no more than these to step.
#define JSONRPC_READ_AHEAD 4
// Seconds a connection may take to send its first request with the token,
// when one is set.
#define JSONRPC_AUTH_DEADLINE 10
// Connections waiting to be accepted: room for clients that connect and
// leave in quick succession.
#define JSONRPC_LISTEN_BACKLOG 1024
// Connections accepted and waiting, unread, for one to give way (fewer when
// the process may open few files: what it may open less 320). When that
// many wait, a newcomer takes the place of the newest waiting connection of
// the address with the most waiting, which is answered JSONRPC_BUSY and
// closed; a newcomer of that address is itself answered so.
#define JSONRPC_MAX_WAITING 1024

struct JsonRpcGateway_options {
  std::string address; // numeric IPv4 or IPv6 address to listen on
  int port;            // 0: any free port
  std::string instance;
  std::string token;                       // "": no check
  int max_per_peer = JSONRPC_MAX_PER_PEER; // connections from one address
  int idle_timeout = JSONRPC_IDLE_TIMEOUT; // seconds; 0: none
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
// Whether the address stands for every interface ("0.0.0.0" or "::"): the
// gateway then listens on every interface of both families, IPv4 and IPv6
// (where the system has it), as the ORB does.
bool JsonRpcGateway_is_every_interface(const std::string& address);
