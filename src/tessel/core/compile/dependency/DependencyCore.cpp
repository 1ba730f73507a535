// The dependency walker of the core node types. Names are resolved and
// handed to the master's definition dependencies; time and context nodes
// move the walk to another time or context; every other operator joins the
// dependencies of its operands. Operator trees are walked without recursion
// (sections grow as AND(old, new), lists as CONS chains, CASE as chains of
// its rest), so a model with very many constraints does not exhaust the
// stack: the operands that are not operators themselves are computed in the
// operators' order of evaluation and joined in their order of union.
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
#include "tessel/core/wff/ExprMgr.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int CORE_FIRST = TESSEL_CORE_SYMBOL_FIRST;
constexpr int CORE_COUNT = TESSEL_EXPR_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;

// How an operator's operands are walked.
enum class Shape {
  None,      // not an operator of this walker
  LeftRight, // union left, right; computed right first
  RightLeft, // union right, left; computed left first
  Left,      // left only
  Right,     // right only
  Case,      // condition, value, rest
  Select,    // left, left of right, right of right
  List,      // each element of the list in left
};

Shape shape_of(int type) {
  switch (type) {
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
    return Shape::LeftRight;
  case WAREAD:
  case CAST_TO_UNSIGNED_WORD:
    return Shape::RightLeft;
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
  case SMALLINIT:
  case BIT:
  case UNSIGNED_WORD:
  case SIGNED_WORD:
  case CAST_BOOL:
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case WRESIZE:
  case WSIZEOF:
  case CAST_TOINT:
    return Shape::Left;
  case CONST_ARRAY:
    return Shape::Right;
  case CASE:
  case IFTHENELSE:
    return Shape::Case;
  case BIT_SELECTION:
  case WAWRITE:
    return Shape::Select;
  case ARRAY_DEF:
  case COUNT:
    return Shape::List;
  default:
    return Shape::None;
  }
}

bool has_no_dependencies(int type) {
  switch (type) {
  case FAILURE:
  case TWODOTS:
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case UWCONST:
  case SWCONST:
    return true;
  default:
    return false;
  }
}

// The operands of an operator in the order of union (union = true) or of
// evaluation.
void operands(node_ptr e, Shape shape, bool union_order, std::vector<node_ptr>& out) {
  out.clear();
  switch (shape) {
  case Shape::LeftRight:
    if (union_order)
      out = {car(e), cdr(e)};
    else
      out = {cdr(e), car(e)};
    break;
  case Shape::RightLeft:
    if (union_order)
      out = {cdr(e), car(e)};
    else
      out = {car(e), cdr(e)};
    break;
  case Shape::Left:
    out = {car(e)};
    break;
  case Shape::Right:
    out = {cdr(e)};
    break;
  case Shape::Case:
    out = {car(car(e)), cdr(car(e)), cdr(e)};
    break;
  case Shape::Select:
    out = {car(e), car(cdr(e)), cdr(cdr(e))};
    break;
  case Shape::List:
    for (node_ptr l = car(e); l != Nil; l = cdr(l))
      out.push_back(car(l));
    break;
  case Shape::None:
    break;
  }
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
// place; each distinct remaining operand is computed once, in evaluation
// order, and the sets are joined in union order. Joining is associative,
// so the result is that of the operand-by-operand recursion.
Set_t operator_tree_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e,
                                 node_ptr context, int filter, bool preserve_time, int time,
                                 hash_ptr memo) {
  std::unordered_set<node_ptr> expanded{e};
  std::unordered_map<node_ptr, std::size_t> slot_of;
  std::vector<node_ptr> stack;
  std::vector<node_ptr> ops;

  auto push_reversed = [&](node_ptr n, bool union_order) {
    operands(n, shape_of(node_get_type(n)), union_order, ops);
    for (auto it = ops.rbegin(); it != ops.rend(); ++it)
      stack.push_back(*it);
  };

  // Union order: which operators are expanded, and the slot of each operand.
  push_reversed(e, true);
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    const int type = node_get_type(n);
    if (has_no_dependencies(type)) continue;
    if (shape_of(type) != Shape::None && NodeWalker_can_handle(self, n)) {
      if (expanded.count(n) != 0) continue;
      Tuple5 key;
      formula_dependency_mk_hash_key(n, context, filter, preserve_time, time, &key);
      if (formula_dependency_lookup_hash(memo, &key) == nullptr) {
        expanded.insert(n);
        push_reversed(n, true);
        continue;
      }
    }
    slot_of.emplace(n, slot_of.size());
  }

  // Evaluation order: compute each operand once.
  HeldSets held;
  held.sets.assign(slot_of.size(), nullptr);
  std::vector<bool> done(slot_of.size(), false);
  std::unordered_set<node_ptr> walked{e};
  push_reversed(e, false);
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    if (expanded.count(n) != 0) {
      if (walked.insert(n).second) push_reversed(n, false);
      continue;
    }
    auto slot = slot_of.find(n);
    if (slot == slot_of.end() || done[slot->second]) continue;
    done[slot->second] = true;
    held.sets[slot->second] = dependency_base_throw_get_dependencies(self, st, n, context, filter,
                                                                     preserve_time, time, memo);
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
        result = throw_deps(self, st, SymbTable_get_flatten_actual_parameter(st, name), context,
                            filter, preserve_time, time, memo);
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
  } else if (shape_of(type) != Shape::None) {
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
