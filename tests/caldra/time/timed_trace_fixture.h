// Timed and infinite traces over a model read as text: symbols and
// constants by their text, traces built step by step, and what a trace
// printer writes for a trace.
#pragma once

#include "timed_env_fixture.h"

#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/trace/TimedTracePkg.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/plugins/TracePlugin.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TimedTraceTest : public TimedEnvTest {
public:
  // The flattened, hash-consed expression of a text.
  node_ptr e(const std::string& text) {
    return MasterNormalizer_normalize_node(TesselEnv_normalizer(env), flat(text));
  }
  node_ptr T() { return ExprMgr_true(TesselEnv_exprs(env)); }
  node_ptr F() { return ExprMgr_false(TesselEnv_exprs(env)); }
  node_ptr time_keyword() { return NodeMgr_find_node(nm(), TIME, Nil, Nil); }

  // A new list of the symbols (texts); the test destroys it.
  NodeList_ptr symbols(std::initializer_list<const char*> names) {
    NodeList_ptr l = NodeList_create();
    for (const char* n : names)
      NodeList_append(l, e(n));
    lists.push_back(l);
    return l;
  }
  void TearDown() override {
    for (NodeList_ptr l : lists)
      NodeList_destroy(l);
    lists.clear();
    TimedEnvTest::TearDown();
  }

  // A timed trace of `steps` steps over the language, no timing set.
  TimedTrace_ptr timed(NodeList_ptr language, int steps, NodeList_ptr diverging = nullptr) {
    TimedTrace_ptr t =
        TimedTrace_create(st(), "t", TRACE_TYPE_COUNTEREXAMPLE, language, diverging, false, false);
    for (int k = 1; k < steps; ++k)
      Trace_append_step(TRACE(t));
    return t;
  }
  TraceIter step(Trace_ptr t, int k) { return Trace_ith_iter(t, static_cast<unsigned>(k)); }
  void timing(TimedTrace_ptr t, int k, node_ptr time, node_ptr iota, node_ptr delta) {
    TimedTrace_set_time(t, step(TRACE(t), k), time);
    TimedTrace_set_iota(t, step(TRACE(t), k), iota);
    TimedTrace_set_delta(t, step(TRACE(t), k), delta);
  }
  void put(Trace_ptr t, int k, const char* symbol, const std::string& value) {
    EXPECT_TRUE(Trace_step_put_value(t, step(t, k), e(symbol), e(value))) << symbol << value;
  }

  // The plugin number stored under an environment key.
  int plugin_number(const char* key) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, key))) - 1;
  }
  // What the plugin prints for the trace.
  std::string shown(TracePlugin_ptr plugin, Trace_ptr trace) {
    std::FILE* f = std::tmpfile();
    TraceOpt_ptr opt = TraceOpt_create_from_env(env);
    TraceOpt_set_output_stream(opt, f);
    const int r = TracePlugin_action(plugin, trace, opt);
    TraceOpt_destroy(opt);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
      text += static_cast<char>(c);
    std::fclose(f);
    return r == 0 ? text : "failed: " + text;
  }
  std::string shown(const char* key, Trace_ptr trace) {
    return shown(TraceMgr_get_plugin_at_index(TesselEnv_traces(env), plugin_number(key)), trace);
  }

  std::vector<NodeList_ptr> lists;
};

// The printers' environment keys in the packages' order.
inline std::vector<const char*> printer_keys() {
  const char* const* keys = TimedTracePkg_printer_keys();
  return std::vector<const char*>(keys, keys + TRACE_PRINTER_KEYS);
}
