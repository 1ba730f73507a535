// The dependency walker of the core node types. Names are resolved and
// handed to the master's definition dependencies; time and context nodes
// move the walk to another time or context; every other operator joins the
// dependencies of its operands, taken from the node-type table in their
// order. Operator trees are walked without recursion (sections grow as
// AND(old, new), lists as CONS chains, CASE as chains of its rest), so a
// model with very many constraints does not exhaust the stack.
#include "tessel/core/compile/dependency/DependencyCore.h"

#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int CORE_FIRST = TESSEL_CORE_SYMBOL_FIRST;
constexpr int CORE_COUNT = TESSEL_EXPR_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;

// The operators whose dependencies join those of their operands: every node
// type with operands in the node-type table, less those with a rule of their
// own (a time, a next state), and the bit of a variable and the width of a
// word type, which depend on their left child.
bool is_operator(int type) {
  switch (type) {
  case ATTIME:
  case NEXT:
    return false;
  case BIT:
  case UNSIGNED_WORD:
  case SIGNED_WORD:
    return true;
  default:
    return NodeShape_has_operands(NodeType_operand_shape(type));
  }
}

// The operands of an operator, in the order their dependencies are joined.
void operands(node_ptr e, std::vector<node_ptr>& out) {
  const int type = node_get_type(e);
  if (type == BIT || type == UNSIGNED_WORD || type == SIGNED_WORD)
    out = {car(e)};
  else
    Node_get_operands(e, out);
}

// Constants depend on nothing (real constants too, which the type checker
// refuses).
bool has_no_dependencies(int type) {
  return NodeType_is_constant(type);
}

// Sets held while an operator tree is computed; released on every exit.
struct HeldSets {
  std::vector<Set_t> sets;
  HeldSets() = default;
  HeldSets(const HeldSets&) = delete;
  HeldSets& operator=(const HeldSets&) = delete;
  ~HeldSets() {
    for (Set_t s : sets)
      Set_ReleaseSet(s);
  }
};

// The set computed for each node of a memoising walk: a hold on its
// dependencies with the number of operators below it whose answers were
// kept but not memoised, or none while they are not kept (the node is left
// to the expansion in place).
struct WalkSets {
  std::unordered_map<node_ptr, std::pair<Set_t, long>> sets;
  std::unordered_set<node_ptr> unkept;
  WalkSets() = default;
  WalkSets(const WalkSets&) = delete;
  WalkSets& operator=(const WalkSets&) = delete;
  ~WalkSets() {
    for (auto& entry : sets)
      Set_ReleaseSet(entry.second.first);
  }
};

// Operator trees of fewer nodes below their root than this are expanded in
// place alone; bigger ones have their inner operators memoised as well.
constexpr std::size_t MEMOISED_TREE = 16;
// Members the memoising walk may copy into new sets, at first and per node
// it visits: the sets it keeps stay linear in the nodes walked.
constexpr long COPY_BUDGET_START = 1024;
constexpr long COPY_BUDGET_PER_NODE = 4;
// A kept answer enters the memo once this many operators below it have
// theirs kept outside it: a later question on any operator of the tree
// walks at most about as many before it meets a memoised answer, and the
// memo holds a small part of the tree.
constexpr long MEMO_SPACING = 32;

struct TreeWalk {
  DependencyBase_ptr self;
  SymbTable_ptr st;
  node_ptr context;
  int filter;
  bool preserve_time;
  int time;
  hash_ptr memo;

  // An operator this walker expands in place, its answer not memoised.
  bool expandable(node_ptr n) const {
    if (!is_operator(node_get_type(n)) || !NodeWalker_can_handle(self, n)) return false;
    Tuple5 key;
    formula_dependency_mk_hash_key(n, context, filter, preserve_time, time, &key);
    return formula_dependency_lookup_hash(memo, &key) == nullptr;
  }
  bool contributes(node_ptr n) const { return n != Nil && !has_no_dependencies(node_get_type(n)); }
  Set_t of_operand(node_ptr n) const {
    return dependency_base_throw_get_dependencies(self, st, n, context, filter, preserve_time, time,
                                                  memo);
  }
  void memoise(node_ptr n, Set_t set) const {
    Tuple5 key;
    formula_dependency_mk_hash_key(n, context, filter, preserve_time, time, &key);
    formula_dependency_insert_hash(memo, &key, set);
  }

