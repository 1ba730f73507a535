// The JSON-RPC 2.0 gateway: the socket service, one filter per connection
// between the client's socket and jsonrpc-glib (over an in-memory pipe), and
// the handlers of the calls and notifications, which step the monitors
// through MonitorStep.h. Everything runs on the main loop; a request is
// handled completely before the next.
#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex/core/network/MonitorStep.h"
#include "wardex/core/network/jsonrpc/JsonRpcFraming.h"
#include "wardex/core/network/jsonrpc/JsonRpcStreams.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <jsonrpc-glib.h>

#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

class JsonRpcGateway;

namespace {

// One client connection. The filter reads the client's bytes, cuts them
// into messages and feeds the well-formed ones to jsonrpc-glib through an
// in-memory pipe (JsonRpcStreams.h); the server's replies come back through
// the pipe's hook and go out whole, so that the filter's own error replies
// never split one.
struct Connection {
  JsonRpcGateway* gateway = nullptr;
  GSocketConnection* tcp = nullptr; // owned reference
  int tcp_fd = -1;
  GIOStream* pipe = nullptr;     // owned reference; jsonrpc-glib's client holds another
  guint tcp_in = 0, tcp_out = 0; // sources
  guint later = 0;               // the idle that finishes what a pipe hook began
  JsonRpcFrameReader from_client{JSONRPC_MAX_MESSAGE};
  JsonRpcFrameReader from_server{SIZE_MAX};
  std::string to_client;     // bytes not yet sent
  bool closing = false;      // send what is queued for the client, then close
  bool client_ended = false; // the client sent its last byte: the server gets end of stream
  bool client_lost = false;  // a send to the client failed: close
  bool paused = false;       // not read while too much waits to be sent
  std::string peer;          // the client's address
  gint64 last_message = 0;   // when the client last completed a message (or connected)
  int awaiting = 0;          // calls with the server not yet answered
};

// The bytes a connection may have waiting in its queues before the filter
// stops reading its client: a client that sends without reading the
// replies cannot make the server hold more.
constexpr std::size_t kMaxQueued = JSONRPC_MAX_MESSAGE;

} // namespace

class JsonRpcGateway {
public:
  TesselEnv_ptr env;
  JsonRpcGateway_options options;
  GSocketService* service = nullptr;
  JsonrpcServer* server = nullptr;
  gulong incoming_id = 0, call_id = 0, notification_id = 0, accepted_id = 0;
  guint heartbeat_handler = 0;
  bool stopping = false; // no connection is read any more
  guint sweep = 0;       // the idle timeout's periodic check
  std::unordered_map<Connection*, std::unique_ptr<Connection>> connections;
  std::unordered_map<std::string, int> per_peer; // open connections by address
};

namespace {

void print_error(TesselEnv_ptr env, const char* fmt, const char* a, const char* b = "") {
  StreamMgr_print_error(TesselEnv_streams(env), fmt, a, b);
}

// ---- The connection filter ------------------------------------------------------------

void close_connection(Connection* c) {
  for (guint* id : {&c->tcp_in, &c->tcp_out, &c->later})
    if (*id != 0) g_source_remove(*id);
  // The server reads what was fed, then end of stream, and closes its
  // client; its replies go nowhere.
  JsonRpc_pipe_detach(c->pipe);
  JsonRpc_pipe_end(c->pipe);
  g_object_unref(c->pipe);
  g_io_stream_close(G_IO_STREAM(c->tcp), nullptr, nullptr);
  g_object_unref(c->tcp);
  auto peer = c->gateway->per_peer.find(c->peer);
  if (peer != c->gateway->per_peer.end() && --peer->second <= 0) c->gateway->per_peer.erase(peer);
  c->gateway->connections.erase(c); // frees c
}

gboolean on_tcp_in(gint fd, GIOCondition cond, gpointer data);
gboolean on_tcp_out(gint fd, GIOCondition cond, gpointer data);

// Watches the client's socket from the main loop. The watch may recurse
// (none of its callbacks runs the loop), so that the loop does not take its
// descriptor out of the poll set and put it back around each dispatch,
// which costs two wake-ups of the loop per request.
guint watch(int fd, GIOCondition condition, GUnixFDSourceFunc callback, Connection* c) {
  GSource* source = g_unix_fd_source_new(fd, condition);
  g_source_set_callback(
      source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(callback)), c, nullptr);
  g_source_set_can_recurse(source, TRUE);
  const guint id = g_source_attach(source, nullptr);
  g_source_unref(source);
  return id;
}

