// Cones of influence over a flat hierarchy. The one-step dependencies of a
// variable are those of its assignments and constraints (for v, init(v) and
// next(v)); a cone closes a set of variables under them. One-step sets and
// full cones are memoised in the symbol table ("cc0h", "ccch"), as are the
// constants of formulas ("cccoh").
#include "tessel/core/compile/compileCone.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#define COI_NOT_COMPUTED ((Set_t)(intptr_t)-12)

enum st_retval free_cone_entry(void*, void* value, void*) {
  Set_t set = static_cast<Set_t>(value);
  if (set != nullptr && set != COI_NOT_COMPUTED) Set_ReleaseSet(set);
  return ST_DELETE;
}

Set_t lookup(hash_ptr memo, node_ptr key, bool* found) {
  void* value = nullptr;
  *found = st_lookup(memo, key, &value) != 0;
  return static_cast<Set_t>(value);
}

// Replaces the entry, releasing the set it held.
void store(hash_ptr memo, node_ptr key, Set_t value) {
  void* old = nullptr;
  if (st_lookup(memo, key, &old)) free_cone_entry(nullptr, old, nullptr);
  st_insert(memo, key, value);
}

Set_t unite(Set_t acc, Set_t part) {
  acc = Set_Union(acc, part);
  Set_ReleaseSet(part);
  return acc;
}

// The dependencies (all variables and functions) of v's, init(v)'s and
// next(v)'s assignments and constraints; has_constraints tells whether any
// of the three has constraints.
Set_t one_step_dependencies(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr v,
                            bool* has_constraints) {
  NodeMgr_ptr nodes = TesselEnv_nodes(SymbTable_get_environment(st));
  Set_t result = Set_MakeEmpty();
  bool constrained = false;
  for (node_ptr key :
       {v, NodeMgr_find_node(nodes, SMALLINIT, v, Nil), NodeMgr_find_node(nodes, NEXT, v, Nil)}) {
    node_ptr assign = FlatHierarchy_lookup_assign(fh, key);
    node_ptr constraints = FlatHierarchy_lookup_constraints(fh, key);
    constrained = constrained || constraints != Nil;
    result =
        unite(result, Formula_GetDependenciesByType(st, assign, Nil, VFT_ALL_VARS_FUNS, false));
    result = unite(result,
                   Formula_GetDependenciesByType(st, constraints, Nil, VFT_ALL_VARS_FUNS, false));
  }
  if (has_constraints != nullptr) *has_constraints = constrained;
  return result;
}

// The one-step dependencies of each member of the frontier, from the memo.
Set_t frontier_step(SymbTable_ptr st, FlatHierarchy_ptr fh, Set_t frontier, hash_ptr cc0h) {
  Set_t next = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(frontier); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(frontier, it);
    bool found = false;
    Set_t step = lookup(cc0h, v, &found);
    if (!found) continue;
    if (step == COI_NOT_COMPUTED) {
      step = Set_Freeze(one_step_dependencies(st, fh, v, nullptr));
      store(cc0h, v, Set_Copy(step));
      next = unite(next, step);
    } else {
      next = Set_Union(next, step);
    }
  }
  return next;
}

void initialise_coi(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  const bool v1 = opt_verbose_level_gt(opts, 1);
  const bool v2 = opt_verbose_level_gt(opts, 2);
  if (v1) Logger_log(logger, "Initializing Cone Of Influence...\n");
  if (v2) Logger_log(logger, "*** INIT COI ***\n");
  hash_ptr cc0h = compile_cone_get_handled_hash(st, "cc0h");
  hash_ptr ccch = compile_cone_get_handled_hash(st, "ccch");
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_VAR); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter)) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    store(cc0h, v, COI_NOT_COMPUTED);
    bool constrained = false;
    Set_t step = Set_Freeze(one_step_dependencies(st, fh, v, &constrained));
    store(cc0h, v, step);
    store(ccch, v, COI_NOT_COMPUTED);
    if (v2) {
      Logger_nlog(logger, printer, "Variable  %N\n", v);
      if (constrained) Logger_log(logger, "  Has non-assign constraints\n");
      Logger_log(logger, "  Initial coi: ");
      Set_PrintSet(printer, Logger_get_stream(logger), step, nullptr, nullptr);
      Logger_log(logger, "\n");
    }
  }
  if (cmps != nullptr) cmp_struct_set_coi(cmps);
  if (v1) Logger_log(logger, "COI initialized.\n");
}

[[noreturn]] void undefined_connective(SymbTable_ptr st, int type) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  StreamMgr_print_error(TesselEnv_streams(env),
                        "\nformulaGetConstantsRecur: Reached undefined connective (%d)\n", type);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

Set_t formulaGetConstantsRecur(SymbTable_ptr st, node_ptr formula, node_ptr context, hash_ptr memo);

