// Rebuilding a cone through a node map: substitution within one manager
// (apply_subst, with rewriting) and structural copy from another manager
// (import, without rewriting). The map is both the substitution the caller
// fills in and the memo of the walk, so callers can reuse it across calls.
#include "tenic3/aig/AigManager.h"

namespace tenic3 {

unsigned long AigManager::apply_subst(unsigned long a, NodeMap& map) {
  std::vector<unsigned long> stack;
  return do_apply_subst(a, map, stack, true);
}

unsigned long AigManager::apply_subst(unsigned long a, NodeMap& map,
                                      std::vector<unsigned long>& stack) {
  return do_apply_subst(a, map, stack, true);
}

unsigned long AigManager::do_apply_subst(unsigned long a, NodeMap& map,
                                         std::vector<unsigned long>& stack, bool simplify) {
  map[true_] = true_;
  stack.push_back(aig_positive(a));
  while (!stack.empty()) {
    const unsigned long n = stack.back();
    if (map.count(n)) {
      stack.pop_back();
      continue;
    }
    const Aig_* node = aig_node(n);
    if (node->right == 0) {
      stack.pop_back();
      map[n] = aig_var(static_cast<int>(node->left));
      continue;
    }
    auto right = map.find(aig_positive(node->right));
    auto left = map.find(aig_positive(node->left));
    const bool ready = right != map.end() && left != map.end();
    if (!ready) {
      if (right == map.end()) stack.push_back(aig_positive(node->right));
      if (left == map.end()) stack.push_back(aig_positive(node->left));
      continue;
    }
    stack.pop_back();
    const unsigned long l = left->second ^ (node->left & 1UL);
    const unsigned long r = right->second ^ (node->right & 1UL);
    const unsigned long image = simplify ? aig_and(l, r) : aig_nosimpl_and(l, r);
    map[n] = image;
  }
  return map[aig_positive(a)] ^ (a & 1UL);
}

unsigned long AigManager::import(unsigned long a, AigManager* other) {
  NodeMap map;
  return import(a, other, map);
}

unsigned long AigManager::import(unsigned long a, AigManager* other, NodeMap& map) {
  if (other == this) return a;
  if (a == 0) return 0;
  map[other->aig_true()] = true_;
  std::vector<unsigned long> stack;
  return do_apply_subst(a, map, stack, false);
}

} // namespace tenic3
