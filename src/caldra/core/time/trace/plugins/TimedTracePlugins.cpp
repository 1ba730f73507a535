// The explainer, tables and compact table of infinite and timed traces.
#include "caldra/core/time/trace/plugins/TimedTracePlugins.h"

#include "caldra/core/time/trace/TimedTrace.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Prints the timing of timed traces and the diverging symbols of infinite ones on top of the
// framework's printers. Each print_transition asks timed_trace_plugin_shows_timing first and
// prints nothing when it says no; otherwise timed_trace_transition gathers the two steps and their
// times, and the printer formats them in its own style. The explainer goes further and uses
// timed_trace_interval_step and timed_trace_noncontinuous_values to list what holds during the
// elapse. The helpers keep no state: everything is read from the plugin's trace at each call.
bool timed_trace_plugin_shows_timing(TracePlugin_ptr plugin) {
  const int domain = timed_trace_time_domain(plugin->trace->environment);
  return trace_get_kind(plugin->trace) >= TRACE_KIND_TIMED && domain != TIME_DOMAIN_UNTIMED &&
         domain != TIME_DOMAIN_NOT_SET;
}

// The caller must pass k > 1, since the from step is looked up as step k - 1. The limit decides
// from which transition on the loop counts as begun.
TimedTransition timed_trace_transition(TracePlugin_ptr plugin, int k, int limit) {
  Trace_ptr trace = plugin->trace;
  TimedTransition t;
  t.from = Trace_ith_iter(trace, static_cast<unsigned>(k - 1));
  t.from_time = TimedTraceVarFrame_get_time(t.from);
  t.delta = TimedTraceVarFrame_get_delta(t.from);
  t.iota = TimedTraceVarFrame_get_iota(t.from);
  TraceIter loop = Trace_first_iter(trace);
  const int pos = Trace_get_first_loopback_from(trace, &loop);
  // The position counts from 0 and steps from 1, hence the + 1. With the loop starting at step 3
  // (position 2), limit 3 sets t.loop and limit 2 leaves it null. A negative position means that
  // there is no loopback.
  if (pos >= 0 && pos + 1 <= limit) t.loop = loop;
  t.to = TraceIter_get_next(t.from);
  // After the last step the transition wraps to the loop step. Without a loop within the limit,
  // both t.to and t.to_time stay null.
  if (t.to == nullptr) t.to = t.loop;
  t.to_time = t.to != nullptr ? TimedTraceVarFrame_get_time(t.to) : nullptr;
  return t;
}

TraceIter timed_trace_interval_step(TracePlugin_ptr plugin, const TimedTransition& t) {
  if (t.iota == nullptr) return nullptr;
  ExprMgr_ptr exprs = TesselEnv_exprs(plugin->trace->environment);
  // Iota is compared by node identity with the manager's FALSE node. The from step is tested
  // first, so it wins when both steps have iota FALSE.
  if (t.iota == ExprMgr_false(exprs)) return t.from;
  if (t.to != nullptr && TimedTraceVarFrame_get_iota(t.to) == ExprMgr_false(exprs)) return t.to;
  return nullptr;
}

std::vector<std::pair<node_ptr, node_ptr>> timed_trace_noncontinuous_values(TracePlugin_ptr plugin,
                                                                            TraceIter step) {
  std::vector<std::pair<node_ptr, node_ptr>> r;
  SymbTable_ptr st = Trace_get_symb_table(plugin->trace);
  TraceStepIter it;
  node_ptr symbol, value;
  TRACE_STEP_FOREACH(plugin->trace, step, TRACE_ITER_S_VARS, it, symbol, value) {
    if (SymbTable_is_var_non_continuous(st, symbol)) r.emplace_back(symbol, value);
  }
  return r;
}

void timed_trace_print_timing(TracePlugin_ptr plugin, node_ptr value) {
  // An unset time leaves its place empty while the text around it is still printed, as in "[T :
  // 0.0 - ]".
  if (value != nullptr) TracePlugin_print_symbol(plugin, value);
}

// ---- Explainer ---------------------------------------------------------------

