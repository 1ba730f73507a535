// Start-up and shut-down of the trace package, the default plugin and its
// option trigger, and the filter of visible symbols.
#include "tessel/core/trace/pkg_trace.h"

#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/exec/BaseEvaluator.h"
#include "tessel/core/trace/exec/BaseTraceExecutor.h"
#include "tessel/core/trace/loaders/TraceXmlLoader.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The same name is used to add the trigger in TracePkg_init and to remove it in TracePkg_quit, so
// the two calls have to stay in step.
constexpr const char* OPT_DEFAULT_TRACE = "default_trace_plugin";

// The option's value as a plugin number, or -9999 when it is not a number.
int plugin_number(const char* value) {
  // Every rejected text gives -9999, which is negative and so is refused by the range check of
  // TracePkg_set_default_trace_plugin with its usual message.
  if (value == nullptr) return -9999;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(value, &end, 10);
  // The whole text must be one number that fits an int: "3" gives 3, while "3x" leaves end on the
  // 'x' and "" leaves end at value, so both are rejected. The INT_MIN and INT_MAX tests matter
  // where long is wider than int, since the cast below would otherwise change the number.
  if (end == value || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return -9999;
  return static_cast<int>(v);
}

// The trigger is registered with the environment as its argument, not the trace manager. It looks
// the manager up at each call, so it keeps working after TracePkg_init has put a new manager in
// place.
bool default_plugin_trigger(OptsHandler_ptr, const char*, const char* value, Trigger_Action action,
                            void* arg) {
  // Actions other than setting a value are accepted without touching the default plugin.
  if (action != ACTION_SET) return true;
  TesselEnv_ptr env = static_cast<TesselEnv_ptr>(arg);
  return TracePkg_set_default_trace_plugin(TesselEnv_traces(env), plugin_number(value));
}

// The node that names a symbol for display.
node_ptr display_name(node_ptr n) {
  // Peels one layer per turn until a printable name is left. For an ARRAY over a DOT whose right
  // side is the atom x, the walk goes ARRAY, DOT, x and returns x, so the index and the qualifier
  // play no part in the visibility test.
  for (;;) {
    switch (node_get_type(n)) {
    case CONTEXT:
      n = cdr(n);
      break;
    case ARRAY:
    case NFUNCTION:
      n = car(n);
      break;
    case DOT:
      // A DOT that ends in a number is returned whole, because the number alone would not name
      // anything and NUMBER is not a case of this switch: going on to it would reach the error
      // stop.
      if (node_get_type(cdr(n)) == NUMBER) return n;
      n = cdr(n);
      break;
    case ATOM:
    case BIT:
      return n;
    default:
      error_unreachable_code_at("tessel/core/trace/pkg_trace", __LINE__,
                                "TracePkg_is_visible_symbol");
    }
  }
}

// The flattened model's symbols become the trace manager's layer "model".
void register_model_layer(TesselEnv_ptr env) {
  TraceMgr_register_layer(TesselEnv_traces(env), "model");
}

} // namespace

// Can be called again on an environment that already has a manager: the old one is taken out and
// destroyed before the new one is made and stored.
void TracePkg_init(TesselEnv_ptr env) {
  if (TesselEnv_has_value(env, ENV_TRACE_MGR))
    TraceMgr_destroy(TRACE_MGR(TesselEnv_remove_value(env, ENV_TRACE_MGR)));
  TraceMgr_ptr mgr = TraceMgr_create(env);
  TesselEnv_set_value(env, ENV_TRACE_MGR, mgr);
  TraceMgr_init_plugins(mgr);
  TraceMgr_register_evaluator(mgr, BaseEvaluator_create());
  if (OptsHandler_ptr opts = TesselEnv_options(env))
    OptsHandler_add_option_trigger(opts, OPT_DEFAULT_TRACE, default_plugin_trigger, env);
  // The hook finds the manager through the environment when it is called, so it is installed once
  // the new manager is stored.
  CompileFlatten_set_model_layer_hook(env, register_model_layer);
}

// Undoes TracePkg_init. The hook and the trigger go first, since both look up the manager that is
// destroyed last.
void TracePkg_quit(TesselEnv_ptr env) {
  CompileFlatten_set_model_layer_hook(env, nullptr);
  if (OptsHandler_ptr opts = TesselEnv_options(env))
    OptsHandler_remove_option_trigger(opts, OPT_DEFAULT_TRACE, default_plugin_trigger);
  if (TesselEnv_has_value(env, ENV_TRACE_MGR)) {
    // The plugins are shut down while the manager is still stored in the environment, because this
    // call fetches it from there; the next line takes it out.
    TraceMgr_quit_plugins(TesselEnv_traces(env));
    TraceMgr_destroy(TRACE_MGR(TesselEnv_remove_value(env, ENV_TRACE_MGR)));
  }
}

