// The dependency walker of the PSL node types: each operator is split into
// the operands that carry expressions (replicators, ranges and repetition
// counts carry none), and the operands' dependencies are joined in order.
#include "tessel/core/compile/dependency/DependencyPsl.h"

#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <unordered_set>
#include <vector>

namespace {

constexpr int PSL_FIRST = TESSEL_PSL_SYMBOL_FIRST;
constexpr int PSL_COUNT = TESSEL_PSL_SYMBOL_LAST - TESSEL_PSL_SYMBOL_FIRST;

} // namespace

DependencyPsl::DependencyPsl(TesselEnv_ptr env, const char* name, int first_type, std::size_t count)
    : DependencyBase(env, name, first_type, count, true) {}

Set_t DependencyPsl::get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                      int filter, bool preserve_time, int time, hash_ptr memo) {
  return dependency_psl_get_dependencies(this, st, formula, context, filter, preserve_time, time,
                                         memo);
}

DependencyPsl_ptr DependencyPsl_create(TesselEnv_ptr env, const char* name) {
  return new DependencyPsl(env, name, PSL_FIRST, PSL_COUNT);
}

Set_t dependency_psl_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                      node_ptr context, int filter, bool preserve_time, int time,
                                      hash_ptr memo) {
  if (formula == Nil || filter == 0) return Set_MakeEmpty();
  Tuple5 key;
  formula_dependency_mk_hash_key(formula, context, filter, preserve_time, time, &key);
  // The PSL operators below the formula that the memo does not answer are
  // expanded in place, so a long chain (next! next! ..., a;a;...) does not
  // deepen the stack; each other distinct operand is computed once, in
  // operand order. Joining is associative: the result is that of the
  // operand-by-operand recursion.
  std::vector<node_ptr> stack;
  std::vector<node_ptr> ops;
  auto push_operands = [&](node_ptr n) {
    if (!psl_node_get_operands(PslNode_convert_from_node_ptr(n), ops)) {
      TesselEnv_ptr env = SymbTable_get_environment(st);
      StreamMgr_print_error(
          TesselEnv_streams(env),
          "\ndependency_psl_get_dependencies: Reached undefined connective (%d)\n",
          psl_node_get_op(PslNode_convert_from_node_ptr(n)));
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
    for (auto it = ops.rbegin(); it != ops.rend(); ++it)
      stack.push_back(*it);
  };
  push_operands(formula);
  std::unordered_set<node_ptr> expanded{formula};
  std::unordered_set<node_ptr> computed;
  Set_t result = Set_MakeEmpty();
  try {
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n != Nil && NodeWalker_can_handle(self, n)) {
        if (expanded.count(n) != 0) continue;
        Tuple5 sub;
        formula_dependency_mk_hash_key(n, context, filter, preserve_time, time, &sub);
        if (formula_dependency_lookup_hash(memo, &sub) == nullptr) {
          expanded.insert(n);
          push_operands(n);
          continue;
        }
      }
      if (!computed.insert(n).second) continue;
      Set_t part = dependency_base_throw_get_dependencies(self, st, n, context, filter,
                                                          preserve_time, time, memo);
      result = Set_Union(result, part);
      Set_ReleaseSet(part);
    }
  } catch (...) {
    Set_ReleaseSet(result);
    throw;
  }
  formula_dependency_insert_hash(memo, &key, result);
  return result;
}
