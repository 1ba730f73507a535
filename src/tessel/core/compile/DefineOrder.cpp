// The bottom-up order of define computations (see DefineOrder.h): a depth
// first walk over the graph of define references with an explicit stack,
// and the scan of a body for the defines it refers to.
#include "tessel/core/compile/DefineOrder.h"

#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>

namespace {

// One node of the walk of DefineOrder_referenced_defines: Inner with the
// operands to walk next in `next` (in walk order, each with its context),
// or the define it names, or Unresolved where the walk stops.
enum class Step { Inner, Define, Unresolved };

Step step(SymbTable_ptr st, node_ptr e, node_ptr ctx,
          std::vector<std::pair<node_ptr, node_ptr>>& next, node_ptr& define,
          std::vector<node_ptr>& operands) {
  next.clear();
  if (e == Nil) return Step::Inner;
  const int type = node_get_type(e);
  if (type == CONTEXT) {
    next.emplace_back(cdr(e), car(e));
  } else if (type == ATOM || type == DOT || type == ARRAY) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
    if (type == ARRAY && !ResolveSymbol_is_defined(rs)) { // an index into an expression
      next.emplace_back(car(e), ctx);
      next.emplace_back(cdr(e), ctx);
      return Step::Inner;
    }
    if (ResolveSymbol_is_error(rs)) return Step::Unresolved;
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (type == ATOM && ResolveSymbol_is_constant(rs)) return Step::Inner;
    if (type != ARRAY && ResolveSymbol_is_parameter(rs)) {
      next.emplace_back(SymbTable_get_flatten_actual_parameter(st, name), ctx);
    } else if (SymbTable_is_symbol_define(st, name)) {
      define = name;
      return Step::Define;
    }
  } else if (type == UWCONST || type == SWCONST) { // value and width may name defines
    next.emplace_back(car(e), ctx);
    next.emplace_back(cdr(e), ctx);
  } else {
    operands.clear();
    Node_get_operands(e, operands);
    for (node_ptr op : operands)
      next.emplace_back(op, ctx);
  }
  return Step::Inner;
}

} // namespace

bool DefineOrder_referenced_defines(SymbTable_ptr st, node_ptr expr, node_ptr context,
                                    std::vector<node_ptr>& out, std::size_t limit) {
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
  std::vector<std::pair<node_ptr, node_ptr>> next;
  // Only names are resolved here, no node is freed: the resolver may keep
  // the prefixes of unshared names (chains of selections) for the walk.
  ResolveSymbolScope scope(SymbTable_get_resolver(st));
  // A shared operand (the expression is a DAG, as a rewritten xor is) is
  // walked at most twice in an unbounded walk (once before the walk starts
  // recording, once after): a walk of its tree would be exponential in the
  // depth of the sharing.
  struct PairHash {
    std::size_t operator()(const std::pair<node_ptr, node_ptr>& p) const {
      const std::hash<const void*> h;
      return h(p.first) * 31 + h(p.second);
    }
  };
  std::unordered_set<std::pair<node_ptr, node_ptr>, PairHash> walked;
  std::size_t visited = 0;
  while (!todo.empty()) {
    auto [e, ctx] = todo.back();
    todo.pop_back();
    if (e == Nil) continue;
    // Small walks (most bodies, and every walk with a limit: the limit
    // bounds it) go without the set.
    constexpr std::size_t kUnrecorded = 256;
    const bool bounded = limit != static_cast<std::size_t>(-1);
    if (!bounded && visited >= kUnrecorded && !walked.insert({e, ctx}).second) continue;
    if (++visited > limit) return false;
    node_ptr name = Nil;
    switch (step(st, e, ctx, next, name, operands)) {
    case Step::Unresolved:
      return false;
    case Step::Define:
      if (first_time(name)) out.push_back(name);
      break;
    case Step::Inner:
      for (auto op = next.rbegin(); op != next.rend(); ++op)
        todo.push_back(*op);
      break;
    }
  }
  return true;
}

std::optional<bool> DefineOrder_names_define(SymbTable_ptr st, node_ptr expr, node_ptr context,
                                             DefineOrderKnown& known,
                                             const std::function<bool(node_ptr)>& test) {
  struct Item {
    node_ptr e, ctx;
    std::size_t first; // at expanded items: where the operands' items start
    bool expanded;
  };
  constexpr signed char kUnresolved = 2;
  std::vector<Item> todo{{expr, context, 0, false}};
  std::vector<signed char> values; // the answers of the operands walked
  std::vector<node_ptr> operands;
  std::vector<std::pair<node_ptr, node_ptr>> next;
  ResolveSymbolScope scope(SymbTable_get_resolver(st));
  while (!todo.empty()) {
    const Item it = todo.back();
    todo.pop_back();
    if (it.expanded) {
      signed char v = 0;
      for (std::size_t i = it.first; i < values.size(); ++i)
        v = std::max(v, values[i]); // unresolved over true over false
      values.resize(it.first);
      known[{it.e, it.ctx}] = v;
      values.push_back(v);
      continue;
    }
    auto hit = known.find({it.e, it.ctx});
    if (hit != known.end()) {
      values.push_back(hit->second);
      continue;
    }
    node_ptr name = Nil;
    switch (step(st, it.e, it.ctx, next, name, operands)) {
    case Step::Unresolved:
      values.push_back(kUnresolved);
      break;
    case Step::Define:
      values.push_back(test(name) ? 1 : 0);
      break;
    case Step::Inner:
      todo.push_back({it.e, it.ctx, values.size(), true});
      for (auto op = next.rbegin(); op != next.rend(); ++op)
        todo.push_back({op->first, op->second, 0, false});
      break;
    }
  }
  if (values.back() == kUnresolved) return std::nullopt;
  return values.back() == 1;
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
