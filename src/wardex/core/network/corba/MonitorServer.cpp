// The monitor server's run: ORB and POA set-up (the ORB's connection
// threads from a capped pool), the servant whose operations the ORB's
// threads hand to the main loop, the naming-service binding, the gateway,
// the one main loop that runs the CORBA operations as they arrive and serves
// the gateway's sockets, and the clean-up after a signal.
#include "wardex/core/network/corba/MonitorServer.h"

#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex/core/network/MonitorStep.h"
#include "wardex/core/network/corba/CallerConnection.h"
#include "wardex/core/network/corba/MainThreadCalls.h"
#include "wardex/core/network/corba/MonitorServant.h"
#include "wardex/core/network/corba/etk.h"
#include "wardex/core/network/jsonrpc/JsonRpcGateway.h"
#include "wardex/core/network/network.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The ORB's threads serving IIOP connections: a pool, not one per
// connection, of at most as many as the gateway takes connections; idle
// connections are watched without a thread of their own.
constexpr int kOrbThreads = JSONRPC_MAX_CONNECTIONS;
// How often the ORB looks for connections past their time (seconds).
constexpr int kOrbScanSeconds = 5;

// The option's text (a copy; "" when unset).
std::string option_text(TesselEnv_ptr env, const char* name) {
  const char* value = OptsHandler_get_string_option_value(TesselEnv_options(env), name);
  return value != nullptr ? value : "";
}

bool is_loopback(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// The shell's actions for SIGINT and SIGTERM, put back when the server
// stops (the loop's signal sources leave them at their defaults).
class SavedSignals {
public:
  SavedSignals() {
    sigaction(SIGINT, nullptr, &int_);
    sigaction(SIGTERM, nullptr, &term_);
  }
  ~SavedSignals() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGTERM, &term_, nullptr);
  }
  SavedSignals(const SavedSignals&) = delete;
  SavedSignals& operator=(const SavedSignals&) = delete;

private:
  struct sigaction int_ {};
  struct sigaction term_ {};
};

// SIGINT or SIGTERM: CORBA calls are refused from now on (TRANSIENT) and
// the loop ends (a step in progress has completed: sources run one at a
// time); the ORB is shut down after it, on this thread, once every
// reference the server holds is released.
struct Serving {
  MainThreadCalls* calls;
  GMainLoop* loop;
};

gboolean on_signal(gpointer data) {
  auto* s = static_cast<Serving*>(data);
  s->calls->close();
  g_main_loop_quit(s->loop);
  return G_SOURCE_CONTINUE;
}

// The loop's handlers of SIGINT and SIGTERM, from before the server
// announces anything until it has stopped: a signal that comes as soon as
// the port is printed stops the server as any other.
class SignalSources {
public:
  explicit SignalSources(Serving* serving)
      : int_(g_unix_signal_add(SIGINT, on_signal, serving)),
        term_(g_unix_signal_add(SIGTERM, on_signal, serving)) {}
  ~SignalSources() {
    g_source_remove(int_);
    g_source_remove(term_);
  }
  SignalSources(const SignalSources&) = delete;
  SignalSources& operator=(const SignalSources&) = delete;

private:
  guint int_, term_;
};

// The object's id: the process and the moment it was made, so that the
// reference a server publishes is never one an earlier server published,
// and a reference of an earlier server never reaches a later one.
std::string object_id() {
  return "monitor-" + std::to_string(static_cast<long long>(getpid())) + "-" +
         std::to_string(static_cast<long long>(g_get_real_time()));
}

// The ORB's argument words: the fixed list with the naming service's
// reference, or the command's own words; the endpoint on the address.
struct OrbArgs {
  std::vector<std::string> words;
  std::vector<char*> argv;
  int argc = 0;
  char** get() {
    argv.clear();
    for (std::string& w : words)
      argv.push_back(w.data());
    argv.push_back(nullptr);
    argc = static_cast<int>(words.size());
    return argv.data();
  }
};