bool backlogged(const Connection* c) {
  return c->to_client.size() + JsonRpc_pipe_pending(c->pipe) > kMaxQueued;
}

// Reads the client again once its queues have drained.
void resume(Connection* c) {
  if (!c->paused || backlogged(c) || c->closing || c->client_ended || c->gateway->stopping) return;
  c->paused = false;
  c->tcp_in = watch(c->tcp_fd, G_IO_IN, on_tcp_in, c);
}

// Sends what the queue holds without blocking; the rest waits for a
// writable socket (watched by *source). False when the peer is gone.
bool flush(int fd, std::string& queue, guint* source, GUnixFDSourceFunc on_writable,
           Connection* c) {
  std::size_t sent = 0;
  while (sent < queue.size()) {
    const ssize_t n = send(fd, queue.data() + sent, queue.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return false;
    }
  }
  queue.erase(0, sent);
  if (!queue.empty() && *source == 0) *source = watch(fd, G_IO_OUT, on_writable, c);
  return true;
}

// Sends to the client; a connection that is closing goes once its queue is
// empty. False when the connection was closed (c is gone).
bool flush_client(Connection* c) {
  if (!flush(c->tcp_fd, c->to_client, &c->tcp_out, on_tcp_out, c) ||
      (c->closing && c->to_client.empty())) {
    close_connection(c);
    return false;
  }
  resume(c);
  return true;
}

// Stops reading the client: what is queued for it still goes out, the
// server's later replies are dropped.
void begin_closing(Connection* c) {
  c->closing = true;
  if (c->tcp_in != 0) {
    g_source_remove(c->tcp_in);
    c->tcp_in = 0;
  }
  JsonRpc_pipe_detach(c->pipe);
}

gboolean on_tcp_out(gint, GIOCondition, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  c->tcp_out = 0; // this source ends here; flush adds another when needed
  flush_client(c);
  return G_SOURCE_REMOVE;
}

