// Removal of repeated conjuncts, with an explicit stack over conjunction
// spines.
#include "tessel/core/fsm/sexp/ConjunctSimplifier.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/compile/ExprMgr.h"

#include <utility>
#include <vector>

// Under one kind, (a & b) & a keeps the first a and b, while the last a becomes TRUE. Records
// outlive the call, so the order of calls decides which section part keeps a shared conjunct.
node_ptr ConjunctSimplifier::run(node_ptr root, int kind) {
  std::vector<std::pair<node_ptr, bool>> todo{{root, false}};
  std::vector<node_ptr> values;
  while (!todo.empty()) {
    auto [e, expanded] = todo.back();
    todo.pop_back();
    if (expanded) {
      node_ptr r = values.back();
      values.pop_back();
      // The left operand finished first and lies below the right one; its slot takes the result.
      node_ptr l = values.back();
      values.back() = ExprMgr_and_rebuilt(exprs_, e, l, r);
      seen_.insert_or_assign(e, kind);
      continue;
    }
    const int* hit = e != Nil ? seen_.find(e) : nullptr;
    if (e == Nil || (hit != nullptr && *hit == kind)) {
      values.push_back(ExprMgr_true(exprs_));
    } else if (node_get_type(e) == AND) {
      todo.push_back({e, true});
      todo.push_back({cdr(e), false});
      todo.push_back({car(e), false});
    } else {
      seen_.insert_or_assign(e, kind);
      values.push_back(e);
    }
  }
  return values.back();
}
