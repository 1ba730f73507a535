// The diverging-variables walker and its pruning pass.
#include "caldra/core/time/untime/DivergingVars.h"

#include "caldra/core/time/untime/TranslateUntime.h"
#include "caldra/core/time/untime/UntimeWalker.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Collects, for each variable in a DivergingVarsMap, conditions drawn from an expression, and
// drops variables whose use does not fit the patterns handled here. collect_diverging_vars lends
// the map to the walker, runs the pruning pass and then the walk. During the walk, visit hands
// equations on next(v) to update and turns comparisons into bounds on v, while a tracked variable
// met anywhere else is removed. The map is the shared state: entries are only removed, never
// added, so a variable once dropped stays out.
bool is_comparison(int kind) {
  return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE;
}

// Gives the operator after swapping the sides: 5 < x reads x > 5. Equality and inequality are
// symmetric and come back unchanged.
int mirror(int kind) {
  switch (kind) {
  case LT:
    return GT;
  case GT:
    return LT;
  case LE:
    return GE;
  case GE:
    return LE;
  default:
    return kind;
  }
}

} // namespace

DivergingVarsWalker::DivergingVarsWalker(TesselEnv_ptr env)
    : BaseNodeWalker(env, "diverging vars walker") {}

int DivergingVarsWalker::get_children_code(node_ptr n) {
  return untime_get_children_code(this, n);
}

bool DivergingVarsWalker::tracked(node_ptr n) const {
  // The map must be set before a DOT node is tested, so this is usable only within
  // collect_diverging_vars.
  return n != Nil && node_get_type(n) == DOT && map->find(n) != nullptr;
}

node_ptr DivergingVarsWalker::next_state_var(node_ptr n) const {
  return tracked_next(n);
}

node_ptr DivergingVarsWalker::tracked_next(node_ptr n) const {
  if (n != Nil && node_get_type(n) == NEXT && tracked(car(n))) return car(n);
  return Nil;
}