// Reads what the socket holds, at most about limit bytes, into the reader:
// false at end of stream or on an error.
bool drain(int fd, JsonRpcFrameReader& reader, std::size_t limit) {
  char buf[65536];
  for (std::size_t got = 0;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      reader.feed(buf, static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
      if (static_cast<std::size_t>(n) < sizeof buf || got >= limit) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

gboolean on_tcp_in(gint, GIOCondition, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  const bool open = drain(c->tcp_fd, c->from_client, kMaxQueued);
  std::string body;
  bool refused_stream = false;
  for (;;) {
    const JsonRpcFrameReader::Event e = c->from_client.next(&body);
    if (e == JsonRpcFrameReader::NEED_MORE) break;
    if (e != JsonRpcFrameReader::FRAME) {
      c->to_client += JsonRpc_frame(JsonRpc_error_body(
          "null", JSONRPC_PARSE_ERROR,
          e == JsonRpcFrameReader::TOO_LARGE ? "Message too large" : "Invalid header"));
      refused_stream = true;
      break;
    }
    c->last_message = g_get_monotonic_time();
    const JsonRpcCheck check = JsonRpc_check_message(body, c->gateway->options.token);
    if (check.kind == JsonRpcCheck::FORWARD) {
      // In the GVariant form, which the server reads without a JSON parse.
      const std::string framed = "Content-Length: " + std::to_string(check.variant.size()) +
                                 "\r\nContent-Type: application/gvariant\r\n\r\n" + check.variant;
      JsonRpc_pipe_feed(c->pipe, framed.data(), framed.size());
      if (check.call) ++c->awaiting;
    } else if (check.kind == JsonRpcCheck::REPLY)
      c->to_client += JsonRpc_frame(check.reply);
    else
      print_error(c->gateway->env, "[handle_notification] refused JSON-RPC notification: %s\n",
                  check.reason);
  }
  if (refused_stream) {
    // The client's stream is lost: what was answered goes out, requests
    // still with the server are dropped.
    begin_closing(c);
    c->tcp_in = 0;
    flush_client(c);
    return G_SOURCE_REMOVE;
  }
  if (!open) {
    // The client has ended: the requests it sent are still answered.
    g_source_remove(c->tcp_in);
    c->tcp_in = 0;
    c->client_ended = true;
    JsonRpc_pipe_end(c->pipe);
    flush_client(c);
    return G_SOURCE_REMOVE;
  }
  if (!flush_client(c)) return G_SOURCE_REMOVE;
  if (backlogged(c)) {
    c->paused = true;
    c->tcp_in = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// ---- The server's side of the pipe -----------------------------------------------------
// The hooks run within jsonrpc-glib's own calls: a connection to close is
// closed from the idle `later`, once the server's call has returned.

gboolean on_later(gpointer data) {
  auto* c = static_cast<Connection*>(data);
  c->later = 0;
  if (c->client_lost)
    close_connection(c);
  else
    flush_client(c);
  return G_SOURCE_REMOVE;
}

void finish_later(Connection* c) {
  if (c->later == 0) c->later = g_idle_add_full(G_PRIORITY_DEFAULT, on_later, c, nullptr);
}

// The server wrote: whole replies go to the client at once.
void on_server_wrote(void* data, const char* bytes, std::size_t n) {
  auto* c = static_cast<Connection*>(data);
  c->from_server.feed(bytes, n);
  std::string body;
  bool replied = false;
  while (c->from_server.next(&body) == JsonRpcFrameReader::FRAME) {
    // The server answers in the GVariant form; a JSON object (which no
    // GVariant dictionary of its keys starts like) goes out as it is.
    c->to_client +=
        JsonRpc_frame(!body.empty() && body[0] == '{' ? body : JsonRpc_variant_to_json(body));
    if (c->awaiting > 0) --c->awaiting;
    replied = true;
  }
  if (!replied) return;
  c->last_message = g_get_monotonic_time();
  if (c->tcp_out != 0 || c->client_lost) return; // the socket is full: its source sends
  if (!flush(c->tcp_fd, c->to_client, &c->tcp_out, on_tcp_out, c)) {
    c->client_lost = true;
    finish_later(c);
    return;
  }
  resume(c);
}

// The server took requests: the client is read again once its queues drained.
void on_server_read(void* data) {
  resume(static_cast<Connection*>(data));
}

// The server closed its side (it read end of stream, or failed): what is
// queued still goes to the client, then the connection closes.
void on_server_closed(void* data) {
  auto* c = static_cast<Connection*>(data);
  begin_closing(c);
  finish_later(c);
}

// The numeric address of the connection's peer ("" when unknown).
std::string peer_of(GSocketConnection* tcp) {
  std::string text;
  GSocketAddress* remote = g_socket_connection_get_remote_address(tcp, nullptr);
  if (remote != nullptr && G_IS_INET_SOCKET_ADDRESS(remote)) {
    gchar* a =
        g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(remote)));
    text = a;
    g_free(a);
  }
  if (remote != nullptr) g_object_unref(remote);
  return text;
}

// Ends the connections idle for longer than the timeout: no message
// completed, no reply awaited from the server.
gboolean on_sweep(gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  const gint64 limit = g_get_monotonic_time() - gint64{g->options.idle_timeout} * G_USEC_PER_SEC;
  std::vector<Connection*> idle;
  for (auto& entry : g->connections) {
    Connection* c = entry.first;
    if (c->awaiting == 0 && !c->closing && c->last_message < limit) idle.push_back(c);
  }
  for (Connection* c : idle)
    close_connection(c);
  return G_SOURCE_CONTINUE;
}

// A connection its client has closed counts until the loop reads its end,
// which on a busy machine can come after the same client's next connection:
// before a peer at its limit is refused, its connections whose client is
// gone with no call unanswered and no reply unsent are closed.
void close_ended_connections_of(JsonRpcGateway* g, const std::string& peer) {
  std::vector<Connection*> ended;
  for (auto& entry : g->connections) {
    Connection* c = entry.first;
    if (c->peer != peer || c->closing || c->awaiting != 0 || !c->to_client.empty()) continue;
    char byte;
    const ssize_t n = recv(c->tcp_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
      ended.push_back(c);
  }
  for (Connection* c : ended)
    close_connection(c);
}

gboolean on_incoming(GSocketService*, GSocketConnection* tcp, GObject*, gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  std::string peer = peer_of(tcp);
  auto known = g->per_peer.find(peer);
  if (known != g->per_peer.end() && known->second >= g->options.max_per_peer) {
    close_ended_connections_of(g, peer);
    known = g->per_peer.find(peer);
  }
  if (g->connections.size() >= JSONRPC_MAX_CONNECTIONS ||
      (known != g->per_peer.end() && known->second >= g->options.max_per_peer)) {
    g_io_stream_close(G_IO_STREAM(tcp), nullptr, nullptr);
    return false;
  }
  auto owned = std::make_unique<Connection>();
  Connection* c = owned.get();
  c->gateway = g;
  c->tcp = G_SOCKET_CONNECTION(g_object_ref(tcp));
  GSocket* socket = g_socket_connection_get_socket(tcp);
  g_socket_set_blocking(socket, false);
  c->tcp_fd = g_socket_get_fd(socket);
  c->pipe = JsonRpc_pipe_new({on_server_wrote, on_server_read, on_server_closed, c});
  jsonrpc_server_accept_io_stream(g->server, c->pipe);
  c->peer = std::move(peer);
  c->last_message = g_get_monotonic_time();
  ++g->per_peer[c->peer];
  c->tcp_in = watch(c->tcp_fd, G_IO_IN, on_tcp_in, c);
  g->connections.emplace(c, std::move(owned));
  return false;
}

// ---- The handlers ---------------------------------------------------------------------

struct Refusal {
  int code;
  const char* message;
};

constexpr Refusal kUnauthorized{JSONRPC_UNAUTHORIZED, "Unauthorized"};

// A text member of the params, or null when absent; *bad when present and
// not a text.
const char* text_member(GVariant* params, const char* key, bool* bad) {
  const char* text = nullptr;
  GVariant* v = g_variant_lookup_value(params, key, nullptr);
  if (v == nullptr) return nullptr;
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING))
    text = g_variant_get_string(v, nullptr); // params keeps the text alive
  else
    *bad = true;
  g_variant_unref(v);
  return text;
}

bool is_object(GVariant* params) {
  return params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE_VARDICT);
}

// Whether the params carry the gateway's token (always, without one).
bool authorized(JsonRpcGateway* g, GVariant* params) {
  if (g->options.token.empty()) return true;
  if (!is_object(params)) return false;
  bool bad = false;
  const char* token = text_member(params, "token", &bad);
  return token != nullptr && JsonRpc_token_equal(token, g->options.token);
}

// The property index the params name, or a refusal.
bool read_index(JsonRpcGateway* g, GVariant* params, int* index, Refusal* refusal) {
  bool bad = false;
  const char* instance = text_member(params, "instance", &bad);
  if (bad || (instance != nullptr && g->options.instance != instance)) {
    *refusal = {JSONRPC_INVALID_PARAMS, "Invalid params: unknown \"instance\""};
    return false;
  }
  GVariant* v = g_variant_lookup_value(params, "index", nullptr);
  *refusal = {JSONRPC_INVALID_PARAMS, "Invalid params: \"index\" must be an integer or a name"};
  if (v == nullptr) return false;
  bool ok = true;
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT64)) {
    const gint64 i = g_variant_get_int64(v);
    *index = i < 0 || i > INT_MAX ? -1 : static_cast<int>(i);
  } else if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) {
    *index = MonitorStep_index_of_name(g->env, g_variant_get_string(v, nullptr));
    if (*index < 0) {
      *refusal = {JSONRPC_INVALID_PARAMS, "Invalid params: \"index\" names no property"};
      ok = false;
    }
  } else {
    ok = false;
  }
  g_variant_unref(v);
  return ok;
}

