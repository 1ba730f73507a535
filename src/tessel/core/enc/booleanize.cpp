// The booleaniser: a recursive walk memoised in the symbol table, with Boolean
// rules for connectives, conditionals and assignments and the decision-diagram
// route for scalar parts; the word rules are in booleanize_words.cpp and the
// class in booleanize_private.h. Long spines of connectives and conditional
// chains are walked iteratively.
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/enc/booleanize_private.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/AddArray.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/wff/operators.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/range.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/object.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/wff/w2w.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace booleanize_internal {

// A failure leaf of the decision diagram (but a division by zero when
// divisions are skipped), or Nil.
node_ptr failure_leaf_of(DDMgr_ptr dd, ErrorMgr_ptr err, add_ptr f, bool skip_division) {
  std::vector<add_ptr> todo{f};
  std::unordered_set<add_ptr> seen;
  while (!todo.empty()) {
    add_ptr g = todo.back();
    todo.pop_back();
    if (!seen.insert(g).second) continue;
    if (add_isleaf(g)) {
      node_ptr leaf = add_get_leaf(dd, g);
      if (node_get_type(leaf) == FAILURE &&
          !(skip_division && ErrorMgr_failure_get_kind(err, leaf) == FAILURE_DIV_BY_ZERO))
        return leaf;
      continue;
    }
    todo.push_back(add_then(dd, g));
    todo.push_back(add_else(dd, g));
  }
  return Nil;
}

node_ptr Booleanizer::recur(node_ptr expr, node_ptr ctx, bool next) {
  if (expr == Nil) return Nil;
  return memoized(key(expr, ctx, next), [&] { return dispatch(expr, ctx, next); });
}

node_ptr Booleanizer::recur_define(node_ptr name, node_ptr source, bool next) {
  return memoized(key(name, Nil, next), [&] { return recur(source, Nil, next); });
}

// The expression a define is booleanized from (in the empty context): its
// flattened body, or the body itself when it is a small Boolean connective
// over flat names (Flatten_flat_define_body). Each rule here builds a node's
// result from its operands' results and types only, so both give the same
// result; the body saves flattening every define of a large circuit.
node_ptr Booleanizer::define_source(node_ptr name) {
  node_ptr body = Flatten_flat_define_body(st, name);
  if (body != Nil) return body;
  body = SymbTable_get_define_flatten_body(st, name);
  if (body == Nil) ErrorMgr_error_undefined(err, name);
  return body;
}

// The booleanisation of an expression that is evaluated on its own (a
// relation, a conjunct of a list, a property).
node_ptr Booleanizer::top(node_ptr expr, bool next) {
  const bool outer = masked;
  masked = false;
  prepare(expr, next);
  node_ptr r = recur(expr, Nil, next);
  if (masked && !judged) check_reachable_failures(expr, next);
  masked = outer;
  return r;
}

// A failure is an error only where the expression evaluates it: a part
// (`6 / n` in `n != 0 ? 6 / n : 0`) whose failures the conditions around it
// exclude has them left out, and the whole expression is evaluated as the
// decision-diagram checkers evaluate it: a failure leaf is one that some
// values reach, and is reported. A judged expression has its divisions by
// zero judged by the caller; its other failures are reported here.
void Booleanizer::check_reachable_failures(node_ptr expr, bool next) {
  BaseEnc_commit_layers_list(BASE_ENC(enc), BaseEnc_get_committed_layers(BASE_ENC(benc)));
  node_ptr e = next ? find(NEXT, expr) : expr;
  ParserLineScope line(node_get_lineno(expr));
  // Values out of a range are warnings here as in the parts (scalar_equal).
  Utils_set_mode_for_range_check(env, false);
  struct Restore {
    TesselEnv_ptr env;
    ~Restore() { Utils_set_mode_for_range_check(env, true); }
  } restore{env};
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  AddArray_ptr array = BddEnc_expr_to_addarray(enc, e, Nil);
  node_ptr failure = Nil;
  for (int i = 0; i < AddArray_get_size(array) && failure == Nil; ++i)
    failure = failure_leaf_of(dd, err, AddArray_get_n(array, i), judged);
  AddArray_destroy(dd, array);
  if (failure != Nil) ErrorMgr_report_failure_node(err, failure);
}

// The walk of recur keeps one call frame per operand it descends into, so a
// chain of negations, connectives, comparisons or conditionals (the flattened
// body of the last of a long chain of defines, a guard of deeply nested xor,
// `next(p) = (a xor (b xor ...))`, a case nested in the branches of a case)
// would exhaust the call stack. This walk visits, with an explicit stack and
// in post order, the operands that recur descends into (the operand of a
// Boolean negation, both operands of a Boolean connective or comparison, the
// right side of a Boolean assignment, the body of a define, the inside of a
// context or a next, the conditions and branches of a conditional, the
// conditional a comparison of scalars is spread into, the word operands of
// word operators, casts, shifts and selections) and booleanizes each
// one before the node above it, so that recur later meets them in the memo.
// The right operand of AND, OR and IMPLIES is visited only when the left one
// does not already decide the node, and a branch of a conditional only when
// its condition is not false and no earlier condition is true, as recur would
// skip them too.
void Booleanizer::prepare(node_ptr expr, bool next) {
  struct Item {
    node_ptr expr;
    node_ptr ctx;
    bool next;
    // 0: not visited, 1: the first operand is done, 2: all are done; on a
    // link of a conditional's chain, 3: not visited, 4: its condition is done.
    int stage;
    // At stages 1 and 2: the expression a define's name (in the empty
    // context) is booleanized from, or the connective or negation itself
    // when its operands are Boolean; else Nil.
    node_ptr known = Nil;
  };
  auto is_boolean = [&](node_ptr e, node_ptr ctx) {
    SymbType_ptr t = TypeChecker_get_expression_type(tc, e, ctx);
    return t != nullptr && SymbType_is_boolean(t);
  };
  auto is_word = [&](node_ptr e, node_ptr ctx) {
    SymbType_ptr t = TypeChecker_get_expression_type(tc, e, ctx);
    return t == nullptr || SymbType_is_word(t);
  };
  // Whether the booleanized left operand decides the connective on its own.
  auto decided_by_left = [&](node_ptr e, node_ptr ctx, bool nxt) {
    node_ptr l = memo_find(key(car(e), ctx, nxt));
    if (l == Nil) return false;
    switch (node_get_type(e)) {
    case AND:
    case IMPLIES:
      return ExprMgr_is_false(em, l);
    case OR:
      return ExprMgr_is_true(em, l);
    default:
      return false;
    }
  };
  std::vector<Item> stack{{expr, Nil, next, 0}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    if (it.expr == Nil) continue;
    if (it.stage == 2) {
      if (it.known == Nil) {
        recur(it.expr, it.ctx, it.next);
      } else if (it.known == it.expr) {
        boolean_operands = it.expr;
        boolean_operands_ctx = it.ctx;
        recur(it.expr, it.ctx, it.next);
        boolean_operands = Nil;
      } else {
        recur_define(it.expr, it.known, it.next);
      }
      continue;
    }
    node_ptr e = it.expr;
    if (it.stage == 1) {
      // The left operand of a connective is done: its right one next.
      stack.push_back({e, it.ctx, it.next, 2, it.known});
      if (!decided_by_left(e, it.ctx, it.next)) stack.push_back({cdr(e), it.ctx, it.next, 0});
      continue;
    }
    if (it.stage == 3) {
      // A link of a conditional: its condition first, or the final branch.
      if (!is_conditional(e)) {
        if (!is_type(e, FAILURE)) stack.push_back({e, it.ctx, it.next, 0});
        continue;
      }
      stack.push_back({e, it.ctx, it.next, 4});
      stack.push_back({car(car(e)), it.ctx, it.next, 0});
      continue;
    }
    if (it.stage == 4) {
      node_ptr c = memo_find(key(car(car(e)), it.ctx, it.next));
      const bool is_true = c != Nil && ExprMgr_is_true(em, c);
      if (!is_true) stack.push_back({cdr(e), it.ctx, it.next, 3});
      if (c == Nil || !ExprMgr_is_false(em, c)) stack.push_back({cdr(car(e)), it.ctx, it.next, 0});
      continue;
    }
    if (memo_find(key(e, it.ctx, it.next)) != Nil) continue;
    node_ptr below = Nil;
    node_ptr below_ctx = it.ctx;
    bool below_next = it.next;
    bool two = false;     // a connective: the right operand follows the left one
    node_ptr known = Nil; // what the item's stages 1 and 2 know (Item::known)
    below = word_operand(e, it.ctx, &two);
    if (below != Nil) {
      stack.push_back({e, it.ctx, it.next, two ? 1 : 2, known});
      stack.push_back({below, below_ctx, below_next, 0});
      continue;
    }
    switch (node_get_type(e)) {
    case CONTEXT:
      below = cdr(e);
      below_ctx = car(e);
      break;
    case NEXT:
      below = car(e);
      below_next = true;
      break;
    case NOT:
      if (is_boolean(car(e), it.ctx)) {
        below = car(e);
        known = e;
      }
      break;
    case AND:
    case OR:
    case IMPLIES:
    case IFF:
    case XOR:
    case XNOR:
      if (is_boolean(car(e), it.ctx) && is_boolean(cdr(e), it.ctx)) {
        below = car(e);
        two = true;
        known = e;
      }
      break;
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE: {
      if (is_boolean(car(e), it.ctx) && is_boolean(cdr(e), it.ctx)) {
        below = car(e);
        two = true;
        known = e;
        break;
      }
      if (is_word(car(e), it.ctx) || is_word(cdr(e), it.ctx)) break;
      // Scalars: a difference is the negation of an equality, an equality
      // with a conditional side is spread over its branches.
      if (node_get_type(e) == NOTEQUAL) {
        below = find(NOT, find(EQUAL, car(e), cdr(e)));
      } else if (node_get_type(e) == EQUAL) {
        below = distributed_equal(e, it.ctx);
        below_ctx = Nil;
      }
      break;
    }
    case EQDEF: {
      node_ptr lhs = car(e);
      node_ptr rhs = cdr(e);
      if (is_boolean(lhs, it.ctx)) {
        if (is_boolean(rhs, it.ctx)) below = rhs;
        break;
      }
      if (is_word(lhs, it.ctx) || is_word(rhs, it.ctx)) break;
      below = distributed_equal(is_type(lhs, SMALLINIT) ? find(EQDEF, car(lhs), rhs) : e, it.ctx);
      below_ctx = Nil;
      break;
    }
    case CASE:
    case IFTHENELSE:
      if (is_word(e, it.ctx)) break;
      stack.push_back({e, it.ctx, it.next, 2});
      stack.push_back({e, it.ctx, it.next, 3});
      continue;
    case ATOM:
    case DOT: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, it.ctx);
      if (ResolveSymbol_is_define(rs)) {
        below = define_source(ResolveSymbol_get_resolved_name(rs));
        below_ctx = Nil;
        if (it.ctx == Nil) known = below;
      }
      break;
    }
    default:
      // A temporal operator: its operand, or both (dispatch).
      if (NodeType_is_unary_temporal(node_get_type(e))) {
        below = car(e);
      } else if (NodeType_is_temporal(node_get_type(e))) {
        below = car(e);
        two = true;
      }
      break;
    }
    if (below == Nil) continue; // recur on this node goes no deeper than one call
    stack.push_back({e, it.ctx, it.next, two ? 1 : 2, known});
    stack.push_back({below, below_ctx, below_next, 0});
  }
}

