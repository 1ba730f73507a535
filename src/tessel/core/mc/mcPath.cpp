// Witness paths owned by a check, and the counterexample traces made of
// them.
#include "tessel/core/mc/mcPath.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/bdd/mcTrace.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Holds a path as a list of cells, each carrying one BDD reference, from its first state to the
// printed counterexample. A path begins as one cell or as a complete list, grows at its head, and
// is turned oldest first once, when the trace is made. After that turn it must not be extended,
// since the flag stops a second reversal. The trace function only borrows the list, so the path
// object still frees it.
McPath::McPath(BddEnc_ptr enc) : enc_(enc) {}

// The BDDs go first, because free_list gives up the cells through which they are reached. Both
// managers are found through the encoding, which must therefore outlive the path.
McPath::~McPath() {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc_);
  for (node_ptr l = cells_; l != Nil; l = cdr(l))
    bdd_free(dd, reinterpret_cast<bdd_ptr>(car(l)));
  free_list(TesselEnv_nodes(EnvObject_get_environment(ENV_OBJECT(enc_))), cells_);
}

void McPath::start(bdd_ptr state) {
  NodeMgr_ptr nodes = TesselEnv_nodes(EnvObject_get_environment(ENV_OBJECT(enc_)));
  cells_ = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(state), Nil);
}

// The old cells are not freed because they live on as the tail of the longer list. A list that did
// not end in them would leave them and their BDDs without an owner.
void McPath::extend(node_ptr longer) {
  if (longer != Nil) cells_ = longer;
}

// Whatever the path held before is dropped without being freed, so this is meant for a path that
// is still empty. Setting the flag keeps oldest_first from turning the list round.
void McPath::set_oldest_first(node_ptr list) {
  cells_ = list;
  reversed_ = true;
}

// Cells s2, i1, s1 become s1, i1, s2. The flag makes later calls return the same list instead of
// turning it back. A pointer got from cells() before the first call no longer points to the head
// afterwards.
node_ptr McPath::oldest_first() {
  if (!reversed_) cells_ = reverse(cells_);
  reversed_ = true;
  return cells_;
}

void Mc_print_counterexample(TesselEnv_ptr env, Prop_ptr prop, BddEnc_ptr enc, McPath& path,
                             const char* desc) {
  SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(prop);
  if (scalar == nullptr) scalar = TesselEnv_sexp_fsm(env);
  Trace_ptr trace = Mc_create_trace_from_bdd_state_input_list(
      enc, SexpFsm_get_symbols_list(scalar), desc, TRACE_TYPE_COUNTEREXAMPLE, path.oldest_first());
  OStream_printf(StreamMgr_get_output_ostream(TesselEnv_streams(env)),
                 "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr traces = TesselEnv_traces(env);
  // The plugin call is not given the trace, so the manager must already have it by then. The
  // number for the property is likewise read only after registration.
  TraceMgr_register_trace(traces, trace);
  TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  Prop_set_trace(prop, Trace_get_id(trace));
}

PropPrintMethod mc_log_evaluating(TesselEnv_ptr env, Prop_ptr prop) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  const auto method = static_cast<PropPrintMethod>(get_prop_print_method(opts));
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_ptr log = TesselEnv_logger(env);
    Logger_log(log, "evaluating ");
    print_spec(Logger_get_ostream(log), prop, method);
    Logger_log(log, "\n");
  }
  return method;
}
