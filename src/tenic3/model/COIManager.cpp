/*
 * Finds which variables can influence given AIG nodes by walking down to the leaves and then
 * testing or joining the resulting sets. Each root is walked once and its leaf set cached;
 * filters, unions and the multi-step searches all draw on that cache. init() empties the cache and
 * rebuilds the constraint's set, so it has to run again when the constraint or a next-state
 * function changes. The work stack and visited set are scratch space shared by the walks, and the
 * caller fills the stack just before a walk.
 */
#include "tenic3/model/COIManager.h"

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"

namespace tenic3 {

COIManager::COIManager(const Model* model) : model_(model), initialised_(false), walks_(0) {
  cache_.max_load_factor(1.0f);
  constraint_cone_.max_load_factor(1.0f);
  visited_.max_load_factor(1.0f);
}

// Expects sign-cleared nodes on the stack. The visited set is separate from out, so leaves already
// in out do not cut the walk short, and shared subgraphs are expanded once instead of once per
// path.
void COIManager::do_compute(NodeSet& out) {
  ++walks_;
  visited_.clear();
  while (!stack_.empty()) {
    const unsigned long n = stack_.back();
    stack_.pop_back();
    if (!visited_.insert(n).second) continue;
    const AigManager::Aig_* node = AigManager::aig_node(n);
    if (node->right == 0) {
      out.insert(n);
    } else {
      stack_.push_back(AigManager::aig_positive(node->right));
      stack_.push_back(AigManager::aig_positive(node->left));
    }
  }
}

const COIManager::NodeSet& COIManager::cone(unsigned long node) {
  auto it = cache_.find(node);
  if (it != cache_.end()) return it->second;
  // References into an unordered_map survive later insertions, so a returned set stays usable
  // while other cones are added, but not past init().
  NodeSet& out = cache_[node];
  out.max_load_factor(1.0f);
  stack_.assign(1, node);
  do_compute(out);
  return out;
}

void COIManager::init(unsigned long property) {
  (void)property;
  constraint_cone_.clear();
  cache_.clear();
  within_cone_.clear();
  // No real step count equals -1, so the next filter_within call rebuilds its set.
  within_steps_ = -1;
  const unsigned long c = model_->constraint();
  if (c != model_->aig_mgr->aig_true()) {
    stack_.assign(1, AigManager::aig_positive(c));
    do_compute(constraint_cone_);
  }
  initialised_ = true;
}

void COIManager::filter(std::vector<unsigned long>& cube, const std::vector<unsigned long>* succ) {
  if (!initialised_ || !succ || cube.empty()) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < cube.size(); ++i) {
    const unsigned long x = AigManager::aig_positive(cube[i]);
    bool keep = false;
    for (unsigned long y : *succ)
      if (cone(AigManager::aig_positive(y)).count(x)) {
        keep = true;
        break;
      }
    // Compacts in place: kept never exceeds i, so no unread literal is overwritten.
    if (keep || constraint_cone_.count(x)) cube[kept++] = cube[i];
  }
  cube.resize(kept);
}

// If the root reads latch a, and next(a) reads b and input i, then one step gives {b, i} plus the
// constraint's cone; a itself stays only if one of these reads it.
void COIManager::filter_within(std::vector<unsigned long>& cube, unsigned long root, int steps) {
  if (!initialised_) return;
  const unsigned long r = AigManager::aig_positive(root);
  if (within_steps_ != steps || within_root_ != r) {
    // The variables at the last step, then one step back at a time.
    NodeSet reach = cone(r);
    reach.insert(constraint_cone_.begin(), constraint_cone_.end());
    for (int i = 0; i < steps; ++i) {
      // Restarts from the constraint's cone because the constraint applies at each step, not just
      // at the last.
      NodeSet earlier = constraint_cone_;
      for (unsigned long x : reach) {
        if (!model_->is_statevar(x)) continue; // an input: nothing earlier sets it
        const NodeSet& c = cone(AigManager::aig_positive(model_->next_value(x)));
        earlier.insert(c.begin(), c.end());
      }
      reach.swap(earlier);
    }
    within_cone_.swap(reach);
    within_root_ = r;
    within_steps_ = steps;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < cube.size(); ++i)
    if (within_cone_.count(AigManager::aig_positive(cube[i]))) cube[kept++] = cube[i];
  cube.resize(kept);
}

void COIManager::get_coi(const std::vector<unsigned long>& cube, bool next, NodeSet& out) {
  for (unsigned long lit : cube) {
    unsigned long n = AigManager::aig_positive(lit);
    if (next) {
      const unsigned long f = model_->next_value(n);
      if (f == 0) continue; // not a latch: no next-state function
      n = AigManager::aig_positive(f);
    }
    const NodeSet& c = cone(n);
    out.insert(c.begin(), c.end());
  }
  out.insert(constraint_cone_.begin(), constraint_cone_.end());
}

// Calling this drops the cached cones and the set kept by filter_within. A node is queued only
// when first inserted, so latch feedback terminates: if next(a) reads b and next(b) reads a, each
// is expanded once.
std::vector<unsigned long> COIManager::cone_latches(const std::vector<unsigned long>& roots) {
  init(0);
  NodeSet cone;
  get_coi(roots, false, cone);
  std::vector<unsigned long> work(cone.begin(), cone.end());
  while (!work.empty()) {
    const unsigned long v = work.back();
    work.pop_back();
    if (!model_->is_statevar(v)) continue;
    NodeSet next;
    get_coi({v}, true, next);
    for (unsigned long n : next)
      if (cone.insert(n).second) work.push_back(n);
  }
  std::vector<unsigned long> latches;
  for (unsigned long l : model_->statevars())
    if (cone.count(l)) latches.push_back(l);
  return latches;
}

} // namespace tenic3
