// The leaves of an AND tree, without recursion (the trees of large models
// are deep).
#include "tessel/core/node/conjuncts.h"

#include "tessel/core/node/NodeType.h"

std::vector<node_ptr> Node_conjuncts(node_ptr e) {
  std::vector<node_ptr> out;
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    if (node_get_type(n) != AND) {
      out.push_back(n);
      continue;
    }
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
  return out;
}
