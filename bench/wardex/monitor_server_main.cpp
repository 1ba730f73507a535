// Heartbeats per second through the monitor service against the same
// heartbeats in process, all in one run. On one SMT monitor of a
// 30-variable integer model:
//   in process  the monitor interface's heartbeat on a compiled observation
//   gateway     one JSON-RPC connection, request and reply, the gateway
//               served by this process's main loop
//   CORBA       the test peer monitor_client against monitor_server, found
//               through an omniNames started here
// Each side starts from a hard reset and steps the same observation the
// same number of times. Prints the time per heartbeat of each and the
// ratios to the in-process time; the goal is the gateway within 3 times.
// With "fsm", on a finite-state monitor instead, in rounds that alternate
// the prompt's heartbeat command and the gateway with the same text; prints
// the medians and their ratio (goal: within 3 times), beside the round
// trip of a server that echoes each request on the same loop (the floor
// of any service over loopback).
//
//   monitor_server_bench [heartbeats] [fsm]   (default 100)
#include "bench_time.h"
#include "wardex/jsonrpc_bench_client.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/shell/cinit/caldraShell.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"
#include "wardex-lite/core/addons_core/AddonsCore.h"
#include "wardex/core/cinit/wardex.h"
#include "wardex/core/network/MonitorStep.h"
#include "wardex/core/network/corba/MonitorServer.h"
#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"
#include "wardex/core/rvqrx/rvQrx.h"
#include "wardex/shell/cinit/WardexShell.h"

#include <arpa/inet.h>
#include <glib-unix.h>
#include <glib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using jsonrpc_bench::gateway;
using jsonrpc_bench::now;
using jsonrpc_bench::round_trips;
using jsonrpc_bench::start_tool;

constexpr int kVars = 30;
const char kState[] = "x0 = 1 & x1 = 2";

std::string write_model(const std::string& dir) {
  std::string m = "MODULE main\nVAR\n";
  for (int i = 0; i < kVars; ++i)
    m += "  x" + std::to_string(i) + " : integer;\n";
  m += "INVAR ";
  for (int i = 0; i < kVars; ++i)
    m += (i ? " & x" : "x") + std::to_string(i) + " <= x" + std::to_string((i + 1) % kVars) +
         " + 100";
  m += "\nLTLSPEC NAME p := G (x0 >= 0)\n";
  const std::string path = dir + "/bench30.smv";
  std::ofstream(path) << m;
  return path;
}

double in_process(RV_monitor_ptr monitor, node_ptr observation, int n) {
  monitor->reset(true);
  RV_Observation o;
  o.expr = observation;
  const double start = now();
  for (int i = 0; i < n; ++i)
    monitor->heartbeat(o);
  return (now() - start) / n;
}

// The floor of the gateway's round trip: the same client and loop against
// a server on the main loop that sends each request back as it came.
gboolean echo_back(gint fd, GIOCondition, gpointer) {
  char buf[65536];
  const ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  if (r > 0 && send(fd, buf, static_cast<std::size_t>(r), MSG_NOSIGNAL) != r) std::exit(3);
  return r != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

double echo(int n, const char* state) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    std::exit(2);
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::exit(2);
  const int served = accept(listener, nullptr, nullptr);
  const guint source = g_unix_fd_add(served, G_IO_IN, echo_back, nullptr);
  const double per = round_trips(fd, n, state, false);
  g_source_remove(source);
  close(fd);
  close(served);
  close(listener);
  return per;
}

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Whether something listens on the loopback port within 20 s.
bool accepts(int port) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (ok) return true;
    usleep(50000);
  }
  return false;
}