  // Whether the expandable operators below e (not e) reach the bound.
  bool is_big(node_ptr e) const {
    std::unordered_set<node_ptr> seen;
    std::vector<node_ptr> stack;
    std::vector<node_ptr> ops;
    operands(e, ops);
    stack.assign(ops.begin(), ops.end());
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (!contributes(n) || !expandable(n) || !seen.insert(n).second) continue;
      if (seen.size() >= MEMOISED_TREE) return true;
      operands(n, ops);
      stack.insert(stack.end(), ops.begin(), ops.end());
    }
    return false;
  }

  // The dependencies of an operator tree rooted at e. Operators below e
  // that this walker handles and that the memo does not answer are
  // expanded in place; each distinct remaining operand is computed once, in
  // operand order, and the sets are joined in that order. Joining is
  // associative, so the result is that of the operand-by-operand recursion.
  Set_t expanded_in_place(node_ptr e, long* visited = nullptr) const {
    std::unordered_set<node_ptr> expanded{e};
    std::unordered_set<node_ptr> computed;
    std::vector<node_ptr> stack;
    std::vector<node_ptr> ops;
    HeldSets held;

    auto push_reversed = [&](node_ptr n) {
      operands(n, ops);
      for (auto it = ops.rbegin(); it != ops.rend(); ++it)
        stack.push_back(*it);
    };

    push_reversed(e);
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (!contributes(n)) continue;
      if (expandable(n)) {
        if (expanded.count(n) != 0) continue;
        expanded.insert(n);
        push_reversed(n);
        continue;
      }
      if (!computed.insert(n).second) continue;
      held.sets.push_back(of_operand(n));
    }
    if (visited != nullptr) *visited = static_cast<long>(expanded.size() + computed.size());

    Set_t result = Set_MakeEmpty();
    for (Set_t& s : held.sets) {
      result = Set_Union(result, s);
      Set_ReleaseSet(s);
      s = nullptr;
    }
    return result;
  }

  // The dependencies of e, memoising those of operators below it on the
  // way: a post-order over the tree in which each node's set is kept when
  // cheap, as its first operand's set shared (when that holds the others)
  // or as the join of its operands' sets copied within the budget, and
  // memoised at the spacing; the set of an operator left unkept is computed
  // in place when its parent takes its set alone, else left to the final
  // expansion. Each node is visited once, operands are computed in the
  // order of the in-place expansion, and the members are in the same order.
  Set_t memoised(node_ptr e) {
    WalkSets walk;
    long budget = COPY_BUDGET_START;
    bool may_compute_unkept = true;
    std::vector<std::pair<node_ptr, bool>> stack{{e, false}};
    std::vector<node_ptr> ops;
    std::vector<Set_t> parts;
    Set_t root = nullptr;
    bool root_kept = false;

    while (!stack.empty()) {
      auto [n, ready] = stack.back();
      if (walk.sets.count(n) != 0 || walk.unkept.count(n) != 0) {
        stack.pop_back();
        continue;
      }
      const bool operator_node = n == e || expandable(n);
      if (!operator_node) {
        stack.pop_back();
        walk.sets.emplace(n, std::make_pair(Set_Freeze(of_operand(n)), 0L));
        continue;
      }
      if (!ready) {
        stack.back().second = true;
        operands(n, ops);
        for (auto it = ops.rbegin(); it != ops.rend(); ++it)
          if (contributes(*it)) stack.push_back({*it, false});
        continue;
      }
      stack.pop_back();
      budget += COPY_BUDGET_PER_NODE;

      operands(n, ops);
      parts.clear();
      node_ptr unkept = Nil;
      int unkept_count = 0; // distinct unkept operands, counted up to two
      long below = 0;       // kept answers below n not memoised
      for (node_ptr o : ops) {
        if (!contributes(o)) continue;
        if (walk.unkept.count(o) != 0) {
          if (unkept == Nil) {
            unkept = o;
            unkept_count = 1;
          } else if (o != unkept) {
            unkept_count = 2;
          }
          parts.push_back(nullptr);
          continue;
        }
        const auto& [s, unmemoised] = walk.sets.at(o);
        below += unmemoised;
        if (s != nullptr) parts.push_back(s);
      }
      // An operator whose only contributing operand is unkept takes that
      // operand's set, computed now when the budget holds it (once the
      // budget is spent, no other is).
      if (unkept_count == 1 && may_compute_unkept &&
          std::all_of(parts.begin(), parts.end(), [](Set_t s) { return s == nullptr; })) {
        long visited = 0;
        Set_t s = Set_Freeze(expanded_in_place(unkept, &visited));
        const long size = Set_GiveCardinality(s);
        // The walk is paid too: walks again over operands shared below
        // several such operators stay within the budget.
        budget -= visited;
        if (size <= budget) {
          budget -= size;
          memoise(unkept, s);
          walk.unkept.erase(unkept);
          walk.sets.emplace(unkept, std::make_pair(s, 0L));
          parts.assign(1, s);
          unkept_count = 0;
        } else {
          Set_ReleaseSet(s);
          may_compute_unkept = false;
        }
      }
      Set_t result = nullptr;
      bool kept = unkept_count == 0;
      if (kept && !parts.empty()) {
        // Checking that the first set holds the others, and copying them
        // into a new set, are both paid from the budget.
        long others = 0;
        for (auto it = parts.begin() + 1; it != parts.end(); ++it)
          others += Set_GiveCardinality(*it);
        Set_t first = parts.front();
        if (others > budget) {
          kept = false;
        } else {
          budget -= others;
          const bool holds_all = std::all_of(parts.begin() + 1, parts.end(),
                                             [&](Set_t s) { return Set_Contains(first, s); });
          const long copied = Set_GiveCardinality(first) + others;
          if (holds_all) {
            result = Set_Copy(first);
          } else if (copied <= budget) {
            budget -= copied;
            for (Set_t s : parts)
              result = Set_Union(result, s);
            result = Set_Freeze(result);
          } else {
            kept = false;
          }
        }
      }
      if (n == e) {
        root = result;
        root_kept = kept;
        continue;
      }
      if (!kept) {
        walk.unkept.insert(n);
        continue;
      }
      if (below + 1 >= MEMO_SPACING) {
        memoise(n, result);
        below = -1;
      }
      walk.sets.emplace(n, std::make_pair(result, below + 1));
    }
    if (root_kept) return root;
    return expanded_in_place(e);
  }
};

