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

#include <initializer_list>

namespace {

constexpr int PSL_FIRST = 1000;
constexpr int PSL_COUNT = 62;

// The operands of the PSL node whose dependencies are joined, in order;
// false for an operator that has no rule.
bool psl_operands(PslNode_ptr e, std::vector<node_ptr>& out) {
  const PslOp op = psl_node_get_op(e);
  switch (op) {
  case PSL_SERE:
  case PSL_SERE_COMPOUND:
  case PSL_ALWAYS:
  case PSL_NEVER:
  case PSL_EVENTUALLY_STRONG:
    out = {psl_node_get_left(e)};
    return true;
  case PSL_SERE_REPEATED:
    out = {psl_node_sere_repeated_get_expr(e)};
    return true;
  case PSL_REPL_PROP:
    out = {psl_node_repl_prop_get_property(e)};
    return true;
  case PSL_INF:
  case PSL_RANGE:
    out.clear();
    return true;
  case PSL_SUFFIX_IMPL_OVERLAP:
  case PSL_SUFFIX_IMPL_DIAMOND:
  case PSL_SUFFIX_IMPL_NEXT:
    out = {psl_node_suffix_implication_get_premise(e),
           psl_node_suffix_implication_get_consequence(e)};
    return true;
  case PSL_WITHIN_STRONG:
  case PSL_WITHIN:
  case PSL_WITHIN_STRONG_INCL:
  case PSL_WITHIN_INCL:
    out = {psl_node_get_left(psl_node_get_left(e)), psl_node_get_right(psl_node_get_left(e)),
           psl_node_get_right(e)};
    return true;
  case PSL_ITE:
    out = {psl_node_get_ite_cond(e), psl_node_get_ite_then(e), psl_node_get_ite_else(e)};
    return true;
  case PSL_SELECT:
    out = {psl_node_get_left(e), psl_node_get_left(psl_node_get_right(e)),
           psl_node_get_right(psl_node_get_right(e))};
    return true;
  case PSL_SERE_CONCAT:
  case PSL_SERE_FUSION:
  case PSL_BRACED:
  case PSL_WHILENOT_STRONG:
  case PSL_WHILENOT:
  case PSL_WHILENOT_STRONG_INCL:
  case PSL_WHILENOT_INCL:
  case PSL_BEFORE_STRONG:
  case PSL_BEFORE:
  case PSL_BEFORE_STRONG_INCL:
  case PSL_BEFORE_INCL:
  case PSL_UNTIL_STRONG:
  case PSL_UNTIL:
  case PSL_UNTIL_STRONG_INCL:
  case PSL_UNTIL_INCL:
  case PSL_ABORT:
  case PSL_W:
  case PSL_PIPE_PIPE:
  case PSL_AMP_AMP:
  case PSL_OR:
  case PSL_CARET:
  case PSL_TILDE:
  case PSL_EQ_EQ:
    out = {psl_node_get_left(e), psl_node_get_right(e)};
    return true;
  default:
    if ((op >= PSL_NEXT_EVENT_A_STRONG && op <= PSL_NEXT) || op == PSL_X_STRONG || op == PSL_X) {
      out = {psl_node_extended_next_get_expr(e), psl_node_extended_next_get_when(e),
             psl_node_extended_next_get_condition(e)};
      return true;
    }
    return false;
  }
}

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
  PslNode_ptr e = PslNode_convert_from_node_ptr(formula);
  std::vector<node_ptr> ops;
  if (!psl_operands(e, ops)) {
    TesselEnv_ptr env = SymbTable_get_environment(st);
    StreamMgr_print_error(TesselEnv_streams(env),
                          "\ndependency_psl_get_dependencies: Reached undefined connective (%d)\n",
                          psl_node_get_op(e));
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  Set_t result = Set_MakeEmpty();
  try {
    for (node_ptr op : ops) {
      Set_t part = dependency_base_throw_get_dependencies(self, st, op, context, filter,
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