OrbArgs orb_args(const std::string* reference, const std::string& address, int idle_timeout,
                 int argc, char** argv) {
  OrbArgs a;
  a.words.emplace_back(reference != nullptr || argc == 0 ? "monitor_server" : argv[0]);
  // The thread pool first, so that the command's own words may change it.
  for (const char* word : {"-ORBthreadPerConnectionPolicy", "0", "-ORBmaxServerThreadPoolSize"})
    a.words.emplace_back(word);
  a.words.emplace_back(std::to_string(kOrbThreads));
  if (idle_timeout > 0) {
    // As the gateway's idle timeout: a connection whose request does not
    // arrive whole within it is closed (a thread of the pool waits for a
    // request begun), and so is one that carries no call for as long.
    a.words.emplace_back("-ORBserverCallTimeOutPeriod");
    a.words.emplace_back(std::to_string(idle_timeout * 1000));
    a.words.emplace_back("-ORBinConScanPeriod");
    a.words.emplace_back(std::to_string(idle_timeout));
    a.words.emplace_back("-ORBscanGranularity");
    a.words.emplace_back(
        std::to_string(idle_timeout < kOrbScanSeconds ? idle_timeout : kOrbScanSeconds));
  }
  if (reference != nullptr) {
    a.words.emplace_back("-ORBInitRef");
    a.words.emplace_back("NameService=" + *reference);
  } else {
    for (int i = 1; i < argc; ++i)
      a.words.emplace_back(argv[i]);
  }
  a.words.emplace_back("-ORBendPoint");
  // Every interface: the host left empty; an IPv6 address in brackets.
  const std::string host = JsonRpcGateway_is_every_interface(address) ? std::string()
                           : address.find(':') != std::string::npos   ? "[" + address + "]"
                                                                      : address;
  a.words.emplace_back("giop:tcp:" + host + ":");
  return a;
}

// The ORB with its POAs and servant while the server runs.
struct Service {
  CORBA::ORB_var orb;
  PortableServer::POA_var root;
  PortableServer::POA_var poa;
  PortableServer::ObjectId_var oid;
  CORBA::Object_var ref;
};

// In the order the ORB needs: the object deactivated and its POAs
// destroyed (waiting for the calls in progress, which the closed queue of
// main-thread calls ends at once), every reference released, and only then
// the ORB shut down and destroyed, so that the next run initialises a new
// one. The caller has closed the queue.
void destroy_orb(TesselEnv_ptr env, Service& svc) {
  try {
    svc.ref = CORBA::Object::_nil();
    if (!CORBA::is_nil(svc.poa) && svc.oid.operator->() != nullptr)
      svc.poa->deactivate_object(svc.oid.in());
    if (!CORBA::is_nil(svc.root)) svc.root->destroy(true, true);
    svc.poa = PortableServer::POA::_nil();
    svc.root = PortableServer::POA::_nil();
    CallerConnection_remove();
    if (!CORBA::is_nil(svc.orb)) svc.orb->destroy();
  } catch (const CORBA::Exception& e) {
    etk_report_exception(env, "failed cleanup", e);
    try {
      if (!CORBA::is_nil(svc.orb)) svc.orb->destroy();
    } catch (const CORBA::Exception&) {
      // Reported above.
    }
  }
  svc.orb = CORBA::ORB::_nil();
}

} // namespace