node_ptr Booleanizer::word_operand(node_ptr e, node_ptr ctx, bool* two) {
  auto has_word_type = [&](node_ptr x) {
    SymbType_ptr t = TypeChecker_get_expression_type(tc, x, ctx);
    return t != nullptr && SymbType_is_word(t);
  };
  *two = false;
  switch (node_get_type(e)) {
  case NOT:
  case UMINUS:
  case CAST_BOOL:
    return has_word_type(car(e)) ? car(e) : Nil;
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case EXTEND:
  case WRESIZE:
  case BIT_SELECTION:
  case LSHIFT:
  case RSHIFT:
  case LROTATE:
  case RROTATE:
    return car(e);
  case AND:
  case OR:
    break;
  default:
    if (!is_binary_operator(node_get_type(e))) return Nil;
  }
  if (!has_word_type(car(e)) && !has_word_type(cdr(e))) return Nil;
  *two = true;
  return car(e);
}

// Left- or right-leaning chains of AND, OR (over Boolean operands) and CONS,
// folded bottom-up without recursion along the chain.
node_ptr Booleanizer::spine(node_ptr expr, node_ptr ctx, bool next) {
  const int op = node_get_type(expr);
  const bool known = take_boolean_operands(expr, ctx);
  auto qualifies = [&](node_ptr n) {
    if (!is_type(n, op)) return false;
    if (op == CONS || (known && n == expr)) return true;
    SymbType_ptr l = TypeChecker_get_expression_type(tc, car(n), ctx);
    SymbType_ptr r = TypeChecker_get_expression_type(tc, cdr(n), ctx);
    return l != nullptr && r != nullptr && SymbType_is_boolean(l) && SymbType_is_boolean(r);
  };
  auto combine = [&](node_ptr l, node_ptr r) {
    if (op == AND) return ExprMgr_and(em, l, r);
    if (op == OR) return ExprMgr_or(em, l, r);
    return find(CONS, l, r);
  };
  const bool left = is_type(car(expr), op) && !is_type(cdr(expr), op);
  // The chain is kept on top of one stack shared by the nested spines (the
  // recursive calls below push theirs above it and take them off again), so
  // that a chain costs no allocation of its own.
  const std::size_t base = chains.size();
  for (node_ptr n = expr; qualifies(n); n = left ? car(n) : cdr(n)) {
    if (chains.size() > base && memo_find(key(n, ctx, next)) != Nil) break;
    chains.push_back(n);
  }
  if (chains.size() == base) return Nil;
  node_ptr deepest = chains.back();
  node_ptr acc = recur(left ? car(deepest) : cdr(deepest), ctx, next);
  for (std::size_t i = chains.size(); i-- > base;) {
    node_ptr n = chains[i];
    if (left) {
      const bool absorbed =
          (op == AND && ExprMgr_is_false(em, acc)) || (op == OR && ExprMgr_is_true(em, acc));
      acc = absorbed ? acc : combine(acc, recur(cdr(n), ctx, next));
    } else {
      acc = combine(recur(car(n), ctx, next), acc);
    }
    if (i != base) remember(key(n, ctx, next), acc);
  }
  chains.resize(base);
  return acc;
}