// The union, in order, of the constants of the operands.
Set_t operands_constants(SymbTable_ptr st, std::initializer_list<node_ptr> ops, node_ptr context,
                         hash_ptr memo) {
  Set_t result = Set_MakeEmpty();
  try {
    for (node_ptr op : ops)
      result = unite(result, formulaGetConstantsRecur(st, op, context, memo));
  } catch (...) {
    Set_ReleaseSet(result);
    throw;
  }
  return result;
}

Set_t name_constants(SymbTable_ptr st, node_ptr formula, node_ptr context, hash_ptr memo) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, formula, context);
  if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_constant(rs)) return Set_MakeSingleton(name);
  if (ResolveSymbol_is_parameter(rs))
    return formulaGetConstantsRecur(st, SymbTable_get_flatten_actual_parameter(st, name), context,
                                    memo);
  if (ResolveSymbol_is_define(rs))
    return formulaGetConstantsRecur(st, SymbTable_get_define_body(st, name),
                                    SymbTable_get_define_context(st, name), memo);
  return Set_MakeEmpty();
}

Set_t psl_constants(SymbTable_ptr st, node_ptr formula, node_ptr context, hash_ptr memo) {
  PslNode_ptr e = PslNode_convert_from_node_ptr(formula);
  const PslOp op = psl_node_get_op(e);
  switch (op) {
  case PSL_SERE:
  case PSL_SERE_COMPOUND:
  case PSL_ALWAYS:
  case PSL_NEVER:
  case PSL_EVENTUALLY_STRONG:
    return operands_constants(st, {psl_node_get_left(e)}, context, memo);
  case PSL_SERE_REPEATED:
    return operands_constants(st, {psl_node_sere_repeated_get_expr(e)}, context, memo);
  case PSL_REPL_PROP:
    return operands_constants(st, {psl_node_repl_prop_get_property(e)}, context, memo);
  case PSL_INF:
  case PSL_RANGE:
    return Set_MakeEmpty();
  case PSL_SUFFIX_IMPL_OVERLAP:
  case PSL_SUFFIX_IMPL_DIAMOND:
  case PSL_SUFFIX_IMPL_NEXT:
    return operands_constants(st,
                              {psl_node_suffix_implication_get_premise(e),
                               psl_node_suffix_implication_get_consequence(e)},
                              context, memo);
  case PSL_WITHIN_STRONG:
  case PSL_WITHIN:
  case PSL_WITHIN_STRONG_INCL:
  case PSL_WITHIN_INCL:
    return operands_constants(st,
                              {psl_node_get_left(psl_node_get_left(e)),
                               psl_node_get_right(psl_node_get_left(e)), psl_node_get_right(e)},
                              context, memo);
  case PSL_ITE:
    return operands_constants(
        st, {psl_node_get_ite_cond(e), psl_node_get_ite_then(e), psl_node_get_ite_else(e)}, context,
        memo);
  case PSL_SELECT:
    return operands_constants(st,
                              {psl_node_get_left(e), psl_node_get_left(psl_node_get_right(e)),
                               psl_node_get_right(psl_node_get_right(e))},
                              context, memo);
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
    return operands_constants(st, {psl_node_get_left(e), psl_node_get_right(e)}, context, memo);
  default:
    if ((op >= PSL_NEXT_EVENT_A_STRONG && op <= PSL_NEXT) || op == PSL_X_STRONG || op == PSL_X)
      return operands_constants(st,
                                {psl_node_extended_next_get_expr(e),
                                 psl_node_extended_next_get_when(e),
                                 psl_node_extended_next_get_condition(e)},
                                context, memo);
    undefined_connective(st, op);
  }
}

