// The transient spans of an SMT monitor's heartbeats and the release of
// their nodes: a heartbeat's shared nodes, evaluation-cache entries and
// type-checker memos are transient (HeartbeatSpan); past QrxRV_release_nodes
// transient nodes RV_release_transient frees those no monitor holds, the
// monitor first saying what it holds and letting go of its encoders and
// memos, then making its encoders again.
#include "wardex/core/rvqrx/rvQrx_private.h"

using namespace rvqrx_internal;

namespace {

// The symbol tables and BDD encoders whose memos a heartbeat fills: the
// model's and each side's copy.
std::vector<BddEnc_ptr> monitor_encodings(QrxRV_monitor_ptr self) {
  std::vector<BddEnc_ptr> encs{self->bdd_enc};
  for (QrxRV_nonemptiness_ptr side : {self->side_pos, self->side_neg})
    if (side != nullptr && side->bdd_enc != nullptr) encs.push_back(side->bdd_enc);
  return encs;
}

TypeChecker_ptr checker_of(BddEnc_ptr enc) {
  return SymbTable_get_type_checker(BaseEnc_get_symb_table(BASE_ENC(enc)));
}

} // namespace

namespace rvqrx_internal {

HeartbeatSpan::HeartbeatSpan(QrxRV_monitor_ptr self)
    : self_(self), active_(self->side_pos != nullptr && self->side_neg != nullptr &&
                           !NodeMgr_in_transient_span(TesselEnv_nodes(self->environment))) {
  if (!active_) return;
  for (BddEnc_ptr enc : monitor_encodings(self_)) {
    BddEnc_start_transient_evaluation(enc);
    TypeChecker_start_transient(checker_of(enc));
  }
  NodeMgr_start_transient(TesselEnv_nodes(self_->environment));
}

HeartbeatSpan::~HeartbeatSpan() {
  if (!active_) return;
  TesselEnv_ptr env = self_->environment;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  NodeMgr_end_transient(nodes);
  for (BddEnc_ptr enc : monitor_encodings(self_)) {
    BddEnc_end_transient_evaluation(enc, RV_OBSERVATION_MEMO);
    TypeChecker_end_transient(checker_of(enc), RV_OBSERVATION_MEMO);
    if (TesselEnv_has_value(env, ENV_DEPENDENCY))
      FormulaDependency_bound_memo(TesselEnv_dependency(env), BaseEnc_get_symb_table(BASE_ENC(enc)),
                                   4 * RV_OBSERVATION_MEMO);
  }
  if (NodeMgr_transient_size(nodes) > self_->transient_held + QrxRV_release_nodes(env)) {
    RV_release_transient(env, self_->bdd_enc);
    self_->transient_held = NodeMgr_transient_size(nodes);
  }
}

} // namespace rvqrx_internal

void QrxRV_monitor::before_transient_release(std::vector<node_ptr>* held) {
  TesselEnv_ptr env = environment;
  // Every encoder lets go of its memos and every engine of its problem;
  // each side is set up again from its belief at its next step, with its
  // pending observations.
  for (QrxRV_nonemptiness_ptr side : {side_pos, side_neg}) {
    if (side == nullptr) continue;
    release_engine(env, side);
    if (side->enc != nullptr) {
      side->released_layers = committed_layers(side->enc);
      QrxEnc_destroy(side->enc);
      side->enc = nullptr;
    }
    if (side->prefix != nullptr) QrxEnc_destroy(side->prefix);
    side->prefix = nullptr;
    side->prefix_belief = Nil;
    side->prefix_steps = 0;
    side->broken = true;
    FlatHierarchy_clear_var_expr_associations(side->hierarchy);
    BddEnc_end_transient_evaluation(side->bdd_enc, 0);
    TypeChecker_end_transient(checker_of(side->bdd_enc), 0);
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(side->bdd_enc));
    if (TesselEnv_has_value(env, ENV_DEPENDENCY))
      FormulaDependency_bound_memo(TesselEnv_dependency(env), st, 0);
    SymbTable_clear_memos(st);
    for (node_ptr n : {side->belief, side->observed, side->unproved, side->assigns})
      held->push_back(n);
    for (ListIter_ptr it = NodeList_get_first_iter(side->observations); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      held->push_back(NodeList_get_elem_at(side->observations, it));
  }
  if (enc != nullptr) {
    released_layers = committed_layers(enc);
    QrxEnc_destroy(enc);
    enc = nullptr;
  }
  flat_memo.clear();
  for (SexpFsm_ptr fsm : {fsm_pos_sexp, fsm_neg_sexp})
    if (fsm != nullptr) FlatHierarchy_clear_var_expr_associations(SexpFsm_get_hierarchy(fsm));
  for (node_ptr n : {tableau_formula, vars_pos, vars_neg})
    held->push_back(n);
}

void QrxRV_monitor::after_transient_release() {
  TesselEnv_ptr env = environment;
  if (enc == nullptr) {
    enc = QrxEnc_create(bdd_enc, false);
    commit_layers(env, enc, released_layers);
  }
  for (QrxRV_nonemptiness_ptr side : {side_pos, side_neg}) {
    if (side == nullptr || side->enc != nullptr) continue;
    if (side->live_layer == nullptr || side->live_hierarchy == nullptr) {
      // No live signal to keep: the side makes its encoder and signal anew.
      drop_encoder(env, side);
      if (make_encoder(env, side, side->positive ? fsm_pos_sexp : fsm_neg_sexp) != 0)
        side->broken = true;
      continue;
    }
    side->enc = QrxEnc_create(side->bdd_enc, false);
    commit_layers(env, side->enc, side->released_layers);
  }
}

std::size_t QrxRV_release_nodes(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, QRXRV_RELEASE_NODES_KEY)) return QRXRV_RELEASE_NODES;
  return static_cast<std::size_t>(
      reinterpret_cast<std::uintptr_t>(TesselEnv_get_value(env, QRXRV_RELEASE_NODES_KEY)) - 1);
}

void QrxRV_set_release_nodes(TesselEnv_ptr env, std::size_t nodes) {
  if (TesselEnv_has_value(env, QRXRV_RELEASE_NODES_KEY))
    TesselEnv_remove_value(env, QRXRV_RELEASE_NODES_KEY);
  TesselEnv_set_value(env, QRXRV_RELEASE_NODES_KEY, reinterpret_cast<void*>(nodes + 1));
}
