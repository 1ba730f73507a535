// The bottom-up order of define computations (see DefineOrder.h): a depth
// first walk over the graph of define references with an explicit stack,
// and the scan of a body for the defines it refers to.
#include "tessel/core/compile/DefineOrder.h"

#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"

#include <cstddef>
#include <unordered_set>
#include <utility>

void DefineOrder_referenced_defines(SymbTable_ptr st, node_ptr expr, node_ptr context,
                                    std::vector<node_ptr>& out) {
  std::vector<std::pair<node_ptr, node_ptr>> todo{{expr, context}}; // node, its context
  // The defines already listed: most bodies name a few, found by a scan of
  // `out`; a set takes over when a body names many.
  const std::size_t first = out.size();
  constexpr std::size_t kScanned = 16;
  std::unordered_set<node_ptr> seen;
  auto first_time = [&](node_ptr name) {
    if (out.size() - first < kScanned) {
      for (std::size_t i = first; i < out.size(); ++i)
        if (out[i] == name) return false;
      return true;
    }
    if (seen.empty()) seen.insert(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    return seen.insert(name).second;
  };
  std::vector<node_ptr> operands;
  // Only names are resolved here, no node is freed: the resolver may keep
  // the prefixes of unshared names (chains of selections) for the walk.
  ResolveSymbolScope scope(SymbTable_get_resolver(st));
  while (!todo.empty()) {
    auto [e, ctx] = todo.back();
    todo.pop_back();
    if (e == Nil) continue;
    const int type = node_get_type(e);
    if (type == CONTEXT) {
      todo.emplace_back(cdr(e), car(e));
    } else if (type == ATOM || type == DOT || type == ARRAY) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
      if (type == ARRAY && !ResolveSymbol_is_defined(rs)) { // an index into an expression
        todo.emplace_back(cdr(e), ctx);
        todo.emplace_back(car(e), ctx);
        continue;
      }
      if (ResolveSymbol_is_error(rs)) return;
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      if (type == ATOM && ResolveSymbol_is_constant(rs)) continue;
      if (type != ARRAY && ResolveSymbol_is_parameter(rs)) {
        todo.emplace_back(SymbTable_get_flatten_actual_parameter(st, name), ctx);
      } else if (SymbTable_is_symbol_define(st, name) && first_time(name)) {
        out.push_back(name);
      }
    } else if (type == UWCONST || type == SWCONST) { // value and width may name defines
      todo.emplace_back(cdr(e), ctx);
      todo.emplace_back(car(e), ctx);
    } else {
      operands.clear();
      Node_get_operands(e, operands);
      for (auto op = operands.rbegin(); op != operands.rend(); ++op)
        todo.emplace_back(*op, ctx);
    }
  }
}

void DefineOrder_run(DefineOrder& order, SymbTable_ptr st, node_ptr root) {
  struct Frame {
    node_ptr name;
    std::vector<node_ptr> references; // the defines its body refers to
    std::size_t next;                 // the first reference not yet looked at
  };
  std::vector<Frame> stack;
  std::unordered_set<node_ptr> entered; // the names on the stack
  auto enter = [&](node_ptr name) {
    order.enter(name);
    entered.insert(name);
    stack.push_back({name, {}, 0});
    DefineOrder_referenced_defines(st, SymbTable_get_define_body(st, name),
                                   SymbTable_get_define_context(st, name), stack.back().references);
  };
  try {
    enter(root);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.references.size()) {
        node_ptr reference = top.references[top.next++];
        const DefineOrder::State state = entered.count(reference) != 0
                                             ? DefineOrder::State::in_progress
                                             : order.state(reference);
        if (state == DefineOrder::State::in_progress)
          top.next = top.references.size(); // the walker meets the cycle there
        else if (state == DefineOrder::State::todo)
          enter(reference);
        continue;
      }
      order.compute(top.name);
      entered.erase(top.name);
      stack.pop_back();
    }
  } catch (...) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      order.abandon(it->name);
    throw;
  }
}