void on_replied(GObject* client, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  if (!jsonrpc_client_reply_finish(JSONRPC_CLIENT(client), result, &error)) {
    print_error(static_cast<TesselEnv_ptr>(data), "Error: a JSON-RPC reply was not sent: %s\n",
                error->message);
    g_error_free(error);
  }
}

void refuse(JsonRpcGateway* g, JsonrpcClient* client, GVariant* id, const Refusal& r) {
  jsonrpc_client_reply_error_async(client, id, r.code, r.message, nullptr, on_replied, g->env);
}

// Every call passes here first: the token, then the method.
gboolean handle_call(JsonrpcServer*, JsonrpcClient* client, const gchar* method, GVariant* id,
                     GVariant* params, gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  try {
    print_error(g->env, "[handle_call] received JSON-RPC call: %s\n", method);
    if (!authorized(g, params)) {
      refuse(g, client, id, kUnauthorized);
      return true;
    }
    if (g_strcmp0(method, "heartbeat") == 0) return false;
    refuse(g, client, id, {JSONRPC_METHOD_NOT_FOUND, "Method not found"});
  } catch (...) {
    // Nothing unwinds through the server's frames.
  }
  return true;
}

void answer_heartbeat(JsonRpcGateway* g, JsonrpcClient* client, GVariant* id, GVariant* params) {
  if (!is_object(params)) {
    refuse(g, client, id, {JSONRPC_INVALID_PARAMS, "Invalid params: an object is expected"});
    return;
  }
  int index = -1;
  Refusal refusal{};
  if (!read_index(g, params, &index, &refusal)) {
    refuse(g, client, id, refusal);
    return;
  }
  bool bad = false;
  const char* state = text_member(params, "state", &bad);
  if (state == nullptr) {
    refuse(g, client, id, {JSONRPC_INVALID_PARAMS, "Invalid params: \"state\" must be a text"});
    return;
  }
  const MonitorStep_result r = MonitorStep_heartbeat(g->env, index, state);
  switch (r.status) {
  case MONITOR_STEP_NO_PROPERTY:
    refuse(g, client, id, {JSONRPC_INVALID_PARAMS, "There's no property at this index!"});
    return;
  case MONITOR_STEP_NO_MONITOR:
    refuse(g, client, id, {JSONRPC_NO_MONITOR, "There's no monitor built!"});
    return;
  case MONITOR_STEP_BAD_STATE:
    refuse(g, client, id, {JSONRPC_INVALID_PARAMS, "Invalid params: \"state\" does not compile"});
    return;
  default:
    jsonrpc_client_reply_async(client, id, g_variant_new_string(RV_verdict_word(r.verdict)),
                               nullptr, on_replied, g->env);
  }
}

