// The JSON-RPC benches' client and tool: a loopback connection that sends
// one heartbeat request at a time and runs this process's main loop until
// the whole reply is back, so that a server on the same loop is measured
// as a peer over loopback would see it, and the tool set up as the monitor
// server starts it.
#pragma once

#include "caldra/core/cinit/caldra.h"
#include "caldra/shell/cinit/caldraShell.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "wardex-lite/core/addons_core/AddonsCore.h"
#include "wardex/core/cinit/wardex.h"
#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"
#include "wardex/shell/cinit/WardexShell.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace jsonrpc_bench {

inline double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline TesselEnv_ptr start_tool() {
  TesselCore_init_data();
  TesselShell_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  FP_V_E pairs[6][2] = {
      {AddonsCore_Init, AddonsCore_Quit}, {Caldra_Init, Caldra_Quit},
      {Wardex_Init, Wardex_Quit},         {CInit_init_cmd, CInit_quit_cmd},
      {Caldra_init_cmd, Caldra_quit_cmd}, {Wardex_init_cmd, Wardex_quit_cmd},
  };
  TesselCore_init(env, pairs, 6);
  StreamMgr_set_output_stream(TesselEnv_streams(env), std::fopen("/dev/null", "w"));
  StreamMgr_set_error_stream(TesselEnv_streams(env), std::fopen("/dev/null", "w"));
  return env;
}

// A client socket connected to the loopback port; exits when it cannot be.
inline int connect_to(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::exit(2);
  return fd;
}

// Runs the loop until the client's socket holds a whole reply, and returns
// its body: the loop waits as a server's loop does, and the reply is sent
// from within one of its iterations.
inline std::string await_reply(int fd) {
  std::string got;
  for (;;) {
    g_main_context_iteration(nullptr, true);
    char buf[4096];
    const ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (r > 0) got.append(buf, static_cast<std::size_t>(r));
    if (r == 0) std::exit(3);
    const std::size_t head = got.find("\r\n\r\n");
    if (head != std::string::npos &&
        got.size() >= head + 4 + std::stoul(got.substr(got.find(':') + 1)))
      return got.substr(head + 4);
  }
}

// The time of one heartbeat request and its reply on the connected socket.
// With `results`, exits when the first reply is not a result (an error
// would be measured instead).
inline double round_trips(int fd, int n, const char* state, bool results = true) {
  const double start = now();
  for (int i = 0; i < n; ++i) {
    const std::string body = "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(i) +
                             ",\"method\":\"heartbeat\",\"params\":{\"index\":0,\"state\":\"" +
                             state + "\"}}";
    const std::string msg = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(msg.size()))
      std::exit(3);
    const std::string reply = await_reply(fd);
    if (results && i == 0 && reply.find("\"result\"") == std::string::npos) {
      std::fprintf(stderr, "not a result: %s\n", reply.c_str());
      std::exit(4);
    }
  }
  return (now() - start) / n;
}

// The time per heartbeat through a gateway served by this process's loop.
inline double gateway(TesselEnv_ptr env, int n, const char* state) {
  int port = -1;
  JsonRpcGateway_ptr g = start_jsonrpc_gateway(env, {"127.0.0.1", 0, "Service", ""}, &port);
  if (g == nullptr) std::exit(2);
  const int fd = connect_to(port);
  const double per = round_trips(fd, n, state);
  close(fd);
  stop_jsonrpc_gateway(g);
  return per;
}

} // namespace jsonrpc_bench