Set_t formulaGetConstantsRecur(SymbTable_ptr st, node_ptr formula, node_ptr context,
                               hash_ptr memo) {
  if (formula == Nil) return Set_MakeEmpty();
  NodeMgr_ptr nodes = TesselEnv_nodes(SymbTable_get_environment(st));
  node_ptr key = NodeMgr_find_node(nodes, CONTEXT, context, formula);
  bool found = false;
  Set_t stored = lookup(memo, key, &found);
  if (found && stored != nullptr) return Set_Copy(stored);

  const int type = node_get_type(formula);
  node_ptr l = car(formula);
  node_ptr r = cdr(formula);
  Set_t result = nullptr;
  switch (type) {
  case FAILURE:
  case TWODOTS:
  case BIT:
  case UNSIGNED_WORD:
  case SIGNED_WORD:
    result = Set_MakeEmpty();
    break;
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case UWCONST:
  case SWCONST:
  case TIME:
    result = Set_MakeSingleton(formula);
    break;
  case CONTEXT:
    result = formulaGetConstantsRecur(st, r, l, memo);
    break;
  case ATTIME:
  case EBU:
  case ABU:
  case NOT:
  case EX:
  case AX:
  case EF:
  case AF:
  case EG:
  case AG:
  case BOUNDED_SINCE:
  case BOUNDED_UNTIL:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_PREC:
  case OP_NOTPRECNOT:
  case OP_HISTORICAL:
  case OP_ONCE:
  case UMINUS:
  case NEXT:
  case SMALLINIT:
  case CAST_BOOL:
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case WSIZEOF:
  case CAST_TOINT:
  case FLOOR:
    result = formulaGetConstantsRecur(st, l, context, memo);
    break;
  case NFUNCTION:
    result = formulaGetConstantsRecur(st, r, context, memo);
    break;
  case EU:
  case AU:
  case MINU:
  case MAXU:
  case CONS:
  case EQDEF:
  case COLON:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case SINCE:
  case UNTIL:
  case TRIGGERED:
  case RELEASES:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case UNION:
  case SETIN:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
  case LSHIFT:
  case RSHIFT:
  case LROTATE:
  case RROTATE:
  case CONCATENATION:
  case EXTEND:
  case WRESIZE:
  case WAREAD:
    result = operands_constants(st, {l, r}, context, memo);
    break;
  case CASE:
  case IFTHENELSE:
    result = operands_constants(st, {car(l), cdr(l), r}, context, memo);
    break;
  case BIT_SELECTION:
  case WAWRITE:
    result = operands_constants(st, {l, car(r), cdr(r)}, context, memo);
    break;
  case COUNT: {
    result = Set_MakeEmpty();
    for (node_ptr list = l; list != Nil; list = cdr(list))
      result = unite(result, formulaGetConstantsRecur(st, car(list), context, memo));
    break;
  }
  case ATOM:
  case DOT:
  case ARRAY:
    result = name_constants(st, formula, context, memo);
    break;
  default:
    if (type >= PSL_SERE && type <= PSL_SELECT) {
      result = psl_constants(st, formula, context, memo);
      break;
    }
    undefined_connective(st, type);
  }
  if (!Set_IsEmpty(result)) store(memo, key, Set_Copy(Set_Freeze(result)));
  return result;
}

} // namespace

hash_ptr compile_cone_get_handled_hash(SymbTable_ptr st, const char* name) {
  if (std::strcmp(name, "cc0h") == 0 || std::strcmp(name, "ccch") == 0)
    return SymbTable_get_handled_hash_ptr(st, name, nullptr, nullptr, free_cone_entry, nullptr,
                                          nullptr, nullptr);
  if (std::strcmp(name, "cccoh") == 0)
    return SymbTable_get_handled_hash_ptr(st, name, nullptr, nullptr, free_cone_entry, nullptr,
                                          SymbTable_clear_handled_remove_action_hash, nullptr);
  error_unreachable_code();
}

Set_t ComputeCOIFixpoint(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr formula, int steps,
                         bool* reached) {
  Set_t deps = Formula_GetDependenciesByType(st, formula, Nil, VFT_ALL_VARS_FUNS, false);
  if (steps == -1) {
    Set_t cone = ComputeCOI(st, fh, deps);
    Set_ReleaseSet(deps);
    if (reached != nullptr) *reached = true;
    return cone;
  }
  Set_t frontier = Set_Copy(deps);
  for (int i = 0; i < steps && !Set_IsEmpty(frontier); ++i) {
    Set_t next = Set_MakeEmpty();
    for (Set_Iterator_t it = Set_GetFirstIter(frontier); !Set_IsEndIter(it);
         it = Set_GetNextIter(it))
      next = unite(next, one_step_dependencies(st, fh, Set_GetMember(frontier, it), nullptr));
    Set_ReleaseSet(frontier);
    frontier = Set_Difference(Set_Copy(next), deps);
    deps = Set_Union(deps, next);
    Set_ReleaseSet(next);
  }
  if (reached != nullptr) *reached = Set_IsEmpty(frontier);
  Set_ReleaseSet(frontier);
  return deps;
}

Set_t ComputeCOI(SymbTable_ptr st, FlatHierarchy_ptr fh, Set_t vars) {
  Set_t result = Set_Copy(vars);
  if (cmps == nullptr || !cmp_struct_get_coi(cmps)) initialise_coi(st, fh);
  hash_ptr cc0h = compile_cone_get_handled_hash(st, "cc0h");
  hash_ptr ccch = compile_cone_get_handled_hash(st, "ccch");
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    bool found = false;
    Set_t cone = lookup(ccch, v, &found);
    if (!found) continue;
    if (cone == COI_NOT_COMPUTED) {
      Set_t closure = Set_MakeSingleton(v);
      Set_t frontier = Set_MakeSingleton(v);
      while (!Set_IsEmpty(frontier)) {
        Set_t next = frontier_step(st, fh, frontier, cc0h);
        Set_ReleaseSet(frontier);
        frontier = Set_Difference(Set_Copy(next), closure);
        closure = Set_Union(closure, next);
        Set_ReleaseSet(next);
      }
      cone = Set_Freeze(closure);
      store(ccch, v, cone);
    }
    result = Set_Union(result, cone);
  }
  return result;
}

Set_t Formula_GetConstants(SymbTable_ptr st, node_ptr formula, node_ptr context) {
  return formulaGetConstantsRecur(st, formula, context, compile_cone_get_handled_hash(st, "cccoh"));
}