node_ptr Booleanizer::dispatch(node_ptr expr, node_ptr ctx, bool next) {
  // A temporal operator keeps its form over booleanized operands; a bound
  // on the right stays as it is.
  const int type = node_get_type(expr);
  if (NodeType_is_unary_temporal(type)) return find(type, recur(car(expr), ctx, next), cdr(expr));
  if (NodeType_is_temporal(type))
    return find(type, recur(car(expr), ctx, next), recur(cdr(expr), ctx, next));
  switch (type) {
  case SPEC:
  case LTLSPEC:
  case PSLSPEC:
  case INVARSPEC:
  case COMPUTE:
    if (is_type(car(expr), CONTEXT)) return recur(cdr(car(expr)), car(car(expr)), next);
    return recur(car(expr), Nil, next);
  case FAILURE:
  case TRUEEXP:
  case FALSEEXP:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    return expr;
  case CONTEXT:
    return recur(cdr(expr), car(expr), next);
  case CONS:
  case AND:
  case OR: {
    node_ptr r = spine(expr, ctx, next);
    if (r != Nil) return r;
    if (node_get_type(expr) == CONS)
      return find(CONS, recur(car(expr), ctx, next), recur(cdr(expr), ctx, next));
    return binary(expr, ctx, next);
  }
  case ATOM:
  case DOT:
  case ARRAY:
  case BIT:
    return symbol(expr, ctx, next);
  case EQDEF:
    return assignment(expr, ctx, next);
  case NOT:
  case UMINUS:
  case CAST_BOOL:
    return unary(expr, ctx, next);
  case CASE:
  case IFTHENELSE:
    return conditional(expr, ctx, next);
  case UNION:
  case SETIN:
    return dd_route(expr, ctx, next);
  case NEXT:
    return recur(car(expr), ctx, true);
  case ATTIME:
    return attime(expr);
  case LSHIFT:
  case RSHIFT:
    return shift(expr, ctx, next);
  case LROTATE:
  case RROTATE:
    return rotate(expr, ctx, next);
  case BIT_SELECTION:
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case EXTEND:
  case WRESIZE:
  case UWCONST:
  case SWCONST:
    return word_op(expr, ctx, next);
  case CAST_TOINT: {
    node_ptr flat = Compile_FlattenSexp(st, car(expr), ctx);
    SymbType_ptr t = TypeChecker_get_expression_type(tc, flat, Nil);
    if (t == nullptr || !SymbType_is_word(t))
      ErrorMgr_rpterr(err, "Number can not be casted to boolean");
    return recur(compile_flatten_rewrite_word_toint_cast(env, flat, t), Nil, next);
  }
  case COUNT:
    return recur(Compile_FlattenSexp(st, expr, ctx), ctx, next);
  case NUMBER:
  case WSIZEOF:
    ErrorMgr_rpterr(err, "Number can not be casted to boolean");
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    ErrorMgr_rpterr(err, "Real constant cannot be casted to boolean");
  case TIME:
    ErrorMgr_rpterr(err, "time can not be casted to boolean");
  case TWODOTS:
    ErrorMgr_rpterr(err, "Unexpected TWODOTS node");
  case WAREAD:
  case WAWRITE:
  case CONST_ARRAY: {
    // Arrays kept whole (not expanded into their elements) have no bits.
    ParserLineScope line(node_get_lineno(expr));
    ErrorMgr_rpterr_node(err, expr, "array expression without a Boolean encoding: ");
  }
  default:
    if (is_binary_operator(node_get_type(expr))) return binary(expr, ctx, next);
    ErrorMgr_error_transcendental_not_supported(err, expr);
    ErrorMgr_internal_error(err, "expr2bexpr_recur: type = %d\n", node_get_type(expr));
  }
}

