// The standard trace printers, registered by the trace manager under fixed
// numbers:
//   TraceExplainer  - one block per step, "-> State: t.k <-" and its values;
//                     with changes_only a value is printed only when it
//                     differs from the last one printed for its symbol
//   TraceTable      - a tab-separated table, symbols on columns (style 1) or
//                     on rows (any other style)
//   TraceCompact    - one row per step, symbols on columns
//   TraceEmpty      - prints nothing
#pragma once

#include "tessel/core/trace/plugins/TracePlugin.h"

class TraceExplainer : public TracePlugin {
public:
  explicit TraceExplainer(bool changes_only);
  int action() override;
  void print_trace_info() override;
  bool changes_only;
};

class TraceTable : public TracePlugin {
public:
  explicit TraceTable(int style);
  int action() override;
  int style;
};

class TraceCompact : public TracePlugin {
public:
  TraceCompact();
  int action() override;
};

class TraceEmpty : public TracePlugin {
public:
  TraceEmpty() : TracePlugin("Empty Trace Plugin") {}
  int action() override { return 0; }
};

TracePlugin_ptr TraceExplainer_create(bool changes_only);
TracePlugin_ptr TraceTable_create(int style);
TracePlugin_ptr TraceCompact_create();
TracePlugin_ptr TraceEmpty_create();

enum { TRACE_TABLE_TYPE_COLUMN = 1, TRACE_TABLE_TYPE_ROW = 2 };