// The CORBA time per heartbeat: the server runs here, the peer in a child
// that stops the server with SIGTERM when it is done.
double corba(TesselEnv_ptr env, RV_monitor_ptr monitor, int n, const std::string& dir) {
  monitor->reset(true);
  const int ns_port = free_port();
  const std::string ns_dir = dir + "/ns";
  mkdir(ns_dir.c_str(), 0700);
  const std::string endpoint = "giop:tcp:127.0.0.1:" + std::to_string(ns_port);
  const pid_t names = fork();
  if (names == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execlp("omniNames", "omniNames", "-start", std::to_string(ns_port).c_str(), "-logdir",
           ns_dir.c_str(), "-ORBendPoint", endpoint.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (!accepts(ns_port)) {
    kill(names, SIGTERM);
    waitpid(names, nullptr, 0);
    return 0;
  }
  const std::string ref = "corbaloc::127.0.0.1:" + std::to_string(ns_port) + "/NameService";
  const std::string out = dir + "/corba.txt";
  const pid_t server = getpid();
  const pid_t peer = fork();
  if (peer == 0) {
    const std::string init = "NameService=" + ref;
    const std::string op = "bench:" + std::to_string(n) + ":long:0:" + kState;
    // The object is bound once the server runs: try until the peer finds it.
    for (int attempt = 0; attempt < 400; ++attempt) {
      const std::string cmd = std::string("'") + MONITOR_CLIENT + "' -ORBInitRef '" + init +
                              "' B1 '" + op + "' > '" + out + "' 2>/dev/null";
      if (std::system(cmd.c_str()) == 0) break;
      usleep(50000);
    }
    kill(server, SIGTERM);
    _exit(0);
  }
  // The server's reports are worth seeing here.
  StreamMgr_set_error_stream(TesselEnv_streams(env), stderr);
  if (RV_monitor_server(env, ref.c_str(), "B1", -1, 0, nullptr) != 0) kill(peer, SIGKILL);
  waitpid(peer, nullptr, 0);
  kill(names, SIGTERM);
  waitpid(names, nullptr, 0);
  long count = 0;
  double seconds = 0;
  std::ifstream(out) >> count >> seconds;
  return count > 0 ? seconds / count : 0;
}

} // namespace

// The finite-state monitor: rounds of the prompt's heartbeat command and of
// the gateway, n heartbeats each, the same text; the medians.
int finite_state(TesselEnv_ptr env, int n, const std::string& dir) {
  const std::string path = dir + "/fsm.smv";
  std::ofstream(path) << "MODULE main\nVAR x : 0..3; v : 0..1023;\nASSIGN init(x) := 0;\n"
                         "LTLSPEC NAME p := G (x < 3)\n";
  if (Cmd_CommandExecute(env, ("read_model -i " + path + "; go; build_monitor -n 0").c_str()) !=
      0) {
    std::fprintf(stderr, "cannot build the monitor\n");
    return 1;
  }
  const char state[] = "x = 0 & v != 5";
  const std::string command = std::string("heartbeat -n 0 -c \"") + state + "\"";
  std::vector<double> prompt, served, echoed;
  for (int round = 0; round < 5; ++round) {
    MonitorStep_reset(env, 0, true);
    const double start = now();
    for (int i = 0; i < n; ++i)
      Cmd_CommandExecute(env, command.c_str());
    prompt.push_back((now() - start) / n);
    MonitorStep_reset(env, 0, true);
    served.push_back(gateway(env, n, state));
    echoed.push_back(echo(n, state));
  }
  const double p = bench_support::median(prompt), g = bench_support::median(served),
               e = bench_support::median(echoed);
  std::printf("finite-state monitor, %d heartbeats x 5 rounds, medians:\n", n);
  std::printf("prompt      %9.4f ms/heartbeat  %8.1f /s\n", p * 1e3, 1 / p);
  std::printf("gateway     %9.4f ms/heartbeat  %8.1f /s  ratio %.2f (goal <= 3)\n", g * 1e3, 1 / g,
              g / p);
  std::printf("echo        %9.4f ms/round trip %8.1f /s  ratio %.2f (the loopback floor)\n",
              e * 1e3, 1 / e, e / p);
  return 0;
}

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100;
  char dir_template[] = "/tmp/monitor_server_bench_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  TesselEnv_ptr env = start_tool();
  if (argc > 2 && std::string(argv[2]) == "fsm") {
    const int r = finite_state(env, n, dir);
    std::system(("rm -rf '" + dir + "'").c_str());
    TesselCore_quit(env);
    TesselEnv_destroy(env);
    return r;
  }
  const std::string model = write_model(dir);
  if (Cmd_CommandExecute(
          env, ("read_model -i " + model + "; go_qrx; build_monitor -x -n 0").c_str()) != 0) {
    std::fprintf(stderr, "cannot build the monitor\n");
    return 1;
  }
  RV_monitor_ptr monitor =
      RV_find_monitor(env, PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0));
  node_ptr observation =
      Compile_compile_simpwff_from_string(env, TesselEnv_symb_table(env), kState);

  const double local = in_process(monitor, observation, n);
  monitor->reset(true);
  const double json = gateway(env, n, kState);
  const double orb = corba(env, monitor, n, dir);
  std::printf("heartbeats: %d on a %d-variable integer model\n", n, kVars);
  std::printf("in process  %9.3f ms/heartbeat  %8.1f /s\n", local * 1e3, 1 / local);
  std::printf("gateway     %9.3f ms/heartbeat  %8.1f /s  ratio %.2f (goal <= 3)\n", json * 1e3,
              1 / json, json / local);
  if (orb > 0)
    std::printf("CORBA       %9.3f ms/heartbeat  %8.1f /s  ratio %.2f\n", orb * 1e3, 1 / orb,
                orb / local);
  else
    std::printf("CORBA       not measured (no naming service or peer)\n");
  std::system(("rm -rf '" + dir + "'").c_str());
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  return 0;
}