node_ptr Booleanizer::symbol(node_ptr expr, node_ptr ctx, bool next) {
  if (node_get_type(expr) == BIT) {
    node_ptr name = expr;
    if (ctx != Nil) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, ctx);
      name = ResolveSymbol_get_resolved_name(rs);
    }
    return next ? find(NEXT, name) : name;
  }
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, ctx);
  if (node_get_type(expr) == ARRAY && ResolveSymbol_is_undefined(rs))
    return recur(Compile_FlattenSexp(st, expr, ctx), Nil, next);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_parameter(rs))
    return recur(SymbTable_get_flatten_actual_parameter(st, name), Nil, next);
  if (ResolveSymbol_is_define(rs)) return recur(define_source(name), Nil, next);
  if (ResolveSymbol_is_var(rs)) {
    SymbType_ptr t = SymbTable_get_var_type(st, name);
    if (SymbType_is_boolean(t)) return next ? find(NEXT, name) : name;
    if (SymbType_is_word(t)) {
      node_ptr bits = BoolEnc_get_var_encoding(benc, name);
      return next ? node_word_apply_unary(bits, NEXT, env) : bits;
    }
    ErrorMgr_rpterr(err, "Unexpected non boolean variable");
  }
  StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_sexp_printer(env), "%N\n", expr);
  ErrorMgr_rpterr(err, "Unexpected data structure");
}

node_ptr Booleanizer::assignment(node_ptr expr, node_ptr ctx, bool next) {
  node_ptr lhs = car(expr);
  node_ptr rhs = cdr(expr);
  const bool lhs_next = is_type(lhs, NEXT);
  node_ptr var = (lhs_next || is_type(lhs, SMALLINIT)) ? car(lhs) : lhs;
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, var, ctx);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (!ResolveSymbol_is_var(rs))
    ErrorMgr_rpterr(err, "Unexpected data structure, variable was expected");
  SymbType_ptr lt = type_of(lhs, ctx, "expr2bexpr_recur_binary: operands have invalid types");
  SymbType_ptr rt = type_of(rhs, ctx, "expr2bexpr_recur_binary: operands have invalid types");
  if (SymbType_is_boolean(lt) && (SymbType_is_boolean(rt) || SymbType_is_set(rt))) {
    if (det == nullptr && !SymbType_is_boolean(rt)) {
      StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                             "Attempting to booleanize the formula: '%N'\n", expr);
      ErrorMgr_internal_error(
          err, "Unexpected non-deterministic formula: determinization layer not specified");
    }
    node_ptr v = lhs_next ? find(NEXT, name) : name;
    return ExprMgr_iff(em, v, recur(rhs, ctx, next));
  }
  if (is_type(lhs, SMALLINIT)) expr = find(EQDEF, var, rhs);
  return binary(expr, ctx, next);
}

