// The booleaniser's walk shared by its files: the class Booleanizer (the
// walk memoised in the symbol table, its rules by kind of node) and the
// small node tests its rules use. booleanize.cpp holds the walk and the
// Boolean, conditional and decision-diagram rules, booleanize_words.cpp the
// word rules (bit by bit on bit vectors, shifts and rotations).
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/booleanize.h"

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

// The operators the booleaniser reads as binary: both operands are
// booleanised, then combined (connectives, comparisons, arithmetic and
// concatenation; AND and OR are read as spines first).
inline bool is_binary_operator(int t) {
  switch (t) {
  case IMPLIES:
  case IFF:
  case XOR:
  case XNOR:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
  case CONCATENATION:
    return true;
  default:
    return false;
  }
}

inline bool is_type(node_ptr n, int t) {
  return n != Nil && node_get_type(n) == t;
}
inline bool is_conditional(node_ptr n) {
  return is_type(n, CASE) || is_type(n, IFTHENELSE);
}
inline bool is_word_const(node_ptr n) {
  return is_type(n, NUMBER_UNSIGNED_WORD) || is_type(n, NUMBER_SIGNED_WORD);
}
inline WordNumber_ptr wnum(node_ptr n) {
  return reinterpret_cast<WordNumber_ptr>(car(n));
}

class Booleanizer {
public:
  Booleanizer(BddEnc_ptr enc, SymbLayer_ptr det, bool judged = false)
      : judged(judged), env(EnvObject_get_environment(ENV_OBJECT(enc))), enc(enc),
        benc(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))),
        st(BaseEnc_get_symb_table(BASE_ENC(enc))), tc(BaseEnc_get_type_checker(BASE_ENC(enc))),
        nm(TesselEnv_nodes(env)), em(TesselEnv_exprs(env)), err(TesselEnv_errors(env)),
        words(TesselEnv_words(env)), det(det),
        // The memo takes an entry per node of the expressions booleanized (a
        // large circuit makes hundreds of thousands): a flat map costs no
        // allocation per entry and a lookup reads about one slot.
        memo(*SymbTable_get_handled_node_map(st, det != nullptr ? "cbed" : "cbeh")),
        masked_memo(*SymbTable_get_handled_node_map(st, det != nullptr ? "cbdf" : "cbef")) {}

  node_ptr recur(node_ptr expr, node_ptr ctx, bool next);
  // recur on a define's name in the empty context, booleanized from the
  // expression it is known to be booleanized from (define_source).
  node_ptr recur_define(node_ptr name, node_ptr source, bool next);
  node_ptr list(node_ptr expr);
  // recur on a whole expression, its long chains first filled in bottom-up.
  node_ptr run(node_ptr expr) { return top(expr, false); }

