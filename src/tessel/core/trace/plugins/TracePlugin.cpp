// The base of trace plugins: the description, the protected run of an
// action, the default printing slots and the visibility cache.
#include "tessel/core/trace/plugins/TracePlugin.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/compile/symb_table/NodeAnonymizerST.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/trace/pkg_trace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

// A plugin deletes itself here, so it must have been allocated with new.
void TracePlugin::finalize(void*) {
  delete this;
}

// Reaching this body means that a concrete plugin did not override the slot.
int TracePlugin::action() {
  error_unreachable_code();
}

void TracePlugin::print_symbol(node_ptr symbol) {
  TesselEnv_ptr env = trace->environment;
  // Values reach this method too, through print_list, so one test here anonymises both sides of an
  // assignment.
  if (anonymizer != nullptr)
    symbol = NodeAnonymizerBase_map_expr(NODE_ANONYMIZER_BASE(anonymizer), symbol);
  OStream_nprintf(trace_plugin_out(this), TesselEnv_wff_printer(env), "%N", symbol);
}

// UNION(1, UNION(2, 3)) prints as "1, 2, 3": the loop prints each left side and a separator, and
// the last element is printed after it. Nil prints nothing.
void TracePlugin::print_list(node_ptr value) {
  // Sets are right-leaning UNION chains: walk them without recursion.
  while (value != Nil && node_get_type(value) == UNION) {
    print_symbol(car(value));
    OStream_printf(trace_plugin_out(this), ", ");
    value = cdr(value);
  }
  if (value != Nil) print_symbol(value);
}

void TracePlugin::print_assignment(node_ptr symbol, node_ptr value) {
  OStream_printf(trace_plugin_out(this), "  ");
  print_symbol(symbol);
  OStream_printf(trace_plugin_out(this), " = ");
  // Goes through the virtual slot, so a plugin that overrides print_list also changes how values
  // look in assignments.
  print_list(value);
  OStream_printf(trace_plugin_out(this), "\n");
}

int TracePlugin_action(TracePlugin_ptr self, Trace_ptr trace, TraceOpt_ptr opt) {
  const int from = TraceOpt_from_here(opt);
  const int to = TraceOpt_to_here(opt);
  // Zero means an open end, so only two given bounds are compared: 4 to 2 is an error, 4 to 0 is
  // not. The check comes before the plugin's fields are set and outside the recovery point below,
  // so this error is not turned into -1.
  if (from != 0 && to != 0 && to < from)
    ErrorMgr_internal_error(TesselEnv_errors(trace->environment),
                            "%s:%d:%s: invalid range detected (%d-%d). Aborting dump", __FILE__,
                            __LINE__, __func__, from, to);
  TesselEnv_ptr env = trace->environment;
  // Cached answers hold for one set of options only, so none may carry over from an earlier
  // action.
  self->visibility.clear();
  self->trace = trace;
  if (TraceOpt_obfuscate(opt))
    self->anonymizer = NodeAnonymizerST_create(env, nullptr, 1000, Trace_get_symb_table(trace));
  self->opt = opt;
  // Stays -1 unless the action returns normally, in which case it takes the action's own result.
  int result = -1;
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] { result = self->action(); }) != 0) result = -1;
  // Must come before opt is cleared, since trace_plugin_out reads the stream from it. It also runs
  // after a failed action, so what was printed up to the error is written out.
  OStream_flush(trace_plugin_out(self));
  self->visibility.clear();
  self->trace = nullptr;
  self->opt = nullptr;
  if (self->anonymizer != nullptr) {
    NodeAnonymizerST_destroy(self->anonymizer);
    self->anonymizer = nullptr;
  }
  return result;
}

const char* TracePlugin_get_desc(const TracePlugin* self) {
  return self->desc.c_str();
}

void TracePlugin_destroy(TracePlugin_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void TracePlugin_print_symbol(TracePlugin_ptr self, node_ptr symbol) {
  self->print_symbol(symbol);
}

void TracePlugin_print_list(TracePlugin_ptr self, node_ptr value) {
  self->print_list(value);
}

void TracePlugin_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value) {
  self->print_assignment(symbol, value);
}

void TracePlugin_print_trace_info(TracePlugin_ptr self) {
  self->print_trace_info();
}

void TracePlugin_print_transition(TracePlugin_ptr self, int step) {
  self->print_transition(step);
}

// Works only during an action, as it needs trace and opt. The cache is keyed by node pointer and
// saves printing and matching the name again at every step.
bool trace_plugin_is_visible_symbol(TracePlugin_ptr self, node_ptr symbol) {
  auto it = self->visibility.find(symbol);
  if (it != self->visibility.end()) return it->second;
  const bool visible = TracePkg_is_visible_symbol(self->trace->environment, self->opt, symbol);
  self->visibility.emplace(symbol, visible);
  return visible;
}

OStream_ptr trace_plugin_out(TracePlugin_ptr self) {
  return self->opt->output;
}

// The end is exclusive: from 2 to 4 gives step 2 as first and the step after 4 as end, so steps 2,
// 3 and 4 are shown. With both bounds 0 the slice starts at the first step, numbered 1, and its
// end is null.
TracePluginSlice trace_plugin_slice(TracePlugin_ptr self) {
  const int from = TraceOpt_from_here(self->opt);
  const int to = TraceOpt_to_here(self->opt);
  TracePluginSlice s;
  s.first = from > 0 ? Trace_ith_iter(self->trace, from) : Trace_first_iter(self->trace);
  s.end = to > 0 ? TraceIter_get_next(Trace_ith_iter(self->trace, to)) : nullptr;
  s.first_number = from > 0 ? from : 1;
  return s;
}

// Symbols keep the order in which the trace iterates over them.
std::vector<node_ptr> trace_plugin_visible_symbols(TracePlugin_ptr self, TraceIteratorType mask) {
  std::vector<node_ptr> r;
  TraceSymbolsIter it;
  node_ptr symbol;
  TRACE_SYMBOLS_FOREACH(self->trace, mask, it, symbol) {
    if (trace_plugin_is_visible_symbol(self, symbol)) r.push_back(symbol);
  }
  return r;
}

std::vector<std::pair<node_ptr, node_ptr>> trace_plugin_visible_functions(TracePlugin_ptr self) {
  std::vector<std::pair<node_ptr, node_ptr>> r;
  NodeList_ptr values = Trace_rigidfunctions_get_values(self->trace);
  for (ListIter_ptr i = NodeList_get_first_iter(values); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    // The function is the left side of the node and its value the right side; only the function
    // decides visibility.
    node_ptr eq = NodeList_get_elem_at(values, i); // function = value
    if (trace_plugin_is_visible_symbol(self, car(eq))) r.emplace_back(car(eq), cdr(eq));
  }
  // The list was obtained for this call and is released here; the returned pairs hold the nodes
  // themselves, not the list's cells.
  NodeList_destroy(values);
  return r;
}
