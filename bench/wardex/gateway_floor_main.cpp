// The gateway's finite-state heartbeat round trip against the floor of any
// service built on jsonrpc-glib: a server of the same library, set up as
// the gateway sets it up (its streams served on the main loop), that
// answers each call with the call's params as the result. Both on the
// same loopback, with the same client and the same requests, in rounds
// that alternate them; prints the medians and their ratio (goal: the
// gateway within 1.2 times the echo).
//
//   gateway_floor_bench [heartbeats] [rounds]   (default 1000 and 3)
#include "bench_time.h"
#include "wardex/jsonrpc_bench_client.h"

#include "tessel/shell/cmd/cmd.h"
#include "wardex/core/network/MonitorStep.h"
#include "wardex/core/network/jsonrpc/JsonRpcStreams.h"

#include <gio/gio.h>
#include <jsonrpc-glib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

gboolean echo_call(JsonrpcServer*, JsonrpcClient* client, const gchar*, GVariant* id,
                   GVariant* params, gpointer) {
  jsonrpc_client_reply_async(client, id, params, nullptr, nullptr, nullptr);
  return TRUE;
}

gboolean echo_incoming(GSocketService*, GSocketConnection* tcp, GObject*, gpointer server) {
  jsonrpc_server_accept_io_stream(static_cast<JsonrpcServer*>(server), G_IO_STREAM(tcp));
  return FALSE;
}

// The time per round trip through the echo server on this process's loop.
double echo(int n, const char* state) {
  GSocketService* service = g_socket_service_new();
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* where = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* effective = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), where, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &effective, nullptr))
    std::exit(2);
  const int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
  JsonrpcServer* server = jsonrpc_server_new();
  g_signal_connect(server, "handle-call", G_CALLBACK(echo_call), nullptr);
  g_signal_connect(service, "incoming", G_CALLBACK(echo_incoming), server);
  g_socket_service_start(service);
  const int fd = jsonrpc_bench::connect_to(port);
  const double per = jsonrpc_bench::round_trips(fd, n, state);
  close(fd);
  g_socket_service_stop(service);
  g_socket_listener_close(G_SOCKET_LISTENER(service));
  // The server's client reads end of stream and closes on the loop.
  for (int round = 0; round < 1000 && g_main_context_iteration(nullptr, false); ++round) {
  }
  g_object_unref(server);
  g_object_unref(service);
  g_object_unref(effective);
  g_object_unref(where);
  g_object_unref(loopback);
  return per;
}

} // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  char dir_template[] = "/tmp/gateway_floor_bench_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  TesselEnv_ptr env = jsonrpc_bench::start_tool();
  const std::string path = dir + "/fsm.smv";
  std::ofstream(path) << "MODULE main\nVAR x : 0..3; v : 0..1023;\nASSIGN init(x) := 0;\n"
                         "LTLSPEC NAME p := G (x < 3)\n";
  const bool built =
      Cmd_CommandExecute(env, ("read_model -i " + path + "; go; build_monitor -n 0").c_str()) == 0;
  unlink(path.c_str());
  rmdir(dir.c_str());
  if (!built) {
    std::fprintf(stderr, "cannot build the monitor\n");
    return 1;
  }
  // The echo runs on the library as the gateway sets it up from the first
  // round on.
  JsonRpc_make_streams_pollable();
  const char state[] = "x = 0 & v != 5";
  std::vector<double> echoed, served;
  for (int round = 0; round < rounds; ++round) {
    echoed.push_back(echo(n, state));
    MonitorStep_reset(env, 0, true);
    served.push_back(jsonrpc_bench::gateway(env, n, state));
  }
  const double e = bench_support::median(echoed), g = bench_support::median(served);
  std::printf("finite-state heartbeats over loopback, %d round trips x %d rounds, medians:\n", n,
              rounds);
  std::printf("jsonrpc-glib echo  %9.4f ms/round trip %8.1f /s\n", e * 1e3, 1 / e);
  std::printf("gateway            %9.4f ms/heartbeat  %8.1f /s  ratio %.2f (goal <= 1.2)\n",
              g * 1e3, 1 / g, g / e);
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  return 0;
}