node_ptr Booleanizer::binary(node_ptr expr, node_ptr ctx, bool next) {
  const int op = node_get_type(expr);
  const bool known = take_boolean_operands(expr, ctx);
  SymbType_ptr lt = nullptr, rt = nullptr;
  if (!known) {
    lt = type_of(car(expr), ctx, "expr2bexpr_recur_binary: operands have invalid types");
    rt = type_of(cdr(expr), ctx, "expr2bexpr_recur_binary: operands have invalid types");
    if (SymbType_is_word(lt) || SymbType_is_word(rt)) return word_binary(expr, lt, rt, ctx, next);
  }
  if (known || (SymbType_is_boolean(lt) && SymbType_is_boolean(rt))) {
    node_ptr l = recur(car(expr), ctx, next);
    auto r = [&] { return recur(cdr(expr), ctx, next); };
    switch (op) {
    case EQUAL:
    case EQDEF:
    case IFF:
      return ExprMgr_iff(em, l, r());
    case IMPLIES:
      return ExprMgr_is_false(em, l) ? ExprMgr_true(em) : ExprMgr_implies(em, l, r());
    case OR:
      return ExprMgr_is_true(em, l) ? l : ExprMgr_or(em, l, r());
    case AND:
      return ExprMgr_is_false(em, l) ? l : ExprMgr_and(em, l, r());
    case XOR:
      return ExprMgr_xor(em, l, r());
    case XNOR:
      return ExprMgr_xnor(em, l, r());
    case NOTEQUAL:
      return ExprMgr_not(em, ExprMgr_iff(em, l, r()));
    case LT:
      return ExprMgr_and(em, ExprMgr_not(em, l), r());
    case GT:
      return ExprMgr_and(em, l, ExprMgr_not(em, r()));
    case LE:
      return ExprMgr_or(em, ExprMgr_not(em, l), r());
    case GE:
      return ExprMgr_or(em, l, ExprMgr_not(em, r()));
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
      return dd_route(expr, ctx, next);
    case CONCATENATION:
      return recur(find(CONCATENATION, find(CAST_WORD1, car(expr)), find(CAST_WORD1, cdr(expr))),
                   ctx, next);
    default:
      ErrorMgr_internal_error(err, "impossible code location");
    }
  }
  switch (op) {
  case LT:
  case GT:
  case LE:
  case GE:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
    return dd_route(expr, ctx, next);
  case NOTEQUAL:
    return recur(find(NOT, find(EQUAL, car(expr), cdr(expr))), ctx, next);
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case CONCATENATION:
    ErrorMgr_internal_error(err, "Only booleans can have above operators,but here are scalars");
  case EQUAL:
  case EQDEF:
    return scalar_equal(expr, ctx, next);
  default:
    ErrorMgr_internal_error(err, "Unexpected operators");
  }
}

// EQUAL and EQDEF of scalars distribute over conditionals; otherwise they go
// the decision-diagram route with range errors relaxed to warnings.
// The conditional (in the empty context) an EQUAL or EQDEF of scalars
// becomes when a side is a conditional: the comparison moved into each
// branch. Nil when neither side is one.
node_ptr Booleanizer::distributed_equal(node_ptr expr, node_ptr ctx) {
  const int op = node_get_type(expr);
  node_ptr L = CompileFlatten_resolve_define_chains(st, car(expr), ctx);
  node_ptr R = CompileFlatten_resolve_define_chains(st, cdr(expr), ctx);
  const bool chain_right = is_conditional(R);
  if (!chain_right && !is_conditional(L)) return Nil;
  std::vector<std::pair<node_ptr, node_ptr>> branches;
  node_ptr n = chain_right ? R : L;
  for (; is_conditional(n); n = cdr(n)) {
    node_ptr v = cdr(car(n));
    branches.emplace_back(car(car(n)), chain_right ? find(op, L, v) : find(op, v, R));
  }
  node_ptr acc = is_type(n, FAILURE) ? n : (chain_right ? find(op, L, n) : find(op, n, R));
  for (auto it = branches.rbegin(); it != branches.rend(); ++it)
    acc = find(CASE, find(COLON, it->first, it->second), acc);
  return acc;
}

node_ptr Booleanizer::scalar_equal(node_ptr expr, node_ptr ctx, bool next) {
  node_ptr spread = distributed_equal(expr, ctx);
  if (spread != Nil) return recur(spread, Nil, next);
  node_ptr L = CompileFlatten_resolve_define_chains(st, car(expr), ctx);
  node_ptr R = CompileFlatten_resolve_define_chains(st, cdr(expr), ctx);
  if (is_type(L, ATTIME) && is_type(R, ATTIME)) {
    const int lt = ExprMgr_attime_get_time(em, L);
    const int rt = ExprMgr_attime_get_time(em, R);
    NodeList_ptr bits = BoolEnc_get_var_bits(benc, ExprMgr_attime_get_untimed(em, L));
    node_ptr acc = ExprMgr_true(em);
    for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr b = NodeList_get_elem_at(bits, it);
      acc = ExprMgr_and(
          em, acc, ExprMgr_iff(em, ExprMgr_attime(em, b, lt, st), ExprMgr_attime(em, b, rt, st)));
    }
    NodeList_destroy(bits);
    return acc;
  }
  Utils_set_mode_for_range_check(env, false);
  node_ptr r = Nil;
  try {
    r = dd_route(expr, ctx, next);
  } catch (...) {
    Utils_set_mode_for_range_check(env, true);
    throw;
  }
  Utils_set_mode_for_range_check(env, true);
  return r;
}

node_ptr Booleanizer::unary(node_ptr expr, node_ptr ctx, bool next) {
  const bool known = take_boolean_operands(expr, ctx);
  SymbType_ptr t =
      known ? nullptr : type_of(car(expr), ctx, "expr2bexpr_recur_unary: operand has invalid type");
  node_ptr a = recur(car(expr), ctx, next);
  if (!known && SymbType_is_word(t)) return word_unary(node_get_type(expr), a);
  if (node_get_type(expr) == NOT) return ExprMgr_not(em, a);
  return find(node_get_type(expr), a);
}

