// The rarity simulation behind the engine interface, and the recoding of
// relationally encoded models: the working model is rebuilt node by node
// in a fresh manager, the guarding latch first, and every latch that stores
// an input gets that input conjoined with the guarding latch's next value.
#include "tenic3/sim/RaritySimulationProver.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/PatternRel2Fn.h"
#include "tenic3/sim/RaritySimulation.h"

namespace tenic3 {

RaritySimulationProver::RaritySimulationProver(const Options& options, Model* model,
                                               std::uint64_t prop_index)
    : options_(options), model_(model), own_model_(nullptr), prop_index_(prop_index),
      relenc_(options.rarity_relenc_opt), performed_relenc_(false), prove_time_(0),
      relenc_time_(0) {}

RaritySimulationProver::~RaritySimulationProver() {
  sim_.reset();
}

bool RaritySimulationProver::model_has_constraints() const {
  return model_->constraint() != model_->aig_mgr->aig_true();
}

Verdict RaritySimulationProver::prove() {
  ScopedTimer timer(&prove_time_);
  if (model_has_constraints()) return Verdict::UNDECIDED;
  if (relenc_) try_relenc_optimization();
  sim_ = std::make_unique<RaritySimulation>(options_, model_);
  if (model_->properties()[prop_index_].kind == Property::LIVENESS) return Verdict::UNDECIDED;
  sim_->prop_index = static_cast<int>(prop_index_);
  sim_->simulate();
  return sim_->cex_found ? Verdict::VIOLATED : Verdict::UNDECIDED;
}

void RaritySimulationProver::try_relenc_optimization() {
  ScopedTimer timer(&relenc_time_);
  PatternRel2Fn pattern(options_, *model_);
  performed_relenc_ = false;
  if (!pattern.has_init || !pattern.valid) return;

  Model recoded(nullptr);
  // Fresh variables of the recoded model (its next-state variables) must
  // not take an index of the working model's.
  recoded.next_var_index = model_->next_var_index;
  AigManager& dst = *recoded.aig_mgr;
  const AigManager& src = *model_->aig_mgr;
  const std::unordered_map<unsigned long, unsigned long> pairs = pattern.l2i_pairs;
  // Working-model node -> recoded literal; a node without an entry has no
  // translation.
  std::unordered_map<unsigned long, unsigned long> map;
  map[src.aig_true()] = dst.aig_true();
  for (unsigned long in : model_->inputs()) {
    const unsigned long v = dst.aig_var(AigManager::aig_var_index(in));
    recoded.add_aiger_input(v);
    map[AigManager::aig_positive(in)] = v;
  }
  for (unsigned long s : model_->statevars())
    map[AigManager::aig_positive(s)] = dst.aig_var(AigManager::aig_var_index(s));
  std::vector<unsigned long> ands;
  for (unsigned long id = 1; id <= src.node_count(); ++id)
    if (src.node_at(id)->right != 0) ands.push_back(AigManager::aig_lit(src.node_at(id)));
  std::sort(ands.begin(), ands.end(), aig_lt);
  for (unsigned long n : ands) {
    const AigManager::Aig_* node = AigManager::aig_node(n);
    auto x = map.find(AigManager::aig_positive(node->left));
    auto y = map.find(AigManager::aig_positive(node->right));
    if (x == map.end() || y == map.end()) continue;
    map[n] = dst.aig_and(x->second ^ (node->left & 1UL), y->second ^ (node->right & 1UL));
  }
  // The translation of a literal; 0 when its node has none.
  auto tr = [&map](unsigned long lit) -> unsigned long {
    auto it = map.find(AigManager::aig_positive(lit));
    return it == map.end() ? 0 : it->second ^ (lit & 1UL);
  };

  // The latches, the valid latch first, with their recoded initial values
  // and next-state functions.
  const unsigned long valid = AigManager::aig_positive(pattern.valid_latch);
  const unsigned long valid_next = tr(model_->next_value(valid));
  std::vector<unsigned long> latches{valid};
  for (unsigned long s : model_->statevars())
    if (AigManager::aig_positive(s) != valid) latches.push_back(AigManager::aig_positive(s));
  std::vector<std::pair<unsigned long, unsigned long>> defs;
  for (unsigned long s : latches) {
    const unsigned long f = model_->next_value(s);
    unsigned long next = s == valid ? valid_next : tr(f);
    if (s != valid && next && valid_next && pairs.count(AigManager::aig_positive(f)) != 0)
      next = dst.aig_and(valid_next, next);
    defs.emplace_back(tr(model_->init_value(s)), next);
  }
  std::vector<unsigned long> props;
  for (const Property& p : model_->properties())
    props.push_back(tr(p.formula));
  const unsigned long constraint = tr(model_->constraint());
  // A function over variables that are neither inputs nor latches has no
  // translation: such a model is simulated as it is.
  bool complete = constraint != 0;
  for (const auto& [init, next] : defs)
    complete = complete && init != 0 && next != 0;
  for (unsigned long p : props)
    complete = complete && p != 0;
  if (!complete) return;

  for (std::size_t i = 0; i < latches.size(); ++i)
    recoded.add_aiger_latch(map[latches[i]], defs[i].first, defs[i].second);
  for (std::size_t i = 0; i < props.size(); ++i)
    recoded.add_aiger_property(props[i], model_->properties()[i].kind);
  recoded.set_aiger_constraint(constraint);

  recoded.transfer_to(own_model_);
  model_ = &own_model_;
  performed_relenc_ = true;
}

int RaritySimulationProver::get_counterexample_trace(Trace* out) {
  if (!sim_) return -2;
  return sim_->get_counterexample_trace(out);
}

Stats RaritySimulationProver::get_stats() {
  Stats stats;
  if (!sim_) return stats;
  add_stat(stats, "performed_relenc_optimization", performed_relenc_ ? 1 : 0);
  add_stat(stats, "relenc_optimization_time", relenc_time_);
  Stats sim_stats = sim_->get_stats("");
  // prove_time goes before the last entry (the memory figure).
  stats.insert(stats.end(), sim_stats.begin(), sim_stats.end() - 1);
  add_stat(stats, "prove_time", prove_time_);
  stats.push_back(sim_stats.back());
  return stats;
}

} // namespace tenic3
