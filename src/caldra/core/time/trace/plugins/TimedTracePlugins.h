// The text printers of infinite and timed traces: the framework's
// explainer, tables and compact table, which add the diverging symbols of
// an infinite trace (the explainer's heading) and the timing of each
// transition of a timed trace. On a plain trace each prints exactly what
// the framework's printer prints; timing is printed only for timed traces
// (kind 2) in a timed model.
//
//   TracePlugin_ptr p = TimedTraceCompact_create();
//   TracePlugin_action(p, trace, opt);   // "[T : 0.0 - 2.5]" before step 2, ...
//
// The timed printers write, before step k > 1 (the transition from step
// k - 1): the compact table "[D]" when the two times are the same node, else
// "[T : from - to]"; the table "[D] " or "[T from - to] "; the explainer a
// discrete-transition line for a zero delay, else the time elapse with
// "diverging" as its start once the loop has begun, and the values of the
// non-continuous variables during the elapse.
#pragma once

#include "tessel/core/trace/plugins/TraceStdPlugins.h"

#include <utility>
#include <vector>

class InfiniteTraceExplainer : public TraceExplainer {
public:
  explicit InfiniteTraceExplainer(bool changes_only) : TraceExplainer(changes_only) {}
  void print_trace_info() override;
};

class InfiniteTraceTable : public TraceTable {
public:
  explicit InfiniteTraceTable(int style) : TraceTable(style) {}
};

class InfiniteTraceCompact : public TraceCompact {
public:
  InfiniteTraceCompact() = default;
};

class TimedTraceExplainer : public InfiniteTraceExplainer {
public:
  explicit TimedTraceExplainer(bool changes_only) : InfiniteTraceExplainer(changes_only) {}
  void print_transition(int step) override;
};

class TimedTraceTable : public InfiniteTraceTable {
public:
  explicit TimedTraceTable(int style) : InfiniteTraceTable(style) {}
  void print_transition(int step) override;
};

class TimedTraceCompact : public InfiniteTraceCompact {
public:
  TimedTraceCompact() = default;
  void print_transition(int step) override;
};

TracePlugin_ptr InfiniteTraceExplainer_create(bool changes_only);
TracePlugin_ptr InfiniteTraceTable_create(int style);
TracePlugin_ptr InfiniteTraceCompact_create();
TracePlugin_ptr TimedTraceExplainer_create(bool changes_only);
TracePlugin_ptr TimedTraceTable_create(int style);
TracePlugin_ptr TimedTraceCompact_create();
void InfiniteTraceExplainer_destroy(TracePlugin_ptr self);
void InfiniteTraceTable_destroy(TracePlugin_ptr self);
void InfiniteTraceCompact_destroy(TracePlugin_ptr self);
void TimedTraceExplainer_destroy(TracePlugin_ptr self);
void TimedTraceTable_destroy(TracePlugin_ptr self);
void TimedTraceCompact_destroy(TracePlugin_ptr self);

// The transition printed before step k (1-based, k > 1) of the plugin's
// trace: the from step k - 1 with its timing, the first loopback step when
// it lies at or before step `limit`, the step that follows the from step
// (the loop step after the last one) and its time.
struct TimedTransition {
  TraceIter from = nullptr;
  node_ptr from_time = nullptr;
  node_ptr delta = nullptr;
  node_ptr iota = nullptr;
  TraceIter loop = nullptr; // null when there is none up to the limit
  TraceIter to = nullptr;   // null when there is no following step
  node_ptr to_time = nullptr;
};
TimedTransition timed_trace_transition(TracePlugin_ptr plugin, int k, int limit);
// Whether the plugin prints the timing of its trace: a timed trace in a
// timed model.
bool timed_trace_plugin_shows_timing(TracePlugin_ptr plugin);
// The step whose non-continuous values belong to the time elapse of the
// transition: the from step when its iota is FALSE, else the following
// step when its iota is FALSE; null when neither, or when the from step's
// iota is unset.
TraceIter timed_trace_interval_step(TracePlugin_ptr plugin, const TimedTransition& t);
// The non-continuous state variables assigned at the step, with their
// values, in iteration order.
std::vector<std::pair<node_ptr, node_ptr>> timed_trace_noncontinuous_values(TracePlugin_ptr plugin,
                                                                            TraceIter step);
// Prints a time or delay of a step; nothing when it is unset.
void timed_trace_print_timing(TracePlugin_ptr plugin, node_ptr value);
// The explainer's heading of an infinite or timed trace: the framework's,
// then "Infinite Trace diverging symbols: a, b\n" when it has any.
void infinite_trace_print_trace_info(InfiniteTraceExplainer* plugin);
