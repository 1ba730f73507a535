// The standard trace printers: explainer, tables, compact table, empty.
#include "tessel/core/trace/plugins/TraceStdPlugins.h"

#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <unordered_map>

namespace {

// Show-defines as the bit that selects define sections in the masks.
unsigned sd(TracePlugin_ptr p) {
  // Yields 1 or 0 so that callers can shift it into a mask: with defines shown, sd << 5 is 32 and
  // adds a section to the input variables, and with defines hidden it is 0 and leaves the mask as
  // it was.
  return TraceOpt_show_defines(p->opt) ? 1u : 0u;
}

// Must run for a step before its values are read for printing. With defines hidden it leaves the
// step alone.
void evaluate_defines_if_shown(TracePlugin_ptr p, TraceIter step) {
  if (TraceOpt_show_defines(p->opt)) trace_step_evaluate_defines(p->trace, step);
}

// The value of a symbol at a step, or a dash.
void print_value_or_dash(TracePlugin_ptr p, TraceIter step, node_ptr symbol) {
  // Nil means that the step holds no value for the symbol. The dash keeps the cell from being
  // empty, so the columns can still be told apart.
  node_ptr v = Trace_step_get_value(p->trace, step, symbol);
  if (v != Nil)
    p->print_list(v);
  else
    OStream_printf(trace_plugin_out(p), "-");
}

// The value cell of a symbol: its value or a dash, then a tab.
void print_cell(TracePlugin_ptr p, TraceIter step, node_ptr symbol) {
  print_value_or_dash(p, step, symbol);
  OStream_printf(trace_plugin_out(p), "\t");
}

// Ends every name with a tab, the last one too, just as print_cell ends every value, so a header
// built here and its rows have the same number of columns.
void print_names(TracePlugin_ptr p, const std::vector<node_ptr>& symbols) {
  for (node_ptr s : symbols) {
    p->print_symbol(s);
    OStream_printf(trace_plugin_out(p), "\t");
  }
}

// Fills n cells of a row that do not apply to it, in the same form print_cell gives a missing
// value. With n = 0 nothing is written.
void print_dashes(TracePlugin_ptr p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    OStream_printf(trace_plugin_out(p), "-\t");
}

// Stops at the first assignment found, so the rest of the step is not walked. Visibility is not
// tested, so a true result does not promise that print_group will print a line for the same mask.
bool has_assignment(Trace_ptr trace, TraceIter step, TraceIteratorType mask) {
  TraceStepIter it;
  node_ptr symbol, value;
  TRACE_STEP_FOREACH(trace, step, mask, it, symbol, value) {
    return true;
  }
  return false;
}

} // namespace

// ---- Explainer ---------------------------------------------------------------

TraceExplainer::TraceExplainer(bool changes_only)
    : TracePlugin(changes_only ? "BASIC TRACE EXPLAINER - shows changes only"
                               : "BASIC TRACE EXPLAINER - shows all variables"),
      changes_only(changes_only) {}

void TraceExplainer::print_trace_info() {
  TesselEnv_ptr env = trace->environment;
  OStream_ptr out = trace_plugin_out(this);
  OStream_printf(out, "Trace Description: %s \n", Trace_get_desc(trace));
  OStream_printf(out, "Trace Type: %s \n", TraceType_to_string(env, Trace_get_type(trace)));
}

