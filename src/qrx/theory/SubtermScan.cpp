// The walk of SubtermScan.
#include "qrx/theory/SubtermScan.h"

namespace qrx {

// The clean set is not tied to a predicate, so each call on one SubtermScan must pass an
// equivalent hit.
const Term_* SubtermScan::find(const Term_* root, const std::function<bool(const Term_*)>& hit) {
  if (root == nullptr || clean_.count(root) != 0) return nullptr;
  // An earlier search that ended on a hit leaves its entries behind.
  stack_.clear();
  hsh::HashSet<const Term_*> visited;
  stack_.emplace_back(root, false);
  while (!stack_.empty()) {
    auto [t, expanded] = stack_.back();
    stack_.pop_back();
    if (expanded) {
      // Every child is clean: so is t.
      clean_.insert(t);
      continue;
    }
    if (clean_.count(t) != 0 || !visited.insert(t).second) continue;
    if (hit(t)) return t;
    stack_.emplace_back(t, true);
    // Pushed in reverse so that child 0 is popped first, which keeps the walk in pre-order.
    for (std::uint64_t i = t->get_arity(); i-- > 0;)
      stack_.emplace_back(t->get_child(i), false);
  }
  return nullptr;
}

} // namespace qrx