void infinite_trace_print_trace_info(InfiniteTraceExplainer* plugin) {
  // The call is qualified because print_trace_info is virtual and its override calls this
  // function; an unqualified call would recurse without end.
  plugin->TraceExplainer::print_trace_info();
  // This test must come before the INFINITE_TRACE cast below, which is meant for traces of that
  // kind only.
  if (!infinite_trace_is_infinite(plugin->trace)) return;
  NodeList_ptr symbols = InfiniteTrace_get_diverging_symbs(INFINITE_TRACE(plugin->trace));
  if (NodeList_is_empty(symbols)) return;
  OStream_ptr out = trace_plugin_out(plugin);
  OStream_printf(out, "Infinite Trace diverging symbols: ");
  bool first = true;
  for (ListIter_ptr i = NodeList_get_first_iter(symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    if (!first) OStream_printf(out, ", ");
    first = false;
    TracePlugin_print_symbol(plugin, NodeList_get_elem_at(symbols, i));
  }
  OStream_printf(out, "\n");
}

void InfiniteTraceExplainer::print_trace_info() {
  infinite_trace_print_trace_info(this);
}

void TimedTraceExplainer::print_transition(int k) {
  if (!timed_trace_plugin_shows_timing(this)) return;
  TesselEnv_ptr env = trace->environment;
  OStream_ptr out = trace_plugin_out(this);
  // Limit k counts the loop as begun already for the transition that enters it. With the loop
  // starting at step 3, the elapse before step 2 shows its start time and the one before step 3
  // shows "diverging".
  const TimedTransition t = timed_trace_transition(this, k, k);
  if (timed_trace_util_is_zero(env, timed_trace_time_domain(env), t.delta)) {
    OStream_printf(out, "-- [ discrete transition ] --\n");
    return;
  }
  OStream_printf(out, "-- [ time elapse: time = ");
  if (t.loop == nullptr)
    timed_trace_print_timing(this, t.from_time);
  else
    OStream_printf(out, "diverging");
  OStream_printf(out, "; delta = ");
  timed_trace_print_timing(this, t.delta);
  OStream_printf(out, " ] --\n");

  TraceIter interval = timed_trace_interval_step(this, t);
  if (interval == nullptr) return;
  const auto values = timed_trace_noncontinuous_values(this, interval);
  // With no values the interval heading is left out as well.
  if (values.empty()) return;
  OStream_printf(out, "-> noncontinuous vars in open time interval (");
  // Inside the loop the start is printed as the symbolic TIME node, because one constant could not
  // stand for every round; the end is still the following step's time.
  if (t.loop == nullptr)
    timed_trace_print_timing(this, t.from_time);
  else
    TracePlugin_print_symbol(this, NodeMgr_find_node(TesselEnv_nodes(env), TIME, Nil, Nil));
  OStream_printf(out, ", ");
  timed_trace_print_timing(this, t.to_time);
  OStream_printf(out, ") <-\n");
  for (auto [symbol, value] : values)
    TracePlugin_print_assignment(this, symbol, value);
}

// ---- Tables --------------------------------------------------------------------

void TimedTraceTable::print_transition(int k) {
  if (!timed_trace_plugin_shows_timing(this)) return;
  OStream_ptr out = trace_plugin_out(this);
  // The table reads the loop only through t.to, so the limit matters just when the from step is
  // the last one and the transition wraps.
  const TimedTransition t = timed_trace_transition(this, k, k - 1);
  if (t.from_time == t.to_time) {
    OStream_printf(out, "[D] ");
    return;
  }
  OStream_printf(out, "[T ");
  timed_trace_print_timing(this, t.from_time);
  OStream_printf(out, " - ");
  timed_trace_print_timing(this, t.to_time);
  OStream_printf(out, "] ");
}

void TimedTraceCompact::print_transition(int k) {
  if (!timed_trace_plugin_shows_timing(this)) return;
  OStream_ptr out = trace_plugin_out(this);
  const TimedTransition t = timed_trace_transition(this, k, k - 1);
  // Same rule as in TimedTraceTable, but each text ends in a newline, so the timing takes a line
  // of its own.
  if (t.from_time == t.to_time) {
    OStream_printf(out, "[D]\n");
    return;
  }
  OStream_printf(out, "[T : ");
  timed_trace_print_timing(this, t.from_time);
  OStream_printf(out, " - ");
  timed_trace_print_timing(this, t.to_time);
  OStream_printf(out, "]\n");
}

// ---- Construction ----------------------------------------------------------------

TracePlugin_ptr InfiniteTraceExplainer_create(bool changes_only) {
  // The plugin is allocated here and is released through the matching destroy function, as with
  // the other create functions below.
  return new InfiniteTraceExplainer(changes_only);
}

TracePlugin_ptr InfiniteTraceTable_create(int style) {
  return new InfiniteTraceTable(style);
}

TracePlugin_ptr InfiniteTraceCompact_create() {
  return new InfiniteTraceCompact();
}

TracePlugin_ptr TimedTraceExplainer_create(bool changes_only) {
  return new TimedTraceExplainer(changes_only);
}

TracePlugin_ptr TimedTraceTable_create(int style) {
  return new TimedTraceTable(style);
}

TracePlugin_ptr TimedTraceCompact_create() {
  return new TimedTraceCompact();
}

void InfiniteTraceExplainer_destroy(TracePlugin_ptr self) {
  TracePlugin_destroy(self);
}

void InfiniteTraceTable_destroy(TracePlugin_ptr self) {
  TracePlugin_destroy(self);
}

void InfiniteTraceCompact_destroy(TracePlugin_ptr self) {
  TracePlugin_destroy(self);
}

void TimedTraceExplainer_destroy(TracePlugin_ptr self) {
  TracePlugin_destroy(self);
}

void TimedTraceTable_destroy(TracePlugin_ptr self) {
  TracePlugin_destroy(self);
}

void TimedTraceCompact_destroy(TracePlugin_ptr self) {
  TracePlugin_destroy(self);
}