void handle_heartbeat(JsonrpcServer*, JsonrpcClient* client, const gchar* method, GVariant* id,
                      GVariant* params, gpointer data) {
  auto* g = static_cast<JsonRpcGateway*>(data);
  try {
    print_error(g->env, "[handle_heartbeat] received JSON-RPC call: %s\n", method);
    answer_heartbeat(g, client, id, params);
  } catch (...) {
    refuse(g, client, id, {JSONRPC_INVALID_PARAMS, "Invalid params"});
  }
}

void answer_reset(JsonRpcGateway* g, const gchar* method, GVariant* params) {
  const char* why = nullptr;
  int index = -1;
  Refusal refusal{};
  bool hard = false;
  if (!authorized(g, params)) {
    why = kUnauthorized.message;
  } else if (g_strcmp0(method, "reset") != 0) {
    why = "unknown method";
  } else if (!is_object(params)) {
    why = "an object is expected as params";
  } else if (!read_index(g, params, &index, &refusal)) {
    why = refusal.message;
  } else if (GVariant* h = g_variant_lookup_value(params, "hard", nullptr)) {
    if (g_variant_is_of_type(h, G_VARIANT_TYPE_BOOLEAN))
      hard = g_variant_get_boolean(h);
    else
      why = "Invalid params: \"hard\" must be a boolean";
    g_variant_unref(h);
  }
  if (why != nullptr) {
    print_error(g->env, "[handle_notification] refused JSON-RPC notification %s: %s\n", method,
                why);
    return;
  }
  MonitorStep_reset(g->env, index, hard);
}

// The server writes its replies in the GVariant form too, which the
// filter prints as JSON for the client.
void on_client_accepted(JsonrpcServer*, JsonrpcClient* client, gpointer) {
  jsonrpc_client_set_use_gvariant(client, TRUE);
}

