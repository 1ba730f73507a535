// Bit-parallel simulation of a model's AIG over any value algebra: every
// node holds one value (a vector of bits, one per simulated copy of the
// model), AND nodes are evaluated in node-number order, and a step moves
// every latch to its next-state value.
//
//   tenic3::GenModelSim<VM> sim(&model);
//   sim.init();                          // latches at their initial values
//   sim.step(inputs);                    // one value per input
//   auto state = sim.get_states();       // one value per latch
//
// The value algebra VM provides `Value`, `one()`, `zero()`, `negate(v)` and
// `conj(out, a, b)`. After a step the AND nodes hold the values of the state
// before the step under that step's inputs, the latch nodes the state after
// it. The model is read, never changed, and must outlive the simulator.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"

namespace tenic3 {

template <class VM> class GenModelSim {
public:
  typedef typename VM::Value Value;

  explicit GenModelSim(const Model* model) : model_(model) {
    const AigManager* m = model->aig_mgr;
    for (unsigned long id = 1; id <= m->node_count(); ++id) {
      const AigManager::Aig_* n = m->node_at(id);
      if (n->right != 0) and_nodes_.push_back(AigManager::aig_lit(n));
    }
    std::sort(and_nodes_.begin(), and_nodes_.end(), aig_lt);
    nodes_.assign(m->node_count() + 1, vm_.zero());
  }

  // Latches at their initial values: all ones for the constant true, all
  // zeros otherwise (uninitialised latches included); inputs all zeros.
  void init() {
    const AigManager* m = model_->aig_mgr;
    std::vector<Value> values;
    values.reserve(model_->statevars().size());
    for (unsigned long s : model_->statevars())
      values.push_back(model_->init_value(s) == m->aig_true() ? vm_.one() : vm_.zero());
    load(values);
  }

  // eval with every input all zeros.
  void load(const std::vector<Value>& latches) {
    eval(latches, std::vector<Value>(model_->inputs().size(), vm_.zero()));
  }

  // Makes the latch values current and evaluates every AND node under the
  // given inputs; the latches do not move.
  void eval(const std::vector<Value>& latches, const std::vector<Value>& inputs) {
    latches_ = latches;
    load_leaves(inputs);
    eval_ands();
  }

  // One step under the inputs: evaluates, then moves every latch to the
  // value of its next-state function (all computed before any is stored).
  void step(const std::vector<Value>& inputs) {
    load_leaves(inputs);
    eval_ands();
    const std::vector<unsigned long>& latches = model_->statevars();
    std::vector<Value> next(latches.size());
    for (std::size_t i = 0; i < latches.size(); ++i)
      next[i] = value_of(model_->next_value(latches[i]));
    latches_ = std::move(next);
    for (std::size_t i = 0; i < latches.size(); ++i)
      entry(latches[i]) = latches_[i];
  }

  // The latch node values, in latch order.
  std::vector<Value> get_states() {
    std::vector<Value> out;
    out.reserve(model_->statevars().size());
    for (unsigned long s : model_->statevars())
      out.push_back(entry(s));
    return out;
  }

  // The value of a literal: its node's entry, complemented for a negated
  // literal.
  Value value_of(unsigned long lit) {
    Value v = entry(lit);
    if (AigManager::aig_is_negated(lit)) vm_.negate(v);
    return v;
  }

  // The entry of a literal's node; nodes made after construction start at
  // all zeros.
  Value& entry(unsigned long lit) {
    const unsigned long id = AigManager::aig_id(lit);
    if (id >= nodes_.size()) nodes_.resize(id + 1, vm_.zero());
    return nodes_[id];
  }

private:
  void load_leaves(const std::vector<Value>& inputs) {
    entry(model_->aig_mgr->aig_true()) = vm_.one();
    const std::vector<unsigned long>& latches = model_->statevars();
    for (std::size_t i = 0; i < latches.size() && i < latches_.size(); ++i)
      entry(latches[i]) = latches_[i];
    const std::vector<unsigned long>& ins = model_->inputs();
    for (std::size_t j = 0; j < ins.size() && j < inputs.size(); ++j)
      entry(ins[j]) = inputs[j];
  }

  void eval_ands() {
    for (unsigned long lit : and_nodes_)
      eval_and(AigManager::aig_node(lit));
  }

  void eval_and(const AigManager::Aig_* n) {
    fanin0_ = entry(n->left);
    if (AigManager::aig_is_negated(n->left)) vm_.negate(fanin0_);
    fanin1_ = entry(n->right);
    if (AigManager::aig_is_negated(n->right)) vm_.negate(fanin1_);
    vm_.conj(entry(AigManager::aig_lit(n)), fanin0_, fanin1_);
  }

  const Model* model_;                   // the model simulated; not owned
  VM vm_;                                // the value algebra
  std::vector<Value> latches_;           // current latch values, in latch order
  std::vector<Value> nodes_;             // one value per node number
  std::vector<unsigned long> and_nodes_; // every AND node, by increasing node number
  Value fanin0_, fanin1_;                // the fanins of the AND node being evaluated
};

} // namespace tenic3
