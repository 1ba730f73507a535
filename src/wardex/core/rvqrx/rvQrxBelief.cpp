// State estimation over SMT monitors (rvQrxBelief.h). The current belief is
// the positive side's belief advanced as the heartbeat's fold advances it
// (rvQrxFold.cpp): the first pending observation constrains the belief itself,
// each later one the forward image, computed by solver-based quantifier
// elimination in the monitor's encoder. The listing
// enumerates models of the belief in an encoding of its own, each new model
// excluded by the negation of the last assignment.
#include "wardex/core/rvqrx/rvQrxBelief.h"

#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "qrx/api/quorix.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>
#include <vector>

namespace {

// The image of the states through the positive machine, over current-state
// variables. The monitor's encoder carries no assertion between its
// queries: each starts from a reset.
node_ptr image(QrxRV_monitor_ptr self, node_ptr states) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  QrxEnc_reset_assertions(self->enc);
  node_ptr r = ExprMgr_and(em, states, qrx_rv_transition_formula(self->fsm_pos_sexp));
  r = Compile_FlattenSexpExpandDefine(self->symb_table, r, Nil);
  r = ExprMgr_move_next_to_leaves(em, self->symb_table, r);
  node_ptr q =
      NodeMgr_find_node(TesselEnv_nodes(env), EXIST, qrx_rv_moving_vars(self, self->vars_pos), r);
  QeQrxOpts opts = Qe_Qrx_get_opts(TesselEnv_options(env));
  opts.engine = QE_QRX_LW;
  node_ptr next = Qe_Qrx_quantifier_elimination_extended(opts, env, self->enc, q);
  return ExprMgr_remove_next(em, self->symb_table, next);
}

// The model's variables that are not observable.
NodeList_ptr unobservables(QrxRV_monitor_ptr self) {
  NodeList_ptr hidden = NodeList_create();
  NodeList_ptr all = self->model_vars;
  for (ListIter_ptr it = NodeList_get_first_iter(all); all != nullptr && !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(all, it);
    if (self->observables == nullptr || !NodeList_belongs_to(self->observables, v))
      NodeList_append(hidden, v);
  }
  return hidden;
}

// A separate encoding over the monitor's BDD encoding with every layer of
// the monitor's encoding and an interpolation group made current,
// destroyed with the holder.
struct SeparateEncoding {
  QrxEnc_ptr enc = nullptr;
  explicit SeparateEncoding(QrxEnc_ptr monitor_enc) {
    enc = QrxEnc_create_ext(QrxEnc_get_bdd_enc(monitor_enc), true,
                            QrxEnc_get_frozen_var_optimization(monitor_enc), nullptr);
    std::vector<const char*> names(BaseEnc_get_committed_layer_names(BASE_ENC(monitor_enc)));
    for (const char* name : names)
      if (!BaseEnc_layer_occurs(BASE_ENC(enc), name)) BaseEnc_commit_layer(BASE_ENC(enc), name);
    qrx_env solver = QrxEnc_get_environment(enc);
    qrx_set_itp_group(solver, qrx_create_itp_group(solver));
  }
  ~SeparateEncoding() { QrxEnc_destroy(enc); }
  SeparateEncoding(const SeparateEncoding&) = delete;
  SeparateEncoding& operator=(const SeparateEncoding&) = delete;
};

// The first step's state and frozen assignments of a trace made from the
// solver's model over the variables.
node_ptr model_assignment(QrxEnc_ptr enc, NodeList_ptr vars) {
  Trace_ptr trace =
      Qrx_create_trace_from_qrx_model(enc, vars, TRACE_TYPE_SIMULATION, "QRX Simulation", 0);
  if (trace == nullptr) return Nil;
  node_ptr a = TraceUtils_fetch_as_sexp(trace, Trace_first_iter(trace), TRACE_ITER_SF_VARS);
  Trace_destroy(trace);
  return a;
}

} // namespace

node_ptr qrx_rv_current_belief_states(QrxRV_monitor_ptr self) {
  QrxRV_nonemptiness_ptr side = self->side_pos;
  if (side == nullptr)
    return qrx_rv_negate_past_vars(
        self, FlatHierarchy_get_init(SexpFsm_get_hierarchy(self->fsm_pos_sexp)));
  // A fold leaves the belief one transition past the last observed states.
  if (side->count == 0 && side->observed != Nil) return side->observed;
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  node_ptr belief = side->belief;
  bool first = true;
  for (ListIter_ptr it = NodeList_get_first_iter(side->observations); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    if (!first) belief = image(self, belief);
    first = false;
    node_ptr obs = NodeList_get_elem_at(side->observations, it);
    belief = ExprMgr_and(em, belief, Compile_FlattenSexpExpandDefine(self->symb_table, obs, Nil));
  }
  return belief;
}

NodeList_ptr QrxRV_get_unobservable_belief_states(QrxRV_monitor_ptr self) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeList_ptr result = NodeList_create();
  NodeList_ptr hidden = unobservables(self);
  struct ListHolder {
    NodeList_ptr list;
    ~ListHolder() { NodeList_destroy(list); }
  } hold{hidden};
  const int bound = opt_shown_states_level(TesselEnv_options(env));
  if (NodeList_get_length(hidden) == 0 || bound <= 0) return result;
  node_ptr belief = qrx_rv_current_belief_states(self);
  SeparateEncoding separate(self->enc);
  QrxEnc_ptr enc = separate.enc;
  QrxEnc_assert_expr(enc, QrxEnc_expr_to_timed_expr(enc, belief, 0));
  if (QrxEnc_solve(enc) == 0) return result;
  for (int count = 0; count < bound; ++count) {
    node_ptr assignment = model_assignment(enc, hidden);
    if (assignment == Nil) break;
    NodeList_append(result, assignment);
    QrxEnc_assert_expr(enc, QrxEnc_expr_to_timed_expr(enc, ExprMgr_not(em, assignment), 0));
    if (QrxEnc_solve(enc) == 0) break;
  }
  return result;
}

bool QrxRV_is_constraint_consistent_with_belief_states(QrxRV_monitor_ptr self,
                                                       node_ptr constraint) {
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  node_ptr belief = qrx_rv_current_belief_states(self);
  node_ptr flat = Compile_FlattenSexpExpandDefine(self->symb_table, constraint, Nil);
  QrxEnc_reset_assertions(self->enc);
  QrxEnc_assert_expr(self->enc,
                     QrxEnc_expr_to_timed_expr(self->enc, ExprMgr_and(em, belief, flat), 0));
  const bool sat = QrxEnc_solve(self->enc) == 1;
  QrxEnc_reset_assertions(self->enc);
  return sat;
}
