// Fuzz target of the XML trace loader. A small model is built once per
// process; each input is read as a trace over it, halting on undefined and
// misplaced symbols and, when that refuses it, without halting. A trace that
// loads is shown and executed, so that what the loader accepts meets its
// users, and goes through a write-then-read round trip as the oracle: the
// document written for it must load again and be written back the same,
// byte for byte; anything else aborts.
#include "fuzz_support.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"
#include "tessel/core/trace/exec/TraceExecute.h"
#include "tessel/core/trace/pkg_trace.h"
#include "tessel/core/trace/plugins/TracePlugin.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char MODEL[] = "MODULE main\n"
                     "IVAR i : boolean;\n"
                     "FROZENVAR f : boolean;\n"
                     "VAR x : 0..3; b : boolean; w : unsigned word[3]; e : {red, green};\n"
                     "    a : array 0..1 of boolean;\n"
                     "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
                     "DEFINE d := x = 2; s := x = 0 ? {1, 2} : {3}; n := next(x) > x;\n";

// The plugins of the trace manager used here: the plain text and the XML
// document.
constexpr int kTextPlugin = 0;
constexpr int kXmlPlugin = 4;

// Builds the model once; false when it could not be built (a broken set-up).
bool build_model(TesselEnv_ptr env) {
  const std::string model =
      fuzz::write_file("model.smv", reinterpret_cast<const uint8_t*>(MODEL), std::strlen(MODEL));
  bool built = false;
  fuzz::guarded([&] {
    built = Cmd_CommandExecute(env, ("read_model -i " + model).c_str()) == 0 &&
            Cmd_CommandExecute(env, "go") == 0;
  });
  return built;
}

// Destroys the traces of one input on every way out, an unwinding error
// included.
struct Traces {
  Trace_ptr loaded = nullptr;
  Trace_ptr again = nullptr;
  Trace_ptr completed = nullptr;
  ~Traces() {
    for (Trace_ptr t : {loaded, again, completed})
      if (t != nullptr) Trace_destroy(t);
  }
};

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Trace_ptr load(TesselEnv_ptr env, const std::string& path, bool halt) {
  return TracePkg_read_trace(env, TesselEnv_sexp_fsm(env), path.c_str(), halt, halt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  static const bool built = build_model(env);
  if (!built) std::abort();
  const std::string input = fuzz::write_file("trace.xml", data, size);
  const std::string written = fuzz::write_file("written.xml", nullptr, 0);
  const std::string rewritten = fuzz::write_file("rewritten.xml", nullptr, 0);
  const std::string shown = fuzz::write_file("shown.txt", nullptr, 0);
  fuzz::guarded([&] {
    Traces traces;
    traces.loaded = load(env, input, true);
    if (traces.loaded == nullptr) traces.loaded = load(env, input, false);
    if (traces.loaded == nullptr) return;
    Trace_ptr t = traces.loaded;

    // The oracle: what the writer writes for a loaded trace, the loader
    // reads back, and the writer writes again the same.
    if (!fuzz::write_trace(env, t, kXmlPlugin, written)) std::abort();
    traces.again = load(env, written, true);
    if (traces.again == nullptr) std::abort();
    if (!fuzz::write_trace(env, traces.again, kXmlPlugin, rewritten)) std::abort();
    if (contents(written) != contents(rewritten)) std::abort();

    fuzz::write_trace(env, t, kTextPlugin, shown);
    TraceMgr_ptr mgr = TesselEnv_traces(env);
    SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
    BaseTraceExecutor_ptr complete = TraceMgr_get_default_complete_trace_executor(mgr);
    BaseTraceExecutor_ptr partial = TraceMgr_get_default_partial_trace_executor(mgr);
    if (complete == nullptr || partial == nullptr) std::abort();
    if (Trace_is_complete(t, SexpFsm_get_vars_list(fsm), false))
      Trace_execute_trace(env, t, COMPLETE_TRACE_EXECUTOR(complete));
    traces.completed = PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(partial), t,
                                                    SexpFsm_get_symbols_list(fsm), nullptr);
  });
  return 0;
}