private:
  bool judged; // the caller has judged the failures the expression can reach
  TesselEnv_ptr env;
  BddEnc_ptr enc;
  BoolEnc_ptr benc;
  SymbTable_ptr st;
  TypeChecker_ptr tc;
  NodeMgr_ptr nm;
  ExprMgr_ptr em;
  ErrorMgr_ptr err;
  WordNumberMgr_ptr words;
  SymbLayer_ptr det;
  // With a determinisation layer given or without, each in its own table.
  PtrMap<node_ptr>& memo;
  // The keys of memo whose booleanisation left out a failure of a part (a
  // division by zero, say) that the expression around the part may exclude:
  // the whole expression is then checked for a failure it can reach.
  PtrMap<node_ptr>& masked_memo;
  bool masked = false;          // the walk under way met such a part
  std::vector<node_ptr> chains; // the chains of the spines under way (spine)
  // A connective or negation (in its context) whose operands the walk's
  // first pass (prepare) has just found Boolean, for the rule it booleanizes
  // next: its operands' types need no second lookup.
  node_ptr boolean_operands = Nil;
  node_ptr boolean_operands_ctx = Nil;

  node_ptr find(int t, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nm, t, l, r); }
  // The memo key of (expression, context, time): the expression itself in
  // the empty context at the current time (most lookups, no node to make),
  // else a CONTEXT node over the expression (in its context) and the time,
  // stored as 4 or 5 so that no such node is an expression: no expression
  // is a CONTEXT whose body is a small integer.
  node_ptr key(node_ptr expr, node_ptr ctx, bool next) {
    if (ctx == Nil && !next) return expr;
    node_ptr e = ctx != Nil ? find(CONTEXT, ctx, expr) : expr;
    return find(CONTEXT, e, NODE_FROM_INT(next ? 5 : 4));
  }
  node_ptr remember(node_ptr k, node_ptr r) {
    if (r != Nil) memo.insert_or_assign(k, r);
    return r;
  }
  node_ptr memo_find(node_ptr k) const {
    const node_ptr* r = memo.find(k);
    return r != nullptr ? *r : Nil;
  }
  SymbType_ptr type_of(node_ptr e, node_ptr ctx, const char* what) {
    SymbType_ptr t = TypeChecker_get_expression_type(tc, e, ctx);
    if (t == nullptr || SymbType_is_error(t)) ErrorMgr_internal_error(err, "%s", what);
    return t;
  }
  node_ptr word_const(int t, WordNumber_ptr w) { return find(t, NODE_PTR(w)); }
  node_ptr truth(bool b) { return b ? ExprMgr_true(em) : ExprMgr_false(em); }
  node_ptr number(int n) { return ExprMgr_number(em, n); }
  node_ptr as_vector(node_ptr w) {
    return is_word_const(w) ? node_word_create_from_wordnumber(wnum(w), env) : w;
  }
  int resolve_int(node_ptr e, node_ptr ctx) {
    node_ptr n = CompileFlatten_resolve_number(st, e, ctx);
    if (n == Nil) ErrorMgr_rpterr_node(err, e, "Expected a number");
    if (node_get_type(n) == NUMBER) return node_get_int(n);
    return static_cast<int>(WordNumber_get_unsigned_value(wnum(n)));
  }

  // The memo's result for the key k, else compute()'s, remembered (with
  // whether it left out a failure that the expression around may exclude).
  template <class F> node_ptr memoized(node_ptr k, F&& compute) {
    node_ptr hit = memo_find(k);
    if (hit != Nil) {
      if (masked_memo.find(k) != nullptr) masked = true;
      return hit;
    }
    const bool outer = masked;
    masked = false;
    node_ptr r = compute();
    if (masked && r != Nil) masked_memo.insert_or_assign(k, ExprMgr_true(em));
    masked = masked || outer;
    return remember(k, r);
  }
  // Whether prepare has just found the operands of the connective or
  // negation expr Boolean in the context ctx (and forgets it).
  bool take_boolean_operands(node_ptr expr, node_ptr ctx) {
    const bool known = expr == boolean_operands && ctx == boolean_operands_ctx;
    boolean_operands = Nil;
    return known;
  }
  node_ptr define_source(node_ptr name);
  void prepare(node_ptr expr, bool next = false);
  // For a word operator, cast, shift or selection: the operand its word
  // rule booleanizes first (two: the right one follows), else Nil.
  node_ptr word_operand(node_ptr e, node_ptr ctx, bool* two);
  node_ptr top(node_ptr expr, bool next);
  void check_reachable_failures(node_ptr expr, bool next);
  node_ptr dispatch(node_ptr expr, node_ptr ctx, bool next);
  node_ptr spine(node_ptr expr, node_ptr ctx, bool next);
  node_ptr symbol(node_ptr expr, node_ptr ctx, bool next);
  node_ptr assignment(node_ptr expr, node_ptr ctx, bool next);
  node_ptr binary(node_ptr expr, node_ptr ctx, bool next);
  node_ptr scalar_equal(node_ptr expr, node_ptr ctx, bool next);
  node_ptr distributed_equal(node_ptr expr, node_ptr ctx);
  node_ptr unary(node_ptr expr, node_ptr ctx, bool next);
  node_ptr conditional(node_ptr expr, node_ptr ctx, bool next);
  node_ptr dd_route(node_ptr expr, node_ptr ctx, bool next);
  node_ptr attime(node_ptr expr);
  node_ptr apply_time(node_ptr e, int t);
  void check_no_nested_attime(node_ptr e);
  // Words.
  node_ptr word_binary(node_ptr expr, SymbType_ptr lt, SymbType_ptr rt, node_ptr ctx, bool next);
  node_ptr word_unary(int op, node_ptr w);
  node_ptr word_conditional(node_ptr expr, node_ptr ctx, bool next);
  node_ptr word_op(node_ptr expr, node_ptr ctx, bool next);
  struct Amount {
    node_ptr s;
    bool word; // a bit vector of the given width, else an integer amount
    int width;
  };
  Amount amount_of(node_ptr s, node_ptr ctx, bool next, bool any_word);
  int known_amount(const Amount& a, node_ptr ctx);
  node_ptr amount_is(const Amount& a, int j, node_ptr ctx, bool next);
  node_ptr bit_chains(array_t* wb, int n, const std::function<int(int)>& top,
                      const std::function<int(int, int)>& src, node_ptr last, const Amount& a,
                      node_ptr ctx, bool next);
  node_ptr shift(node_ptr expr, node_ptr ctx, bool next);
  node_ptr rotate(node_ptr expr, node_ptr ctx, bool next);
};

} // namespace booleanize_internal