int RV_monitor_server(TesselEnv_ptr env, const char* nameservice, const char* instance, int port,
                      int argc, char** argv, const MonitorServer_limits& limits) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // 1. The reference: the option, else -N (an empty -N is the empty one).
  const std::string option_ref = option_text(env, NETWORK_NAMESERVICE_OPT);
  std::string reference;
  const bool have_ref = !option_ref.empty() || nameservice != nullptr;
  reference = !option_ref.empty() ? option_ref : (nameservice != nullptr ? nameservice : "");
  const std::string address = option_text(env, NETWORK_ADDRESS_OPT);
  const std::string token = option_text(env, NETWORK_TOKEN_OPT);
  const std::string inst = instance != nullptr ? instance : "Service";

  SavedSignals saved;
  MainThreadCalls calls;
  GMainLoop* loop = g_main_loop_new(nullptr, false);
  Serving serving{&calls, loop};
  std::unique_ptr<SignalSources> signals = std::make_unique<SignalSources>(&serving);
  const auto fail = [&](Service& svc) {
    calls.close();
    destroy_orb(env, svc);
    signals.reset();
    g_main_loop_unref(loop);
    return 1;
  };
  Service svc;
  const char* step = "failed ORB init";
  try {
    OrbArgs args =
        orb_args(have_ref ? &reference : nullptr, address, limits.idle_timeout, argc, argv);
    char** words = args.get();
    svc.orb = CORBA::ORB_init(args.argc, words, "omniORB4");
    // Each request notes its connection, so that the call of a client gone
    // by its turn is not stepped.
    CallerConnection_install();
    try {
      CORBA::Object_var obj = svc.orb->resolve_initial_references("RootPOA");
      svc.root = PortableServer::POA::_narrow(obj);
      PortableServer::POAManager_var manager = svc.root->the_POAManager();
      manager->activate();
    } catch (...) {
      svc.root = PortableServer::POA::_nil();
      svc.orb->destroy();
      svc.orb = CORBA::ORB::_nil();
      throw;
    }
    step = "failed activating service";
    // The ORB's threads call the servant, which hands each operation to
    // the main loop.
    CORBA::PolicyList policies;
    policies.length(1);
    policies[0] = svc.root->create_id_assignment_policy(PortableServer::USER_ID);
    PortableServer::POAManager_var manager = svc.root->the_POAManager();
    svc.poa = svc.root->create_POA("MonitorService", manager, policies);
    policies[0]->destroy();
    PortableServer::ServantBase_var servant = new MonitorServant(env, &calls);
    svc.oid = PortableServer::string_to_ObjectId(object_id().c_str());
    svc.poa->activate_object_with_id(svc.oid.in(), servant);
    svc.ref = svc.poa->id_to_reference(svc.oid.in());

    step = "failed resolving name-service";
    CosNaming::NamingContext_var ns = etk_get_name_service(svc.orb);

    step = "failed binding of service";
    StreamMgr_print_output(streams,
                           "Binding service reference at name service against id: %s/%s/%s\n",
                           "Wardex", "Monitor", inst.c_str());
    StreamMgr_flush_streams(streams);
    const char* path[] = {"Wardex", "Monitor", inst.c_str(), nullptr};
    etk_name_service_bind(ns, svc.ref, path);
    // Published: the server needs the reference no more.
    svc.ref = CORBA::Object::_nil();
  } catch (const CORBA::Exception& e) {
    etk_report_exception(env, step, e);
    return fail(svc);
  }

  if (!is_loopback(address))
    StreamMgr_print_error(
        streams,
        token.empty() ? "Warning: the monitor service on %s is not guarded: set the option %s.\n"
                      : "Warning: the CORBA object on %s is not guarded by the option %s.\n",
        address.c_str(), NETWORK_TOKEN_OPT);

  JsonRpcGateway_ptr gateway = nullptr;
  if (port >= 0) {
    JsonRpcGateway_options gopts{
        address, port, inst, token, limits.max_per_peer, limits.idle_timeout};
    int listened = -1;
    gateway = start_jsonrpc_gateway(env, gopts, &listened);
    if (gateway == nullptr) return fail(svc);
    StreamMgr_print_output(streams, "Starting JSON-RPC 2.0 gateway at TCP %s:%d\n",
                           JsonRpcGateway_is_every_interface(address) ? "*" : address.c_str(),
                           listened);
  }
  StreamMgr_flush_streams(streams);

  g_main_loop_run(loop);

  // CORBA calls that arrive from now on, or wait for the loop, are not run
  // (the signal closed the queue already).
  calls.close();
  if (gateway != nullptr) stop_jsonrpc_gateway(gateway);
  destroy_orb(env, svc);
  signals.reset();
  g_main_loop_unref(loop);
  MonitorStep_forget_observations(env);
  StreamMgr_flush_streams(streams);
  return 0;
}