void handle_notification(JsonrpcServer*, JsonrpcClient*, const gchar* method, GVariant* params,
                         gpointer data) {
  try {
    answer_reset(static_cast<JsonRpcGateway*>(data), method, params);
  } catch (...) {
    // Nothing unwinds through the server's frames.
  }
}

} // namespace

JsonRpcGateway_ptr start_jsonrpc_gateway(TesselEnv_ptr env, const JsonRpcGateway_options& options,
                                         int* port) {
  auto g = std::make_unique<JsonRpcGateway>();
  g->env = env;
  g->options = options;
  GError* error = nullptr;
  GSocketAddress* where = g_inet_socket_address_new_from_string(options.address.c_str(),
                                                                static_cast<guint>(options.port));
  g->service = g_socket_service_new();
  g_socket_listener_set_backlog(G_SOCKET_LISTENER(g->service), JSONRPC_LISTEN_BACKLOG);
  GSocketAddress* effective = nullptr;
  if (where == nullptr) {
    g_set_error(&error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "not a numeric address");
  } else {
    g_socket_listener_add_address(G_SOCKET_LISTENER(g->service), where, G_SOCKET_TYPE_STREAM,
                                  G_SOCKET_PROTOCOL_TCP, nullptr, &effective, &error);
    g_object_unref(where);
  }
  if (error != nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Error: cannot listen for JSON-RPC on %s:%d: %s\n",
                          options.address.c_str(), options.port, error->message);
    g_error_free(error);
    g_object_unref(g->service);
    return nullptr;
  }
  *port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
  g_object_unref(effective);

  JsonRpc_make_streams_pollable();
  g->server = jsonrpc_server_new();
  g->notification_id =
      g_signal_connect(g->server, "notification", G_CALLBACK(handle_notification), g.get());
  g->call_id = g_signal_connect(g->server, "handle-call", G_CALLBACK(handle_call), g.get());
  g->accepted_id =
      g_signal_connect(g->server, "client-accepted", G_CALLBACK(on_client_accepted), nullptr);
  g->heartbeat_handler =
      jsonrpc_server_add_handler(g->server, "heartbeat", handle_heartbeat, g.get(), nullptr);
  g->incoming_id = g_signal_connect(g->service, "incoming", G_CALLBACK(on_incoming), g.get());
  g_socket_service_start(g->service);
  if (options.idle_timeout > 0) {
    // Checked a few times per timeout, at most once a second.
    const guint period =
        options.idle_timeout >= 4 ? static_cast<guint>(options.idle_timeout / 4) : 1;
    g->sweep = g_timeout_add_seconds(period, on_sweep, g.get());
  }
  return g.release();
}

void stop_jsonrpc_gateway(JsonRpcGateway_ptr self) {
  if (self->sweep != 0) g_source_remove(self->sweep);
  g_signal_handler_disconnect(self->server, self->call_id);
  g_signal_handler_disconnect(self->server, self->notification_id);
  g_signal_handler_disconnect(self->server, self->accepted_id);
  jsonrpc_server_remove_handler(self->server, self->heartbeat_handler);
  g_signal_handler_disconnect(self->service, self->incoming_id);
  g_socket_service_stop(self->service);
  g_socket_listener_close(G_SOCKET_LISTENER(self->service));
  // No request is read any more; the replies of those already stepped go
  // out before the connections close.
  self->stopping = true;
  for (auto& entry : self->connections) {
    Connection* c = entry.first;
    if (c->tcp_in != 0) g_source_remove(c->tcp_in);
    c->tcp_in = 0;
  }
  for (int round = 0; round < 1000 && g_main_context_iteration(nullptr, false); ++round) {
  }
  while (!self->connections.empty())
    close_connection(self->connections.begin()->first);
  g_object_unref(self->server);
  g_object_unref(self->service);
  // The clients jsonrpc-glib closes finish on the loop: let them.
  for (int round = 0; round < 1000 && g_main_context_iteration(nullptr, false); ++round) {
  }
  delete self;
}

int JsonRpcGateway_connection_count(JsonRpcGateway_ptr self) {
  return static_cast<int>(self->connections.size());
}
