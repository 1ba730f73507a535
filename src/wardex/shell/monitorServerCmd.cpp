// The monitor_server command: its flags, the gateway's port check and the
// call of the server.
#include "wardex/shell/monitorServerCmd.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"
#include "wardex/core/network/corba/MonitorServer.h"
#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"
#include "wardex/core/rvqrx/rvQrx.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Turns the monitor_server command line into one blocking call of the monitor server. The flags
// are parsed into local variables, the numeric ones through checks that print their own message,
// and the first bad value ends the command before anything is served. A budget given with -b
// becomes an environment-wide cap that lasts as long as the serving call. The init and quit
// functions at the end tie the command and these texts to the shell; the full layer's own init and
// quit call them.
constexpr Cmd_CommandTexts MONITOR_SERVER_TEXTS = {
    .help = "Command monitor_server: serves the monitors to other processes\n"
            "\n"
            "usage: monitor_server [-h] [-N IOR:...] [-i instance] [-j port] [-b ms]\n"
            "       [-c connections] [-t seconds]\n"
            "\n"
            "Publishes the monitors built in this process (build_monitor, build_monitor\n"
            "-x) as the CORBA object Wardex/Monitor/<instance> in the naming service and,\n"
            "with -j, through a JSON-RPC 2.0 gateway on that TCP port (0: one the system\n"
            "chooses). Each request steps the monitor of one property with one\n"
            "observation, as heartbeat does, and answers its verdict. Serves until the\n"
            "process gets SIGTERM or SIGINT, then returns 0; the monitors keep their\n"
            "state.\n"
            "\n"
            "Command options:\n"
            "    -N IOR:...\n"
            "        The naming service's reference, when the setting nameservice is\n"
            "        empty.\n"
            "    -i instance\n"
            "        The last part of the published name (default: Service).\n"
            "    -j port\n"
            "        The JSON-RPC 2.0 gateway's port; without -j, no gateway.\n"
            "    -b ms\n"
            "        The time budget of one SMT heartbeat while serving (default: each\n"
            "        monitor's own); a heartbeat that runs out of it answers unknown.\n"
            "    -c connections\n"
            "        JSON-RPC connections from one address (1-64, default: 16).\n"
            "    -t seconds\n"
            "        Seconds a JSON-RPC connection may stay without a request served\n"
            "        (0: no limit, default: 60).\n"
            "\n"
            "The settings monitor_server_address (default 127.0.0.1) and\n"
            "monitor_server_token (a token every JSON-RPC request must carry) apply.\n",
    .usage = "usage: monitor_server [-h] [-N IOR:...] [-i instance] [-j port] [-b ms] "
             "[-c connections] [-t seconds]\n"
             "  -h \t\tPrints the command usage.\n"
             "  -N \t\tCORBA name service (IOR:...), or use \"set nameservice\".\n"
             "  -i \t\tservice instance (default: Service).\n"
             "  -j \t\tJSON-RPC 2.0 gateway TCP port (0: random, 1-65535: fixed)\n"
             "  -b \t\ttime budget of one SMT monitor heartbeat in milliseconds (default: the\n"
             "  \t\tmonitor's own); a heartbeat that runs out of it answers unknown.\n"
             "  -c \t\tJSON-RPC connections from one address (1-64, default: 16).\n"
             "  -t \t\tseconds a JSON-RPC connection may stay without a request served "
             "(0: no limit, default: 60).\n",
};

// The port of the -j text, or -1 after its message.
int read_port(TesselEnv_ptr env, const char* text) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  char* end = nullptr;
  // strtol leaves errno alone on success, so an ERANGE left by an earlier call would make a good
  // port look out of range.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // An empty text needs its own test, since strtol then stops at the terminator just as after a
  // full number. "80x" stops at the x and is refused here; "-5" and "70000" parse whole and go on
  // to the range check.
  if (*text == '\0' || *end != '\0' || (errno == ERANGE && value == 0)) {
    StreamMgr_print_error(
        streams, "Error: JSON-RPC server port \"%s\" is not a valid value (must be integer).\n",
        text);
    return -1;
  }
  // A number too long for a long comes back clamped with ERANGE set, so it gets the range message
  // too.
  if (errno == ERANGE || value < 0 || value > 65535) {
    StreamMgr_print_error(streams,
                          "Error: JSON-RPC server port \"%s\" is not a valid value (must be "
                          "integer from 0-65535).\n",
                          text);
    // -1 lies outside 0-65535, so the caller can test for a negative result while port 0 stays
    // valid.
    return -1;
  }
  return static_cast<int>(value);
}