// Walks the slice once and writes up to three groups per step: defines of the transition, inputs,
// then the state with the function values. All the groups go through print_group, which applies
// the visibility and changes-only filters.
int TraceExplainer::action() {
  OStream_ptr out = trace_plugin_out(this);
  print_trace_info();
  // Paired with the decrease before the return. An early exit between the two would leave the
  // shared output stream indented for whoever prints next.
  OStream_inc_indent_size(out);

  // Stays at none when defines are hidden, and the loop then skips this group. Otherwise the
  // with-next option chooses between all combinatorial sections and the state-input defines alone.
  TraceIteratorType transitional = TRACE_ITER_NONE;
  if (TraceOpt_show_defines(opt))
    transitional =
        TraceOpt_show_defines_with_next(opt) ? TRACE_ITER_COMBINATORIAL : TRACE_ITER_SI_DEFINES;
  const TraceIteratorType inputs = TRACE_ITER_I_VARS | (sd(this) << 5);
  const TraceIteratorType states = TRACE_ITER_SF_VARS | (sd(this) << 4);

  std::unordered_map<node_ptr, node_ptr> last; // changes only: the last value printed
  // Captures the map by reference, so the last printed values carry over from group to group and
  // from step to step. Hidden symbols are skipped before the map is touched.
  auto print_group = [&](TraceIter step, TraceIteratorType mask) {
    TraceStepIter it;
    node_ptr symbol, value;
    TRACE_STEP_FOREACH(trace, step, mask, it, symbol, value) {
      if (!trace_plugin_is_visible_symbol(this, symbol)) continue;
      if (changes_only) {
        // emplace leaves an existing entry as it is, and fresh tells whether the symbol is new.
        // For x = 0, 0, 1 over three steps, the first is inserted and printed, the second is
        // skipped, and the third replaces the entry and is printed. Values are compared as node
        // pointers, not by structure.
        auto [pos, fresh] = last.emplace(symbol, value);
        if (!fresh && pos->second == value) continue;
        pos->second = value;
      }
      print_assignment(symbol, value);
    }
  };

  const int id = Trace_get_id(trace);
  const auto functions = trace_plugin_visible_functions(this);
  const TracePluginSlice slice = trace_plugin_slice(this);
  // The printed number moves in step with the iterator but starts at the slice's own first number,
  // so a slice that begins at step 3 prints labels from 3 on. The end of the slice is exclusive.
  int k = slice.first_number;
  for (TraceIter step = slice.first; step != slice.end; step = TraceIter_get_next(step), ++k) {
    evaluate_defines_if_shown(this, step);
    if (transitional != TRACE_ITER_NONE) print_group(step, transitional);
    // The inputs stored in step k are printed before state k, under the same number, since they
    // belong to the move into that state.
    if (has_assignment(trace, step, inputs)) {
      OStream_printf(out, "-> Input: %d.%d <-\n", id, k);
      print_group(step, inputs);
    }
    if (Trace_step_is_loopback(trace, step)) OStream_printf(out, "-- Loop starts here\n");
    // Step 1 has no step before it. A slice that starts later still prints the transition into its
    // first step.
    if (k >= 2) print_transition(k);
    OStream_printf(out, "-> State: %d.%d <-\n", id, k);
    // Function values do not depend on the step. They are printed under every state and bypass
    // print_group, so the changes-only filter does not apply to them.
    for (auto [function, value] : functions)
      print_assignment(function, value);
    print_group(step, states);
  }
  OStream_dec_indent_size(out);
  return 0;
}

// ---- Compact table -------------------------------------------------------------

TraceCompact::TraceCompact()
    : TracePlugin("TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion") {}

// Collects the symbol lists once, before any output, and uses the same lists for the header and
// for every row. The column order is inputs, functions, states, state-input defines; a change to
// the order in the header needs the same change in the row loop.
int TraceCompact::action() {
  OStream_ptr out = trace_plugin_out(this);
  const auto in = trace_plugin_visible_symbols(this, TRACE_ITER_I_VARS | (sd(this) << 5));
  const auto st = trace_plugin_visible_symbols(this, TRACE_ITER_SF_VARS | (sd(this) << 4));
  const auto si = trace_plugin_visible_symbols(this, sd(this) << 6);
  const auto functions = trace_plugin_visible_functions(this);

  OStream_printf(out, "Steps\\Vars\t");
  print_names(this, in);
  for (auto [function, value] : functions) {
    print_symbol(function);
    OStream_printf(out, "\t");
  }
  print_names(this, st);
  print_names(this, si);
  OStream_printf(out, "\n");

  const TracePluginSlice slice = trace_plugin_slice(this);
  int k = slice.first_number;
  for (TraceIter step = slice.first; step != slice.end; step = TraceIter_get_next(step), ++k) {
    evaluate_defines_if_shown(this, step);
    if (k >= 2) print_transition(k);
    OStream_printf(out, "Step%d\t", k);
    for (node_ptr s : in)
      print_cell(this, step, s);
    for (auto [function, value] : functions) {
      print_list(value);
      OStream_printf(out, "\t");
    }
    for (node_ptr s : st)
      print_cell(this, step, s);
    for (node_ptr s : si)
      print_cell(this, step, s);
    OStream_printf(out, "\n");
  }
  return 0;
}

// ---- Tables ------------------------------------------------------------------------

TraceTable::TraceTable(int style)
    : TracePlugin(style == TRACE_TABLE_TYPE_COLUMN ? "TRACE TABLE PLUGIN - symbols on column"
                                                   : "TRACE TABLE PLUGIN - symbols on row"),
      style(style) {}

