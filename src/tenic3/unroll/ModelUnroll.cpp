/*
 * Rewrites formulas into time frames with an explicit stack, so deep formulas and many frames do
 * not deepen the call stack. Positive (node, frame) pairs wait on the stack until what they depend
 * on is in the cache, which later calls share. Signs are stripped when a pair is pushed and put
 * back with an exclusive or on the lowest bit.
 */
#include "tenic3/unroll/ModelUnroll.h"

#include "tenic3/model/Model.h"

namespace tenic3 {

// Own input copies are numbered from the model's next free index, so they cannot collide with the
// variables that keep their index.
ModelUnroll::ModelUnroll(Model* model, bool own)
    : model_(model), own_(own), own_next_index_(model->next_var_index) {}

AigManager* ModelUnroll::target() {
  return own_ ? &own_mgr_ : model_->aig_mgr;
}

void ModelUnroll::release() {
  // Swapping with empty containers gives the memory back, where clear may keep it. own_next_index_
  // is not reset, so later copies get new indices.
  Cache().swap(cache_);
  std::vector<std::pair<unsigned long, int>>().swap(stack_);
}

void ModelUnroll::step_and(unsigned long n, int k, AigManager* tgt) {
  const AigManager::Aig_* node = AigManager::aig_node(n);
  auto r = cache_.find({AigManager::aig_positive(node->right), k});
  auto l = cache_.find({AigManager::aig_positive(node->left), k});
  if (r != cache_.end() && l != cache_.end()) {
    // Computed before the cache is written, as an insertion may rehash and invalidate l and r.
    const unsigned long res =
        tgt->aig_and(l->second ^ (node->left & 1UL), r->second ^ (node->right & 1UL));
    cache_[{n, k}] = res;
    stack_.pop_back();
    return;
  }
  if (r == cache_.end()) stack_.emplace_back(AigManager::aig_positive(node->right), k);
  if (l == cache_.end()) stack_.emplace_back(AigManager::aig_positive(node->left), k);
}

unsigned long ModelUnroll::unroll(unsigned long a, int k) {
  AigManager* tgt = target();
  const unsigned long mtrue = model_->aig_mgr->aig_true();
  stack_.clear();
  stack_.emplace_back(AigManager::aig_positive(a), k);
  while (!stack_.empty()) {
    // A copy, because pushing may reallocate the stack.
    const auto top = stack_.back();
    // A node shared by several parents can be pushed more than once; the later entries end here.
    if (cache_.count(top)) {
      stack_.pop_back();
      continue;
    }
    const unsigned long n = top.first;
    const int t = top.second;
    if (model_->is_statevar(n)) {
      if (t == 0) {
        cache_[top] = tgt->aig_var(AigManager::aig_var_index(n));
        stack_.pop_back();
        continue;
      }
      // For a latch whose next value is the negation of g, frame 2 first needs g at frame 1, then
      // takes that result with its lowest bit flipped.
      const unsigned long f = model_->next_value(n);
      auto prev = cache_.find({AigManager::aig_positive(f), t - 1});
      if (prev != cache_.end()) {
        const unsigned long r = prev->second ^ (f & 1UL);
        cache_[top] = r;
        stack_.pop_back();
      } else {
        stack_.emplace_back(AigManager::aig_positive(f), t - 1);
      }
    } else if (model_->is_inputvar(n)) {
      int index = AigManager::aig_var_index(n);
      if (t > 0) index = own_ ? own_next_index_++ : model_->next_var_index++;
      cache_[top] = tgt->aig_var(index);
      stack_.pop_back();
    } else if (n == mtrue) {
      cache_[top] = tgt->aig_true();
      stack_.pop_back();
    } else if (AigManager::aig_is_leaf(n)) {
      // Not a variable of the model's state or inputs (a caller's own
      // variable): it stands for itself at every frame.
      cache_[top] = tgt->aig_var(AigManager::aig_var_index(n));
      stack_.pop_back();
    } else {
      step_and(n, t, tgt);
    }
  }
  return cache_.at({AigManager::aig_positive(a), k}) ^ (a & 1UL);
}

unsigned long ModelUnroll::unrolled(unsigned long a, int k) const {
  const auto it = cache_.find({AigManager::aig_positive(a), k});
  return it == cache_.end() ? 0 : it->second ^ (a & 1UL);
}

} // namespace tenic3
