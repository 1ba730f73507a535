// The gateway's listening sockets, watched from the main loop at the
// priority of the service's own sources (JSONRPC_SERVICE_PRIORITY).
//
// jsonrpc-glib lets go of a closed connection's client from idles of the
// lowest priority (G_MAXINT), and GLib dispatches only the sources of the
// highest priority ready: a source of the default priority that is always
// ready (the accept of a socket service while connections open and close
// without a pause) would hold those idles off, and the clients (about
// 3 KiB each) would pile up for as long as the churn lasts. The service's
// sources (accepting, reading and writing the clients' sockets, its idles
// and timers, the CORBA operations) run at the lowest priority too, so
// that each turn of the loop dispatches them and the library's idles
// together.
//
//   JsonRpcListener* l = JsonRpc_listen("127.0.0.1", 0, 1024, on_accepted, data, &port, &error);
//   ...                                  // on_accepted(connection, data) per client
//   JsonRpc_listener_close(l);
#pragma once

#include <string>

#include <glib.h>

typedef struct _GSocketConnection GSocketConnection;

#define JSONRPC_SERVICE_PRIORITY G_MAXINT

struct JsonRpcListener;

// Called with each accepted connection (a reference the callee may take).
typedef void (*JsonRpcAccepted)(GSocketConnection* connection, void* data);

// Listens on the numeric address ("0.0.0.0" or "::": every interface of
// both families, where the system has them) and port (0: any free one,
// the same for both families). Null with *error set when it cannot;
// *port gets the port listened on.
JsonRpcListener* JsonRpc_listen(const std::string& address, int port, int backlog,
                                JsonRpcAccepted accepted, void* data, int* listened,
                                GError** error);
// Stops listening and frees the listener.
void JsonRpc_listener_close(JsonRpcListener* listener);