Set_t operator_tree_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e,
                                 node_ptr context, int filter, bool preserve_time, int time,
                                 hash_ptr memo) {
  TreeWalk walk{self, st, context, filter, preserve_time, time, memo};
  return walk.is_big(e) ? walk.memoised(e) : walk.expanded_in_place(e);
}

Set_t throw_deps(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e, node_ptr context,
                 int filter, bool preserve_time, int time, hash_ptr memo) {
  return dependency_base_throw_get_dependencies(self, st, e, context, filter, preserve_time, time,
                                                memo);
}

FormulaDependency_ptr master_of(DependencyBase_ptr self) {
  return FORMULA_DEPENDENCY(self->master);
}

} // namespace

DependencyCore::DependencyCore(TesselEnv_ptr env, const char* name, int first_type,
                               std::size_t count)
    : DependencyBase(env, name, first_type, count, true) {}

Set_t DependencyCore::get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                       int filter, bool preserve_time, int time, hash_ptr memo) {
  return dependency_core_get_dependencies(this, st, formula, context, filter, preserve_time, time,
                                          memo);
}

DependencyCore_ptr DependencyCore_create(TesselEnv_ptr env, const char* name) {
  return new DependencyCore(env, name, CORE_FIRST, CORE_COUNT);
}

Set_t dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e,
                                       node_ptr context, int filter, bool preserve_time, int time,
                                       hash_ptr memo) {
  if (e == Nil || filter == 0) return Set_MakeEmpty();
  TesselEnv_ptr env = SymbTable_get_environment(st);
  Tuple5 key;
  formula_dependency_mk_hash_key(e, context, filter, preserve_time, time, &key);

  const int type = node_get_type(e);
  Set_t result = nullptr;
  if (has_no_dependencies(type)) {
    result = Set_MakeEmpty();
  } else if (type == ATTIME) {
    ExprMgr_ptr em = TesselEnv_exprs(env);
    const int at = em != nullptr ? ExprMgr_attime_get_time(em, e) : node_get_int(cdr(e));
    result = throw_deps(self, st, car(e), context, filter, preserve_time, at, memo);
  } else if (type == CONTEXT) {
    result = throw_deps(self, st, cdr(e), car(e), filter, preserve_time, time, memo);
  } else if (type == NEXT) {
    int next_filter = filter;
    if (filter & VFT_NEXT)
      next_filter = (filter & ~(VFT_NEXT | VFT_CURRENT)) | VFT_CURRENT;
    else if (filter & VFT_CURRENT)
      next_filter = filter & ~(VFT_NEXT | VFT_CURRENT);
    result = throw_deps(self, st, car(e), context, next_filter, preserve_time, DEPENDENCY_TIME_NEXT,
                        memo);
  } else if (type == ATOM || type == DOT || type == ARRAY) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, context);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (type == ATOM) {
      if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env);
      if (SymbTable_is_symbol_parameter(st, name)) {
        node_ptr actual_context = context;
        node_ptr actual = ResolveSymbol_follow_parameter(st, name, actual_context);
        result = throw_deps(self, st, actual, actual_context, filter, preserve_time, time, memo);
      }
    } else if (type == ARRAY && !ResolveSymbol_is_defined(rs)) {
      Set_t left = throw_deps(self, st, car(e), context, filter, preserve_time, time, memo);
      Set_t right;
      try {
        right = throw_deps(self, st, cdr(e), context, filter, preserve_time, time, memo);
      } catch (...) {
        Set_ReleaseSet(left);
        throw;
      }
      result = Set_Union(left, right);
      Set_ReleaseSet(right);
    }
    if (result == nullptr && !(type == ATOM && SymbTable_is_symbol_parameter(st, name)) &&
        !(type == ARRAY && !ResolveSymbol_is_defined(rs))) {
      result = formula_dependency_get_definition_dependencies(master_of(self), st, name, filter,
                                                              preserve_time, time, memo);
      // The define's own entry is stored by the definition dependencies.
      if (name == e && SymbTable_is_symbol_define(st, name)) return result;
    }
  } else if (is_operator(type)) {
    result = operator_tree_dependencies(self, st, e, context, filter, preserve_time, time, memo);
  } else {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_error(
        streams, "\ndependency_core_get_dependencies: Reached undefined connective (%d)\n", type);
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  formula_dependency_insert_hash(memo, &key, result);
  return result;
}