namespace {

void table_on_columns(TracePlugin_ptr p) {
  OStream_ptr out = trace_plugin_out(p);
  const auto g1 = trace_plugin_visible_symbols(p, TRACE_ITER_SF_VARS | (sd(p) << 4));
  const auto g2 = trace_plugin_visible_symbols(p, sd(p) << 6);
  const auto g3 = trace_plugin_visible_symbols(p, TRACE_ITER_I_VARS | (sd(p) << 5));
  const auto functions = trace_plugin_visible_functions(p);

  OStream_printf(out, "Name\t");
  for (auto [function, value] : functions) {
    p->print_symbol(function);
    OStream_printf(out, "\t");
  }
  print_names(p, g1);
  print_names(p, g2);
  print_names(p, g3);
  OStream_printf(out, "\n");

  const TraceIter first_step = Trace_first_iter(p->trace);
  const TracePluginSlice slice = trace_plugin_slice(p);
  int k = slice.first_number;
  for (TraceIter step = slice.first; step != slice.end; step = TraceIter_get_next(step), ++k) {
    evaluate_defines_if_shown(p, step);
    if (k >= 2) {
      p->print_transition(k);
      OStream_printf(out, "\n");
    }
    if (step != first_step) {
      OStream_printf(out, "C%d\t", k);
      print_dashes(p, functions.size() + g1.size());
      for (node_ptr s : g2)
        print_cell(p, step, s);
      print_dashes(p, g3.size());
      OStream_printf(out, "\n");
      OStream_printf(out, "I%d\t", k);
      print_dashes(p, functions.size() + g1.size() + g2.size());
      for (node_ptr s : g3)
        print_cell(p, step, s);
      OStream_printf(out, "\n");
    }
    OStream_printf(out, "S%d\t", k);
    for (auto [function, value] : functions) {
      p->print_list(value);
      OStream_printf(out, "\t");
    }
    for (node_ptr s : g1)
      print_cell(p, step, s);
    print_dashes(p, g2.size() + g3.size());
    OStream_printf(out, "\n");
  }
}

void table_on_rows(TracePlugin_ptr p) {
  OStream_ptr out = trace_plugin_out(p);
  const TraceIter first_step = Trace_first_iter(p->trace);
  const TracePluginSlice slice = trace_plugin_slice(p);

  OStream_printf(out, "Step\t");
  int k = slice.first_number;
  for (TraceIter step = slice.first; step != slice.end; step = TraceIter_get_next(step), ++k) {
    // This pass over the header also evaluates the defines of every shown step. The symbol loops
    // below read values without evaluating anything, so they depend on the header loop running
    // first.
    evaluate_defines_if_shown(p, step);
    if (step != first_step) {
      p->print_transition(k);
      OStream_printf(out, "C%d\tI%d\t", k, k);
    }
    OStream_printf(out, "S%d\t", k);
  }
  OStream_printf(out, "\n");

  for (auto [function, value] : trace_plugin_visible_functions(p)) {
    p->print_symbol(function);
    OStream_printf(out, "\t");
    p->print_list(value);
    for (TraceIter step = TraceIter_get_next(slice.first); step != slice.end;
         step = TraceIter_get_next(step)) {
      OStream_printf(out, "\t-\t-\t");
      p->print_list(value);
    }
    OStream_printf(out, "\n");
  }
  for (node_ptr s : trace_plugin_visible_symbols(p, TRACE_ITER_SF_SYMBOLS)) {
    p->print_symbol(s);
    OStream_printf(out, "\t");
    print_value_or_dash(p, slice.first, s);
    for (TraceIter step = TraceIter_get_next(slice.first); step != slice.end;
         step = TraceIter_get_next(step)) {
      OStream_printf(out, "\t-\t-\t");
      print_value_or_dash(p, step, s);
    }
    OStream_printf(out, "\n");
  }
  for (node_ptr s : trace_plugin_visible_symbols(p, TRACE_ITER_SI_DEFINES)) {
    p->print_symbol(s);
    OStream_printf(out, "\t");
    // Here the leading dash stands for the state column of the step before, and the dash after the
    // loop for that of the last step. With steps 1 and 2 the cells are a dash for S1, the value
    // for C2, a dash for I2 and a dash for S2.
    for (TraceIter step = TraceIter_get_next(slice.first); step != slice.end;
         step = TraceIter_get_next(step)) {
      OStream_printf(out, "-\t");
      print_value_or_dash(p, step, s);
      OStream_printf(out, "\t-\t");
    }
    OStream_printf(out, "-\n");
  }
  for (node_ptr s : trace_plugin_visible_symbols(p, TRACE_ITER_I_SYMBOLS)) {
    p->print_symbol(s);
    OStream_printf(out, "\t");
    // Same layout as the loop above, with the value moved one column on: for steps 1 and 2 the
    // cells are S1 dash, C2 dash, I2 value, S2 dash.
    for (TraceIter step = TraceIter_get_next(slice.first); step != slice.end;
         step = TraceIter_get_next(step)) {
      OStream_printf(out, "-\t-\t");
      print_value_or_dash(p, step, s);
      OStream_printf(out, "\t");
    }
    OStream_printf(out, "-\n");
  }
}

} // namespace

// Unlike the explainer, neither layout calls print_trace_info, so the table starts directly with
// its header row.
int TraceTable::action() {
  if (style == TRACE_TABLE_TYPE_COLUMN)
    table_on_columns(this);
  else
    table_on_rows(this);
  return 0;
}

// Like the other create functions below, it returns a new heap object and keeps no pointer to it.
TracePlugin_ptr TraceExplainer_create(bool changes_only) {
  return new TraceExplainer(changes_only);
}

TracePlugin_ptr TraceTable_create(int style) {
  return new TraceTable(style);
}

TracePlugin_ptr TraceCompact_create() {
  return new TraceCompact();
}

TracePlugin_ptr TraceEmpty_create() {
  return new TraceEmpty();
}