// True when e depends on no variable still in the map. The argument is also an output: a constant
// e is replaced by its number when it resolves to one.
bool DivergingVarsWalker::time_invariant(node_ptr& e) const {
  TesselEnv_ptr env = environment;
  SymbTable_ptr st = TesselEnv_symb_table(env);
  Set_t deps = FormulaDependency_get_dependencies(TesselEnv_dependency(env), st, e, Nil);
  bool ok = true;
  for (Set_Iterator_t it = Set_GetFirstIter(deps); ok && !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    ok = !tracked(static_cast<node_ptr>(Set_GetMember(deps, it)));
  // Read before the set is released, since the answer is needed afterwards.
  const bool constant = Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  if (ok && constant) {
    node_ptr value = CompileFlatten_resolve_number(st, e, Nil);
    if (value != Nil) e = value;
  }
  return ok;
}

void DivergingVarsWalker::remove(node_ptr v) {
  auto& entries = map->entries;
  auto it = std::find_if(entries.begin(), entries.end(),
                         [v](const std::pair<node_ptr, NodeList_ptr>& e) { return e.first == v; });
  if (it == entries.end()) return;
  // The list belongs to the entry, so a list pointer got from the map is dead after this call.
  NodeList_destroy(it->second);
  entries.erase(it);
}

void DivergingVarsWalker::append(node_ptr v, node_ptr condition) {
  NodeList_ptr l = map->find(v);
  // A variable already removed is ignored, so callers need not test for it after a failed check.
  if (l != nullptr && !NodeList_belongs_to(l, condition)) NodeList_append(l, condition);
}

void DivergingVarsWalker::check_increment(node_ptr v, node_ptr e) {
  if (!time_invariant(e)) {
    remove(v);
    return;
  }
  ExprMgr_ptr em = TesselEnv_exprs(environment);
  // The step must not be negative. An e of 2 gives a true condition and adds nothing, -1 gives a
  // false one and removes v, and a symbolic d appends d >= 0.
  node_ptr c = ExprMgr_ge(em, e, ExprMgr_number(em, 0), TesselEnv_symb_table(environment));
  if (ExprMgr_is_false(em, c))
    remove(v);
  else if (!ExprMgr_is_true(em, c))
    append(v, c);
}

void DivergingVarsWalker::update(node_ptr v, node_ptr r) {
  const int k = node_get_type(r);
  if (k == PLUS) {
    node_ptr e = car(r) == v ? cdr(r) : car(r);
    if (e != Nil) check_increment(v, e);
    return;
  }
  if (r == v) return;
  if (k != CASE) {
    check_increment(v, r);
    return;
  }
  // A separate walker is needed because collect_diverging_vars resets its walker's map to null at
  // the end; passing this one would lose the map in the middle of the walk.
  DivergingVarsWalker nested(environment);
  // Follows the chain of branches through cdr and stops as soon as one of them has removed v.
  for (node_ptr c = r; c != Nil && node_get_type(c) == CASE && tracked(v); c = cdr(c)) {
    node_ptr branch = car(c);
    node_ptr cond = car(branch);
    node_ptr value = cdr(branch);
    node_ptr e = Nil;
    bool check = true;
    if (value != Nil && (node_get_type(value) == PLUS || node_get_type(value) == MINUS)) {
      e = car(value) == v ? cdr(value) : car(value);
      check = e != Nil;
    } else if (value != Nil && node_get_type(value) == NUMBER) {
      // A branch that sets v to a number asks for v above that number: a reset to 0 appends v > 0,
      // and the 0 then passes the sign check.
      append(v, ExprMgr_gt(TesselEnv_exprs(environment), v, value));
      e = value;
    } else if (value == v) {
      check = false;
    } else {
      e = value;
    }
    if (check) check_increment(v, e);
    // The branch condition is collected like an expression of its own, so a test of v there adds
    // its bound or removes v.
    if (tracked(v) && cond != Nil) collect_diverging_vars(&nested, map, cond);
  }
}

int DivergingVarsWalker::visit(node_ptr n, int phase) {
  if (n == Nil) return 1;
  if (phase != 0) {
    // Reached for a tracked variable that no equation or comparison consumed, a use about which
    // nothing can be concluded.
    if (tracked(n)) remove(n);
    visited.insert(n);
    return 0;
  }
  if (visited.count(n) != 0) return 1;
  const int k = node_get_type(n);
  if (k == EQUAL) {
    node_ptr v = tracked_next(car(n));
    node_ptr r = cdr(n);
    if (v == Nil) {
      v = tracked_next(cdr(n));
      r = car(n);
    }
    if (v != Nil) {
      update(v, r);
      visited.insert(n);
      // Returning 1 keeps the walk out of the operands; otherwise v would be met as a bare
      // occurrence and removed.
      return 1;
    }
  }
  if (!is_comparison(k)) return 0;
  node_ptr l = car(n), r = cdr(n);
  node_ptr v = Nil, e = Nil;
  int op = k;
  ExprMgr_ptr em = TesselEnv_exprs(environment);
  auto var_of = [&](node_ptr x) -> node_ptr {
    if (tracked(x)) return x;
    return tracked_next(x);
  };
  auto minus_of = [&](node_ptr x) -> node_ptr {
    return x != Nil && node_get_type(x) == UMINUS && tracked(car(x)) ? car(x) : Nil;
  };
  if ((v = var_of(l)) != Nil) {
    e = r;
  } else if ((v = minus_of(l)) != Nil) {
    // Negating both sides turns the operator round: -x < 5 becomes x > -5.
    op = mirror(k);
    e = ExprMgr_unary_minus(em, r);
  } else if ((v = var_of(r)) != Nil) {
    op = mirror(k);
    e = l;
  } else if ((v = minus_of(r)) != Nil) {
    e = l;
  } else {
    return 0;
  }
  if (!time_invariant(e)) {
    remove(v);
    // The operands are still walked, so in x < y with both tracked, x goes here and y when the
    // walk reaches it.
    return 0;
  }
  // The bound marks where a growing v no longer changes the comparison. For x <= 5 that needs x >
  // 5, as x = 5 still satisfies it; for x < 5, x >= 5 is enough.
  const bool strict = op == EQUAL || op == NOTEQUAL || op == GT || op == LE;
  append(v,
         strict ? ExprMgr_gt(em, v, e) : ExprMgr_ge(em, v, e, TesselEnv_symb_table(environment)));
  visited.insert(n);
  return 1;
}

void diverging_vars_prune(DivergingVarsWalker* walker, node_ptr expr, bool positive) {
  // Iterative: the operands still to prune with their polarity.
  std::vector<std::pair<node_ptr, bool>> work{{expr, positive}};
  while (!work.empty()) {
    auto [node, pos] = work.back();
    work.pop_back();
    if (node == Nil) continue;
    const int code = walker->get_children_code(node);
    if (code == 0) continue;
    const int k = node_get_type(node);
    // An equation on next(v) that is not required to hold cannot be read as an update of v, so v
    // is dropped before any condition is collected.
    if (k == EQUAL && !pos) {
      node_ptr v = walker->next_state_var(car(node));
      if (v == Nil) v = walker->next_state_var(cdr(node));
      if (v != Nil) walker->remove(v);
    }
    switch (k) {
    case NOT:
      work.emplace_back(car(node), false);
      break;
    case IMPLIES:
      work.emplace_back(cdr(node), true);
      work.emplace_back(car(node), false);
      break;
    case IFF:
    case XOR:
    case XNOR:
      // Either side of an equivalence may be false while the whole holds, so both get negative
      // polarity.
      work.emplace_back(cdr(node), false);
      work.emplace_back(car(node), false);
      break;
    default:
      // In the children code, bit 1 selects car and bit 2 selects cdr; only selected operands are
      // pushed.
      if (code & 2) work.emplace_back(cdr(node), true);
      if (code & 1) work.emplace_back(car(node), true);
    }
  }
}

void collect_diverging_vars(DivergingVarsWalker* walker, DivergingVarsMap* map, node_ptr expr) {
  walker->map = map;
  if (expr != Nil) {
    // Pruning comes first, since the walk's checks read the map and should see it without the
    // dropped variables. The walker's visited set is not cleared, so nodes handled in an earlier
    // call are skipped.
    diverging_vars_prune(walker, expr, true);
    BaseNodeWalker_walk(walker, expr);
  }
  walker->map = nullptr;
}