node_ptr Booleanizer::conditional(node_ptr expr, node_ptr ctx, bool next) {
  SymbType_ptr t = TypeChecker_get_expression_type(tc, expr, ctx);
  if (t != nullptr && SymbType_is_word(t)) return word_conditional(expr, ctx, next);
  std::vector<std::pair<node_ptr, node_ptr>> kept;
  node_ptr n = expr;
  node_ptr tail = Nil;
  for (;;) {
    if (!is_conditional(n)) {
      tail = is_type(n, FAILURE) ? n : recur(n, ctx, next);
      break;
    }
    node_ptr c = recur(car(car(n)), ctx, next);
    if (ExprMgr_is_true(em, c)) {
      tail = recur(cdr(car(n)), ctx, next);
      break;
    }
    if (!ExprMgr_is_false(em, c)) kept.emplace_back(c, recur(cdr(car(n)), ctx, next));
    n = cdr(n);
  }
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    tail = ExprMgr_ite(em, it->first, it->second, tail, st);
  return tail;
}

// The decision diagram with its failure leaves left out: each node with a
// failure branch becomes its other branch. Null when every leaf is a failure.
add_ptr without_failures(DDMgr_ptr dd, add_ptr f, std::unordered_map<add_ptr, add_ptr>& done) {
  if (add_isleaf(f)) return node_get_type(add_get_leaf(dd, f)) == FAILURE ? nullptr : add_dup(f);
  if (auto it = done.find(f); it != done.end()) return it->second ? add_dup(it->second) : nullptr;
  add_ptr t = without_failures(dd, add_then(dd, f), done);
  add_ptr e = without_failures(dd, add_else(dd, f), done);
  add_ptr r = nullptr;
  if (t == nullptr || e == nullptr) {
    r = t != nullptr ? t : e;
  } else {
    r = add_build(dd, add_index(dd, f), t, e);
    add_free(dd, t);
    add_free(dd, e);
  }
  done.emplace(f, r != nullptr ? add_dup(r) : nullptr);
  return r;
}

// A part evaluated on its own: its failures are left out (the conditions
// around it may exclude them) and the expression it belongs to is checked
// whole (check_reachable_failures). A part that fails everywhere is FALSE
// when it is a predicate, its failure otherwise.
node_ptr Booleanizer::dd_route(node_ptr expr, node_ptr ctx, bool next) {
  BaseEnc_commit_layers_list(BASE_ENC(enc), BaseEnc_get_committed_layers(BASE_ENC(benc)));
  node_ptr e = next ? find(NEXT, expr) : expr;
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  AddArray_ptr array = BddEnc_expr_to_addarray(enc, e, ctx);
  add_ptr a = add_dup(AddArray_get_add(array));
  AddArray_destroy(dd, array);
  struct Release {
    DDMgr_ptr dd;
    add_ptr a;
    ~Release() {
      if (a != nullptr) add_free(dd, a);
    }
  } release{dd, a};
  if (failure_leaf_of(dd, err, a, false) != Nil) {
    masked = true;
    std::unordered_map<add_ptr, add_ptr> done;
    add_ptr kept = without_failures(dd, a, done);
    for (auto& [from, to] : done)
      if (to != nullptr) add_free(dd, to);
    if (kept == nullptr) {
      SymbType_ptr t = TypeChecker_get_expression_type(tc, expr, ctx);
      if (t != nullptr && SymbType_is_boolean(t)) return ExprMgr_false(em);
    } else {
      add_free(dd, a);
      release.a = a = kept;
    }
  }
  ParserLineScope line(node_get_lineno(expr));
  return BddEnc_add_to_expr(enc, a, det);
}

node_ptr Booleanizer::attime(node_ptr expr) {
  const int t = ExprMgr_attime_get_time(em, expr);
  node_ptr b = Compile_detexpr2bexpr(enc, car(expr));
  // Checked before the normal form, which has no rule for ATTIME.
  check_no_nested_attime(b);
  return apply_time(Wff2Nnf(env, b), t);
}

void Booleanizer::check_no_nested_attime(node_ptr e) {
  hash_ptr seen =
      SymbTable_get_handled_hash_ptr(st, "ccnah", nullptr, nullptr, nullptr, nullptr,
                                     SymbTable_clear_handled_remove_action_hash, nullptr);
  std::vector<node_ptr> todo{e};
  std::vector<node_ptr> visited;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || find_assoc(seen, n) != Nil) continue;
    switch (node_get_type(n)) {
    case TRUEEXP:
    case FALSEEXP:
    case ARRAY:
    case DOT:
    case BIT:
    case TIME:
      continue;
    case ATTIME:
      ErrorMgr_internal_error(err, "Nested attime expressions are not supported. \n");
    default:
      if (node_get_type(n) == NUMBER || node_get_type(n) == ATOM || is_word_const(n) ||
          node_get_type(n) == FAILURE)
        continue;
      visited.push_back(n);
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    }
  }
  for (node_ptr n : visited)
    insert_assoc(seen, n, NODE_FROM_INT(1));
}

