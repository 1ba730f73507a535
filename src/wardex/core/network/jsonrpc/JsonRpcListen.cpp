// The gateway's listening sockets and their watch at the service's priority.
#include "wardex/core/network/jsonrpc/JsonRpcListen.h"

#include <gio/gio.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

// Connections accepted per listening socket in one turn of the loop: the
// others wait for the next turn, after the clients' sockets were served.
constexpr int kAcceptsPerTurn = 8;

struct JsonRpcListener {
  struct Watched {
    GSocket* socket;
    GSource* source;
  };
  std::vector<Watched> sockets;
  JsonRpcAccepted accepted = nullptr;
  void* data = nullptr;
};

namespace {

gboolean on_listening_ready(GSocket* socket, GIOCondition, gpointer data) {
  auto* l = static_cast<JsonRpcListener*>(data);
  for (int n = 0; n < kAcceptsPerTurn; ++n) {
    GSocket* client = g_socket_accept(socket, nullptr, nullptr);
    // None waits (or it went away before its accept): the next comes with
    // the next readiness.
    if (client == nullptr) break;
    GSocketConnection* connection = g_socket_connection_factory_create_connection(client);
    g_object_unref(client);
    l->accepted(connection, l->data);
    g_object_unref(connection);
  }
  return G_SOURCE_CONTINUE;
}

// A socket of the family listening on where; *port gets its port.
GSocket* listen_at(GSocketAddress* where, int backlog, bool dual, int* port, GError** error) {
  GSocket* s = g_socket_new(g_socket_address_get_family(where), G_SOCKET_TYPE_STREAM,
                            G_SOCKET_PROTOCOL_TCP, error);
  if (s == nullptr) return nullptr;
  // An IPv6 socket of every interface takes IPv4 clients as well.
  if (dual) g_socket_set_option(s, IPPROTO_IPV6, IPV6_V6ONLY, 0, nullptr);
  g_socket_set_listen_backlog(s, backlog);
  g_socket_set_blocking(s, false);
  if (!g_socket_bind(s, where, TRUE, error) || !g_socket_listen(s, error)) {
    g_object_unref(s);
    return nullptr;
  }
  if (GSocketAddress* local = g_socket_get_local_address(s, nullptr)) {
    *port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
    g_object_unref(local);
  }
  return s;
}

} // namespace

JsonRpcListener* JsonRpc_listen(const std::string& address, int port, int backlog,
                                JsonRpcAccepted accepted, void* data, int* listened,
                                GError** error) {
  GSocket* socket = nullptr;
  const auto at = [&](const char* text, bool dual, GError** e) {
    GSocketAddress* where = g_inet_socket_address_new_from_string(text, static_cast<guint>(port));
    if (where == nullptr) {
      g_set_error(e, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "not a numeric address");
      return static_cast<GSocket*>(nullptr);
    }
    GSocket* s = listen_at(where, backlog, dual, listened, e);
    g_object_unref(where);
    return s;
  };
  if (address == "0.0.0.0" || address == "::") {
    // Every interface of both families, as the ORB listens: one IPv6
    // socket that takes IPv4 clients too, else (no IPv6) an IPv4 one.
    GError* v6 = nullptr;
    socket = at("::", true, &v6);
    if (socket == nullptr && g_error_matches(v6, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE)) {
      g_propagate_error(error, v6);
      return nullptr;
    }
    if (v6 != nullptr) g_error_free(v6);
    if (socket == nullptr) socket = at("0.0.0.0", false, error);
  } else {
    socket = at(address.c_str(), false, error);
  }
  if (socket == nullptr) return nullptr;
  auto* l = new JsonRpcListener;
  l->accepted = accepted;
  l->data = data;
  GSource* source = g_socket_create_source(socket, G_IO_IN, nullptr);
  g_source_set_priority(source, JSONRPC_SERVICE_PRIORITY);
  g_source_set_callback(
      source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(on_listening_ready)), l,
      nullptr);
  g_source_attach(source, nullptr);
  l->sockets.push_back({socket, source});
  return l;
}

void JsonRpc_listener_close(JsonRpcListener* l) {
  for (JsonRpcListener::Watched& w : l->sockets) {
    g_source_destroy(w.source);
    g_source_unref(w.source);
    g_socket_close(w.socket, nullptr);
    g_object_unref(w.socket);
  }
  delete l;
}
