// Fuzz target of the XML readers of timed and infinite traces. A timed
// model (continuous time, a clock, a non-continuous variable, a quoted
// name) is read once per process; each input is read as a timed trace,
// halting on undefined and misplaced symbols and, when that refuses it,
// without halting, and as an infinite trace. Every input gives a trace or a
// failed load, and a failed load registers nothing. A trace that loads is
// shown by every printer of the trace manager (the timed ones), and the
// document the timed writer writes for it is read again.
#include "fuzz_support.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/core/time/trace/TimedTracePkg.h"
#include "caldra/shell/cinit/caldraShell.h"

#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/plugins/TracePlugin.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kModel[] =
    "@TIME_DOMAIN continuous\n"
    "MODULE main\n"
    "VAR x : 0..3; c : clock; m : 0..3 noncontinuous; \"q<&>\\\"r\" : boolean;\n"
    "IVAR i : boolean;\n"
    "FROZENVAR f : 0..5;\n";

TesselEnv_ptr built() {
  static TesselEnv_ptr env = [] {
    fuzz::add_layer(Caldra_Init, Caldra_Quit, Caldra_init_cmd, Caldra_quit_cmd);
    TesselEnv_ptr e = fuzz::env();
    OptsHandler_ptr opts = TesselEnv_options(e);
    if (!OptsHandler_is_option_registered(opts, "timed_enabled"))
      OptsHandler_register_bool_option(opts, "timed_enabled", false, true);
    OptsHandler_set_bool_option_value(opts, "timed_enabled", true);
    const std::string read =
        "read_model -i " +
        fuzz::write_file("timed.smv", reinterpret_cast<const uint8_t*>(kModel), sizeof kModel - 1);
    bool ok = false;
    fuzz::guarded([&] {
      ok = Cmd_CommandExecute(e, read.c_str()) == 0 &&
           Cmd_CommandExecute(e, "flatten_hierarchy") == 0 &&
           Cmd_CommandExecute(e, "build_flat_model") == 0;
    });
    if (!ok) std::abort();
    return e;
  }();
  return env;
}

int plugin_of(TesselEnv_ptr env, const char* key) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, key))) - 1;
}

// Destroys the traces of one input on every way out.
struct Traces {
  Trace_ptr timed = nullptr;
  Trace_ptr infinite = nullptr;
  Trace_ptr again = nullptr;
  ~Traces() {
    for (Trace_ptr t : {timed, infinite, again})
      if (t != nullptr) Trace_destroy(t);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = built();
  const std::string input = fuzz::write_file("trace.xml", data, size);
  const std::string written = fuzz::write_file("written.xml", nullptr, 0);
  const std::string shown = fuzz::write_file("shown.txt", nullptr, 0);
  TraceMgr_ptr mgr = TesselEnv_traces(env);
  const int registered = TraceMgr_get_size(mgr);
  fuzz::guarded([&] {
    Traces traces;
    SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
    traces.timed = TimedTracePkg_read_trace(env, fsm, input.c_str(), true, true);
    if (traces.timed == nullptr)
      traces.timed = TimedTracePkg_read_trace(env, fsm, input.c_str(), false, false);
    traces.infinite = InfiniteTracePkg_read_trace(env, fsm, input.c_str(), false, false);
    for (Trace_ptr t : {traces.timed, traces.infinite}) {
      if (t == nullptr) continue;
      for (int p = 0; p < TRACE_PRINTER_KEYS; ++p)
        fuzz::write_trace(env, t, plugin_of(env, TimedTracePkg_printer_keys()[p]), shown);
    }
    if (traces.timed != nullptr) {
      fuzz::write_trace(env, traces.timed, plugin_of(env, "env_trace_xml_dumper"), written);
      traces.again = TimedTracePkg_read_trace(env, fsm, written.c_str(), false, false);
    }
  });
  // Loading never registers a trace, whatever the input.
  if (TraceMgr_get_size(mgr) != registered) std::abort();
  return 0;
}