node_ptr Booleanizer::apply_time(node_ptr e, int t) {
  switch (node_get_type(e)) {
  case FAILURE:
  case TRUEEXP:
  case FALSEEXP:
  case NUMBER_SIGNED_WORD:
    return e;
  case ARRAY:
  case DOT:
  case BIT:
    return ExprMgr_attime(em, e, t, st);
  case AND:
    return ExprMgr_and(em, apply_time(car(e), t), apply_time(cdr(e), t));
  case OR:
    return ExprMgr_or(em, apply_time(car(e), t), apply_time(cdr(e), t));
  case IMPLIES:
    return ExprMgr_implies(em, apply_time(car(e), t), apply_time(cdr(e), t));
  case IFF:
    return ExprMgr_iff(em, apply_time(car(e), t), apply_time(cdr(e), t));
  case XOR:
    return ExprMgr_xor(em, apply_time(car(e), t), apply_time(cdr(e), t));
  case XNOR:
    return ExprMgr_xnor(em, apply_time(car(e), t), apply_time(cdr(e), t));
  case NOT:
    return ExprMgr_not(em, apply_time(car(e), t));
  case NEXT:
    return apply_time(car(e), t + 1);
  case NUMBER:
  case UWCONST:
  case SWCONST:
  case WSIZEOF:
  case CAST_TOINT:
    ErrorMgr_rpterr(err, "Number can not be casted to boolean");
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    ErrorMgr_rpterr(err, "Real constant cannot be casted to boolean");
  case TIME:
    ErrorMgr_rpterr(err, "time can not be casted to boolean");
  default:
    ErrorMgr_internal_error(err, "apply_time_on_expr type = %d\n", node_get_type(e));
  }
}

// The list variant: conjuncts of a CONS/AND spine booleanised from the last
// to the first and joined, stopping at FALSE.
node_ptr Booleanizer::list(node_ptr expr) {
  bool next = false;
  if (is_type(expr, NEXT)) {
    expr = car(expr);
    next = true;
  }
  if (expr == Nil) return Nil;
  std::vector<node_ptr> conjuncts;
  node_ptr n = expr;
  for (; is_type(n, CONS) || is_type(n, AND); n = cdr(n))
    conjuncts.push_back(car(n));
  node_ptr acc = n != Nil ? top(n, next) : Nil;
  for (auto it = conjuncts.rbegin(); it != conjuncts.rend(); ++it) {
    if (acc != Nil && ExprMgr_is_false(em, acc)) break;
    node_ptr b = top(*it, next);
    acc = acc == Nil ? b : ExprMgr_and(em, b, acc);
  }
  return acc;
}

// ---- Booleanisability --------------------------------------------------------------------

node_ptr const NOT_BOOL = NODE_FROM_INT(1);
node_ptr const IS_BOOL = NODE_FROM_INT(2);

struct BoolTest {
  SymbTable_ptr st;
  bool words_out;
  hash_ptr cache;
  hash_ptr excluded;
  NodeMgr_ptr nm;
  TesselEnv_ptr env;

  bool var_type_ok(SymbType_ptr t) {
    if (SymbType_is_infinite_precision(t) || SymbType_is_intarray(t) || SymbType_is_wordarray(t))
      return false;
    return !(words_out && SymbType_is_word(t));
  }

  // Explicit-stack walk: a frame is revisited once its children are known.
  bool run(node_ptr expr, node_ptr ctx) {
    if (expr == Nil) return true;
    struct Frame {
      node_ptr e;
      node_ptr ctx;
      int stage;
    };
    std::vector<Frame> stack{{expr, ctx, 0}};
    node_ptr last = IS_BOOL;
    auto key = [&](node_ptr e, node_ptr c) { return NodeMgr_find_node(nm, CONTEXT, c, e); };
    while (!stack.empty()) {
      Frame& f = stack.back();
      node_ptr e = f.e;
      node_ptr c = f.ctx;
      if (e == Nil) {
        last = IS_BOOL;
        stack.pop_back();
        continue;
      }
      node_ptr k = key(e, c);
      if (f.stage == 0) {
        node_ptr hit = find_assoc(cache, k);
        if (hit != Nil) {
          last = hit;
          stack.pop_back();
          continue;
        }
      }
      node_ptr answer = Nil;
      switch (node_get_type(e)) {
      case CONTEXT:
        if (f.stage == 0) {
          f.stage = 1;
          stack.push_back({cdr(e), car(e), 0});
          continue;
        }
        answer = last;
        break;
      case FAILURE:
      case TRUEEXP:
      case FALSEEXP:
      case NUMBER:
      case BIT:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
        answer = IS_BOOL;
        break;
      case NUMBER_BIG:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case NFUNCTION:
      case WORDARRAY_TYPE:
      case INTARRAY_TYPE:
      case CAST_TO_UNSIGNED_WORD:
        answer = NOT_BOOL;
        break;
      case ATOM:
      case DOT:
      case ARRAY: {
        if (f.stage == 1) {
          answer = last;
          break;
        }
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, c);
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        if (ResolveSymbol_is_var(rs)) {
          answer = var_type_ok(SymbTable_get_var_type(st, name)) ? IS_BOOL : NOT_BOOL;
        } else if (ResolveSymbol_is_define(rs)) {
          f.stage = 1;
          stack.push_back(
              {SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name), 0});
          continue;
        } else if (ResolveSymbol_is_parameter(rs)) {
          f.stage = 1;
          stack.push_back({SymbTable_get_actual_parameter(st, name),
                           SymbTable_get_actual_parameter_context(st, name), 0});
          continue;
        } else if (ResolveSymbol_is_function(rs)) {
          answer = NOT_BOOL;
        } else if (ResolveSymbol_is_constant(rs)) {
          SymbType_ptr t =
              TypeChecker_get_expression_type(SymbTable_get_type_checker(st), name, Nil);
          answer = (t != nullptr && SymbType_is_real(t)) ? NOT_BOOL : IS_BOOL;
        } else if (SymbTable_is_symbol_variable_array(st, name)) {
          SymbType_ptr t = SymbTable_get_variable_array_type(st, name);
          answer = var_type_ok(SymbType_get_array_subtype(t)) ? IS_BOOL : NOT_BOOL;
        } else if (node_get_type(e) == ARRAY && ResolveSymbol_is_undefined(rs)) {
          f.stage = 1;
          stack.push_back({Compile_FlattenSexp(st, e, c), Nil, 0});
          continue;
        } else {
          StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                                 "Unexpected symbol in Compile_is_expr_booleanizable: '%N'\n", e);
          ErrorMgr_rpterr(TesselEnv_errors(env),
                          "Unexpected symbol in Compile_is_expr_booleanizable.");
        }
        break;
      }
      default:
        if (find_assoc(excluded, NODE_FROM_INT(node_get_type(e))) != Nil) {
          answer = NOT_BOOL;
          break;
        }
        if (f.stage == 0) {
          f.stage = 1;
          stack.push_back({car(e), c, 0});
          continue;
        }
        if (f.stage == 1 && last == IS_BOOL) {
          f.stage = 2;
          stack.push_back({cdr(e), c, 0});
          continue;
        }
        answer = last;
      }
      insert_assoc(cache, k, answer);
      last = answer;
      stack.pop_back();
    }
    return last == IS_BOOL;
  }
};

} // namespace booleanize_internal