// The value of a -c or -t text within [low, high], or -1 after its message.
int read_bound(TesselEnv_ptr env, char flag, const char* text, long low, long high) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Both ends are inclusive: with low 1, "-c 0" is refused, while "-t 0" passes with low 0 and
  // means no limit.
  if (*text == '\0' || *end != '\0' || errno == ERANGE || value < low || value > high) {
    StreamMgr_print_error(
        TesselEnv_streams(env),
        "Error: -%c \"%s\" is not a valid value (must be integer from %ld-%ld).\n", flag, text, low,
        high);
    return -1;
  }
  // The cast loses nothing because the callers' upper bounds fit an int. Both lower bounds are 0
  // or more, so -1 can't be mistaken for a value.
  return static_cast<int>(value);
}

} // namespace

int CommandMonitorServer(TesselEnv_ptr env, int argc, char** argv) {
  const char* nameservice = nullptr;
  const char* instance = nullptr;
  // Stays -1 without -j, which asks for no gateway; 0 can't serve for that, being a request for a
  // port the system chooses.
  int port = -1;
  // 0 means no -b was given, so each monitor keeps its own budget. That is why the flag itself
  // refuses 0.
  int budget_ms = 0;
  MonitorServer_limits limits;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hN:i:j:b:c:t:")) != -1) {
    switch (c) {
    case 'N':
      nameservice = st.optarg;
      break;
    case 'i':
      instance = st.optarg;
      break;
    case 'j':
      port = read_port(env, st.optarg);
      if (port < 0) return 1;
      break;
    case 'b':
      if (util_str2int(st.optarg, &budget_ms) != 0 || budget_ms <= 0) {
        StreamMgr_print_error(
            TesselEnv_streams(env),
            "Error: budget \"%s\" is not a valid value (must be positive integer).\n", st.optarg);
        return 1;
      }
      break;
    case 'c':
      // The result is stored before it is tested, but a -1 ends the command at once and never
      // reaches the server.
      limits.max_per_peer = read_bound(env, 'c', st.optarg, 1, JSONRPC_MAX_CONNECTIONS);
      if (limits.max_per_peer < 0) return 1;
      break;
    case 't':
      limits.idle_timeout = read_bound(env, 't', st.optarg, 0, 86400);
      if (limits.idle_timeout < 0) return 1;
      break;
    // Both -h and an unknown flag end here.
    default:
      return Cmd_CommandUsage(env, MONITOR_SERVER_TEXTS);
    }
  }
  // Words left after the flags, such as "foo" in "-j 80 foo", get the usage instead of being
  // ignored.
  if (st.optind < argc) return Cmd_CommandUsage(env, MONITOR_SERVER_TEXTS);
  // The cap holds while the server serves, whatever ends it.
  struct BudgetCap {
    TesselEnv_ptr env;
    // Runs after the server's result has been computed, on return or on an exception. It sets the
    // cap to 0 rather than to an earlier value.
    ~BudgetCap() { QrxRV_set_budget_cap(env, 0); }
  } cap{env};
  // Set only once the whole line has parsed, so a refused command leaves the cap untouched.
  QrxRV_set_budget_cap(env, budget_ms);
  return RV_monitor_server(env, nameservice, instance, port, argc, argv, limits);
}

void MonitorServer_init_cmd(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "monitor_server", .fp = CommandMonitorServer, .texts = &MONITOR_SERVER_TEXTS},
  };
  Cmd_CommandAddTable(env, commands);
}

void MonitorServer_quit_cmd(TesselEnv_ptr env) {
  // The help goes only when the command was really removed, so a quit without a registered command
  // leaves the help registry alone. The name must match the one in the init table.
  if (Cmd_CommandRemove(env, "monitor_server")) cmd_help_remove(env, "monitor_server");
}