bool TracePkg_set_default_trace_plugin(TraceMgr_ptr mgr, int n) {
  StreamMgr_ptr sm = TesselEnv_streams(mgr->environment);
  // Also catches the -9999 that plugin_number gives for text that is not a number. On either
  // failure the current default stays as it was.
  if (n < 0) {
    StreamMgr_print_error(sm, "Error: Not a proper plugin to show a trace \n");
    return false;
  }
  // Plugins are numbered from 0, so with 3 plugins the accepted numbers are 0 to 2.
  if (n >= TraceMgr_get_plugin_size(mgr)) {
    StreamMgr_print_error(sm, "Error: Plugin %d is not currently available\n", n);
    return false;
  }
  TraceMgr_set_default_plugin(mgr, n);
  return true;
}

int TracePkg_get_default_trace_plugin(TraceMgr_ptr mgr) {
  return TraceMgr_get_default_plugin(mgr);
}

// The options are read into one TraceOpt for the whole pass and released at the end. The caller
// owns the returned list; its elements are the same nodes as in the input, which is left
// unchanged.
NodeList_ptr TracePkg_get_filtered_symbols(TesselEnv_ptr env, NodeList_ptr symbols) {
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  NodeList_ptr r = NodeList_create();
  for (ListIter_ptr i = NodeList_get_first_iter(symbols); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr sym = NodeList_get_elem_at(symbols, i);
    if (TracePkg_is_visible_symbol(env, opt, sym)) NodeList_append(r, sym);
  }
  TraceOpt_destroy(opt);
  return r;
}

bool TracePkg_is_visible_symbol(TesselEnv_ptr env, TraceOpt_ptr opt, node_ptr symbol) {
  char* text = sprint_node(TesselEnv_wff_printer(env), display_name(symbol));
  // The printed text is copied so that the buffer can be freed at once, before the several returns
  // below.
  const std::string name = text;
  std::free(text);
  const char* prefix = TraceOpt_hiding_prefix(opt);
  // The prefix is tested before the regular expression, so a name it hides stays hidden even if
  // the expression would match. With the prefix "__", a qualified symbol whose last part is "__x"
  // is hidden.
  if (prefix != nullptr && name.compare(0, std::strlen(prefix), prefix) == 0) return false;
  // regexec finds a match anywhere in the name, so a pattern has to carry its own anchors to cover
  // the whole name.
  if (regex_t* re = TraceOpt_regexp(opt)) return regexec(re, name.c_str(), 0, nullptr, 0) == 0;
  return true;
}

namespace {

// Runs one kind of executor with the verbosity and output of the run, then
// gives the executor back its own.
int execute_with(TraceMgr_ptr mgr, BaseTraceExecutor_ptr executor, FILE* out, int verbosity, int n,
                 int (*run)(TraceMgr_ptr, BaseTraceExecutor_ptr, int, int)) {
  // A null executor from the callers' lookup ends here with the result 1, before anything is run.
  if (executor == nullptr) return 1;
  const int old_verbosity = executor->verbosity;
  FILE* const old_out = executor->output_stream;
  BaseTraceExecutor_set_verbosity(executor, verbosity);
  if (out != nullptr) BaseTraceExecutor_set_output_stream(executor, out);
  // The range is inclusive and 1-based: n = 3 gives 3 to 3, and n = 0 with 5 registered traces
  // gives 1 to 5.
  const int first = n == 0 ? 1 : n;
  const int last = n == 0 ? TraceMgr_get_size(mgr) : n;
  const int result = run(mgr, executor, first, last);
  // The executor belongs to the manager and is shared between runs, so both saved fields are put
  // back, the stream even when out was null and it was not changed.
  executor->verbosity = old_verbosity;
  executor->output_stream = old_out;
  return result;
}

} // namespace

int TracePkg_execute_traces(TesselEnv_ptr, TraceMgr_ptr mgr, FILE* out, const char* executor,
                            int verbosity, int n) {
  BaseTraceExecutor_ptr e = executor != nullptr
                                ? TraceMgr_get_complete_trace_executor(mgr, executor)
                                : TraceMgr_get_default_complete_trace_executor(mgr);
  // Complete and partial execution differ only in the lookup of the executor and in the function
  // passed here.
  return execute_with(mgr, e, out, verbosity, n, TraceMgr_execute_traces);
}

int TracePkg_execute_partial_traces(TesselEnv_ptr, TraceMgr_ptr mgr, FILE* out,
                                    const char* executor, int verbosity, int n) {
  BaseTraceExecutor_ptr e = executor != nullptr ? TraceMgr_get_partial_trace_executor(mgr, executor)
                                                : TraceMgr_get_default_partial_trace_executor(mgr);
  return execute_with(mgr, e, out, verbosity, n, TraceMgr_execute_partial_traces);
}

Trace_ptr TracePkg_read_trace(TesselEnv_ptr, SexpFsm_ptr sexp_fsm, const char* path,
                              bool halt_on_undefined, bool halt_on_wrong_section) {
  TraceXmlLoader_ptr loader = TraceXmlLoader_create(path, halt_on_undefined, halt_on_wrong_section);
  Trace_ptr trace = TraceLoader_load_trace(loader, SexpFsm_get_symb_table(sexp_fsm),
                                           SexpFsm_get_symbols_list(sexp_fsm));
  // The loader is needed only for the load and is destroyed on success and failure alike; a null
  // trace is passed on to the caller.
  TraceXmlLoader_destroy(loader);
  return trace;
}
