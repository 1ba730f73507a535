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

// The dependencies of an operator tree rooted at e. Operators below e that
// this walker handles and that the memo does not answer are expanded in
// place; each distinct remaining operand is computed once, in operand order,
// and the sets are joined in that order. Joining is associative, so the
// result is that of the operand-by-operand recursion.
Set_t operator_tree_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e,
                                 node_ptr context, int filter, bool preserve_time, int time,
                                 hash_ptr memo) {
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
    if (n == Nil) continue;
    const int type = node_get_type(n);
    if (has_no_dependencies(type)) continue;
    if (is_operator(type) && NodeWalker_can_handle(self, n)) {
      if (expanded.count(n) != 0) continue;
      Tuple5 key;
      formula_dependency_mk_hash_key(n, context, filter, preserve_time, time, &key);
      if (formula_dependency_lookup_hash(memo, &key) == nullptr) {
        expanded.insert(n);
        push_reversed(n);
        continue;
      }
    }
    if (!computed.insert(n).second) continue;
    held.sets.push_back(dependency_base_throw_get_dependencies(self, st, n, context, filter,
                                                               preserve_time, time, memo));
  }

  Set_t result = Set_MakeEmpty();
  for (Set_t& s : held.sets) {
    result = Set_Union(result, s);
    Set_ReleaseSet(s);
    s = nullptr;
  }
  return result;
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
