/*
 * Computes three-valued values for the nodes of an AIG, stored in one table indexed by node id.
 * The constructor collects the AND nodes in topological order, so one pass of propagate suffices
 * after the leaves are loaded. eval sets a starting state, and set_inputs then moves it one step
 * at a time. After a step the latches read as the new state, while the AND nodes still hold the
 * values computed from the old one.
 */
#include "tenic3/model/TernaryEvaluator.h"

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"

namespace tenic3 {

namespace {

xbool::value ternary_and(xbool::value a, xbool::value b) {
  if (a == xbool::FALSE || b == xbool::FALSE) return xbool::FALSE;
  if (a == xbool::TRUE && b == xbool::TRUE) return xbool::TRUE;
  return xbool::UNKNOWN;
}

} // namespace

TernaryEvaluator::TernaryEvaluator(const Model* model) : model_(model) {
  const AigManager* m = model->aig_mgr;
  // Ids are a topological order, and node_at walks them in increasing order.
  for (unsigned long id = 1; id <= m->node_count(); ++id) {
    const AigManager::Aig_* n = m->node_at(id);
    if (n->right != 0) and_nodes_.push_back(AigManager::aig_lit(n));
  }
  values_.assign(m->node_count() + 1, xbool::UNKNOWN);
}

xbool::value& TernaryEvaluator::entry(unsigned long lit) {
  const unsigned long id = AigManager::aig_id(lit);
  // Growing the table may move it, so a returned reference must be used before the next call of
  // entry.
  if (id >= values_.size()) values_.resize(id + 1, xbool::FALSE);
  return values_[id];
}

xbool::value TernaryEvaluator::value_of(unsigned long lit) {
  const xbool::value v = entry(lit);
  if (v == xbool::UNKNOWN || !AigManager::aig_is_negated(lit)) return v;
  // Unknown was returned above, since 1 - 2 would leave the value range.
  return 1 - v;
}

void TernaryEvaluator::propagate() {
  for (unsigned long lit : and_nodes_) {
    const AigManager::Aig_* n = AigManager::aig_node(lit);
    const xbool::value left = value_of(n->left);
    const xbool::value right = value_of(n->right);
    values_[n->id] = ternary_and(left, right);
  }
}

void TernaryEvaluator::eval(const std::vector<xbool::value>& state,
                            const std::vector<xbool::value>& inputs, bool use_init) {
  const auto& latches = model_->statevars();
  const auto& ins = model_->inputs();
  state_.clear();
  load(model_->aig_mgr->aig_true(), xbool::TRUE);
  for (std::size_t i = 0; i < state.size() && i < latches.size(); ++i) {
    load(latches[i], state[i]);
    state_.push_back(state[i]);
  }
  for (std::size_t j = 0; j < inputs.size() && j < ins.size(); ++j)
    load(ins[j], inputs[j]);
  propagate();
  if (!use_init || state_.empty()) return;
  // The initial values are all read before a latch is overwritten, because one may depend on
  // another latch.
  for (std::size_t k = 0; k < state_.size(); ++k)
    state_[k] = value_of(model_->init_value(latches[k]));
  for (std::size_t k = 0; k < state_.size(); ++k)
    load(latches[k], state_[k]);
}

void TernaryEvaluator::eval_default_inputs(const std::vector<xbool::value>& state) {
  eval(state, std::vector<xbool::value>(model_->inputs().size(), xbool::UNKNOWN), false);
}

void TernaryEvaluator::set_inputs(const std::vector<xbool::value>& inputs) {
  const auto& latches = model_->statevars();
  const auto& ins = model_->inputs();
  load(model_->aig_mgr->aig_true(), xbool::TRUE);
  for (std::size_t i = 0; i < state_.size(); ++i)
    load(latches[i], state_[i]);
  for (std::size_t j = 0; j < inputs.size() && j < ins.size(); ++j)
    load(ins[j], inputs[j]);
  propagate();
  if (state_.empty()) return;
  // Latches step simultaneously, hence two loops. If a and b take each other's value, 0, 1 becomes
  // 1, 0; with one loop b would read the new a and give 1, 1.
  for (std::size_t i = 0; i < state_.size(); ++i)
    state_[i] = value_of(model_->next_value(latches[i]));
  for (std::size_t i = 0; i < state_.size(); ++i)
    load(latches[i], state_[i]);
}

} // namespace tenic3