using booleanize_internal::Booleanizer;
using booleanize_internal::BoolTest;

namespace {

bool normalises_predicates(BddEnc_ptr enc) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  return OptsHandler_get_bool_option_value(TesselEnv_options(env),
                                           "boolean_conversion_uses_predicate_normalization");
}

node_ptr expr2bexpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr, bool judged) {
  if (expr == Nil) return Nil;
  ParserLineScope line(node_get_lineno(expr));
  if (normalises_predicates(enc)) {
    MasterCompilePredicateNormaliser_ptr pn =
        MasterCompilePredicateNormaliser_create(BaseEnc_get_symb_table(BASE_ENC(enc)));
    struct Destroy {
      MasterCompilePredicateNormaliser_ptr p;
      ~Destroy() { MasterCompilePredicateNormaliser_destroy(p); }
    } destroy{pn};
    expr = MasterCompilePredicateNormaliser_normalise_expr(pn, expr, true);
  }
  return Booleanizer(enc, det_layer, judged).run(expr);
}

} // namespace

node_ptr Compile_expr2bexpr_conjuncts(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr) {
  if (expr == Nil) return Nil;
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  ExprMgr_ptr em = TesselEnv_exprs(env);
  const bool each_own = normalises_predicates(enc);
  Booleanizer b(enc, det_layer, false);
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  std::vector<Frame> todo{{expr, false}};
  std::vector<node_ptr> done;
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    if (node_get_type(f.n) != AND) {
      if (each_own) {
        done.push_back(expr2bexpr(enc, det_layer, f.n, false));
      } else {
        ParserLineScope line(node_get_lineno(f.n));
        done.push_back(b.run(f.n));
      }
    } else if (!f.expanded) {
      todo.push_back({f.n, true});
      todo.push_back({cdr(f.n), false});
      todo.push_back({car(f.n), false});
    } else {
      node_ptr r = done.back();
      done.pop_back();
      node_ptr l = done.back();
      done.back() = ExprMgr_and_rebuilt(em, f.n, l, r);
    }
  }
  return done.back();
}

node_ptr Compile_expr2bexpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr) {
  return expr2bexpr(enc, det_layer, expr, false);
}

node_ptr Compile_expr2bexpr_judged(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr) {
  return expr2bexpr(enc, det_layer, expr, true);
}

void Compile_expr2bexpr_note_known(SymbTable_ptr st, const std::vector<node_ptr>& exprs,
                                   const std::vector<node_ptr>& bexprs,
                                   const std::vector<unsigned>& at) {
  // The memo of the booleaniser made with a determinisation layer (Booleanizer).
  PtrMap<node_ptr>& memo = *SymbTable_get_handled_node_map(st, "cbed");
  memo.reserve(memo.size() + at.size());
  // Each slot is loaded a few entries before it is written.
  constexpr std::size_t ahead = 12;
  for (std::size_t i = 0; i < at.size(); ++i) {
    if (i + ahead < at.size()) memo.prefetch(exprs[at[i + ahead]]);
    node_ptr e = exprs[at[i]];
    node_ptr b = bexprs[at[i]];
    if (e != Nil && b != Nil) memo.insert_or_assign(e, b);
  }
}

node_ptr Compile_detexpr2bexpr(BddEnc_ptr enc, node_ptr expr) {
  if (expr == Nil) return Nil;
  ParserLineScope line(node_get_lineno(expr));
  return Booleanizer(enc, nullptr).run(expr);
}

node_ptr Compile_detexpr2bexpr_list(BddEnc_ptr enc, node_ptr expr) {
  return Booleanizer(enc, nullptr).list(expr);
}

bool Compile_is_expr_booleanizable(SymbTable_ptr st, node_ptr expr, bool word_unbooleanizable,
                                   hash_ptr cache) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  const bool own = cache == nullptr;
  if (own) cache = new_assoc();
  struct Free {
    bool own;
    hash_ptr h;
    ~Free() {
      if (own) free_assoc(h);
    }
  } free_cache{own, cache};
  hash_ptr excluded = static_cast<hash_ptr>(TesselEnv_get_value(env, ENV_BOOLEANIZE_HASH));
  BoolTest test{st, word_unbooleanizable, cache, excluded, TesselEnv_nodes(env), env};
  if (!OptsHandler_is_option_registered(TesselEnv_options(env), "debug_compile_is_booleanizable"))
    return test.run(expr, Nil);
  try {
    return test.run(expr, Nil);
  } catch (...) {
    StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                           "Unexpected symbol in Compile_is_expr_booleanizable: '%N'\n", expr);
    throw;
  }
}
