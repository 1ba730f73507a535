/*
 * Copies a model into another manager, optionally limited to a set of kept nodes, and uses that
 * copy to cut a model down to the logic its properties and constraint depend on. Constants, inputs
 * and latches are mapped first, then gates in id order, and last the latch functions, properties
 * and constraint that read those gates. The reduction gathers its kept nodes with a worklist,
 * copies into a temporary model and moves that into the stored result.
 */
#include "tenic3/model/Coi.h"

#include <algorithm>

#include "tenic3/aig/AigManager.h"

namespace tenic3 {

void rebuild_model(const Model* src, Model* dst,
                   std::unordered_map<unsigned long, unsigned long>& map,
                   const std::unordered_set<unsigned long>* keep,
                   const std::vector<unsigned long>* init, const std::vector<Property>* props) {
  AigManager& s = *src->aig_mgr;
  AigManager& d = *dst->aig_mgr;
  auto retained = [keep](unsigned long node) { return !keep || keep->count(node) != 0; };
  // The destination image of a source literal; 0 for an unmapped node.
  auto image = [&map](unsigned long lit) -> unsigned long {
    if (lit == 0) return 0;
    auto it = map.find(AigManager::aig_positive(lit));
    if (it == map.end() || it->second == 0) return 0;
    // The low bit is the sign: a node mapped to 12 gives 13 for its negation, and one mapped to 13
    // gives 12.
    return it->second ^ (lit & 1UL);
  };

  map[s.aig_true()] = d.aig_true();
  for (unsigned long v : src->inputs()) {
    if (!retained(v)) continue;
    unsigned long dv = d.aig_var(AigManager::aig_var_index(v));
    dst->add_aiger_input(dv);
    map[v] = dv;
  }
  for (unsigned long v : src->statevars()) {
    if (!retained(v)) continue;
    auto it = map.find(v);
    if (it == map.end()) {
      map[v] = d.aig_var(AigManager::aig_var_index(v));
      continue;
    }
    // The entry is still a source literal and must become a destination literal before a gate
    // reads it. Chains are not followed: with a replaced by b and b by false, uses of a become the
    // variable b.
    unsigned long u = it->second;
    if (u == s.aig_true())
      it->second = d.aig_true();
    else if (u == s.aig_false())
      it->second = d.aig_false();
    else
      it->second = d.aig_var(AigManager::aig_var_index(u)) ^ (u & 1UL);
  }
  // Must come before add_aiger_latch, which draws next-state variables from this counter; from a
  // new model's 0 it could hand out indices that inputs and latches already use.
  dst->next_var_index = src->next_var_index;

  for (unsigned long id = 1; id <= s.node_count(); ++id) {
    const AigManager::Aig_* n = s.node_at(id);
    if (n->right == 0) continue;
    unsigned long lit = AigManager::aig_lit(n);
    if (!retained(lit)) continue;
    unsigned long l = image(n->left), r = image(n->right);
    if (l == 0 || r == 0) continue;
    map[lit] = d.aig_and(l, r);
  }

  const std::vector<unsigned long>& latches = src->statevars();
  for (size_t i = 0; i < latches.size(); ++i) {
    unsigned long v = latches[i];
    if (!retained(v)) continue;
    // init is indexed by position among all source latches, so latches skipped by keep still
    // count.
    unsigned long iv = init ? (*init)[i] : src->init_value(v);
    // Registered under its own variable, not map[v], which may hold its replacement.
    dst->add_aiger_latch(d.aig_var(AigManager::aig_var_index(v)), image(iv),
                         image(src->next_value(v)));
  }

  for (const Property& p : props ? *props : src->properties()) {
    if (!retained(AigManager::aig_positive(p.formula))) continue;
    dst->add_aiger_property(image(p.formula), p.kind);
    if (p.fairness) {
      Property::Fairness f;
      for (const auto& c : *p.fairness)
        f.emplace_back(image(c.first), c.second == 0 ? 0 : image(c.second));
      dst->properties().back().set_fairness(f);
    }
  }
  if (retained(AigManager::aig_positive(src->constraint())))
    dst->set_aiger_constraint(image(src->constraint()));
}

Coi::Coi(const Model* source) : source_(source), result_(nullptr) {}

Model* Coi::simplify(const std::vector<Property>& props) {
  const std::vector<Property>& chosen = props.empty() ? source_->properties() : props;
  std::unordered_set<unsigned long> keep;
  std::vector<unsigned long> work;
  for (const Property& p : chosen)
    work.push_back(p.formula);
  work.push_back(source_->constraint());
  while (!work.empty()) {
    unsigned long node = AigManager::aig_positive(work.back());
    work.pop_back();
    // Expanding a node only once also ends the walk when latches feed each other.
    if (node == 0 || !keep.insert(node).second) continue;
    if (source_->is_statevar(node)) {
      work.push_back(source_->init_value(node));
      work.push_back(source_->next_value(node));
    } else if (AigManager::aig_is_and(node)) {
      work.push_back(AigManager::aig_node(node)->left);
      work.push_back(AigManager::aig_node(node)->right);
    }
  }
  Model fresh(nullptr);
  std::unordered_map<unsigned long, unsigned long> map;
  rebuild_model(source_, &fresh, map, &keep, nullptr, nullptr);
  // Frees the previous result's manager, so literals from an earlier call die although the
  // returned pointer stays the same.
  fresh.transfer_to(result_);
  return &result_;
}

} // namespace tenic3
