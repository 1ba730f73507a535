// The PSL operator table and the conversions of PSL properties to the core
// syntax: expansion of replicated properties ("forall" / "forany"), OBE
// properties to CTL, LTL-subset properties to LTL (with the bounded and
// event-bounded next operators unrolled), and the PslNode entry points that
// chain them. The walkers rebuild trees with the explicit-stack driver of
// psl_private.h; only the operators that build new shapes recurse.
#include "tessel/core/parser/psl/psl_conv.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/parser/psl/psl_private.h"
#include "tessel/core/parser/psl/psl_tokens.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace psl_internal;

namespace {

struct ConvRow {
  int token; // parser token code
  int psl;   // PSL node type
  int core;  // core node type, -1 when none
};

// Rows in ascending code order, except that "=" precedes "=="; searched in
// this order, the first match wins (the code 279 and the type EQUAL occur
// twice).
const ConvRow CONV_TABLE[] = {
    {TKNUMBER, NUMBER, NUMBER},
    {TKREALNUMBER, NUMBER_REAL, NUMBER_REAL},
    {TKTRUE, TRUEEXP, TRUEEXP},
    {TKFALSE, FALSEEXP, FALSEEXP},
    {TKUNSIGNEDWORDNUMBER, NUMBER_UNSIGNED_WORD, NUMBER_UNSIGNED_WORD},
    {TKSIGNEDWORDNUMBER, NUMBER_SIGNED_WORD, NUMBER_SIGNED_WORD},
    {TKSERE, PSL_SERE, -1},
    {TKSERECONCAT, PSL_SERE_CONCAT, -1},
    {TKSEREFUSION, PSL_SERE_FUSION, -1},
    {TKSERECOMPOUND, PSL_SERE_COMPOUND, -1},
    {TKSEREREPEATED, PSL_SERE_REPEATED, -1},
    {TKCONS, CONS, CONS},
    {TKCONCATENATION, CONCATENATION, CONCATENATION},
    {TKCONCATENATION, PSL_BRACED, -1},
    {TKREPLPROP, PSL_REPL_PROP, -1},
    {TKARRAY, ARRAY, ARRAY},
    {TKCONTEXT, CONTEXT, CONTEXT},
    {TKATOM, ATOM, ATOM},
    {TKFAILURE, FAILURE, FAILURE},
    {TKITE, PSL_ITE, -1},
    {TKINF, PSL_INF, -1},
    {TKFORALL, PSL_FORALL, -1},
    {TKFORANY, PSL_FORANY, -1},
    {TKBOOLEAN, BOOLEAN, BOOLEAN},
    {TKCASE, CASE, CASE},
    {TKRANGE, PSL_RANGE, TWODOTS},
    {TKPIPEMINUSGT, PSL_SUFFIX_IMPL_OVERLAP, -1},
    {TKPIPEEQGT, PSL_SUFFIX_IMPL_NEXT, -1},
    {TKDOT, DOT, DOT},
    {TKCOMMA, COMMA, COMMA},
    {TKALWAYS, PSL_ALWAYS, OP_GLOBAL},
    {TKNEVER, PSL_NEVER, -1},
    {TKEVENTUALLYBANG, PSL_EVENTUALLY_STRONG, OP_FUTURE},
    {TKWITHINBANG, PSL_WITHIN_STRONG, -1},
    {TKWITHIN, PSL_WITHIN, -1},
    {TKWITHINBANG_, PSL_WITHIN_STRONG_INCL, -1},
    {TKWITHIN_, PSL_WITHIN_INCL, -1},
    {TKWHILENOTBANG, PSL_WHILENOT_STRONG, -1},
    {TKWHILENOT, PSL_WHILENOT, -1},
    {TKWHILENOTBANG_, PSL_WHILENOT_STRONG_INCL, -1},
    {TKWHILENOT_, PSL_WHILENOT_INCL, -1},
    {TKNEXT_EVENT_ABANG, PSL_NEXT_EVENT_A_STRONG, -1},
    {TKNEXT_EVENT_A, PSL_NEXT_EVENT_A, -1},
    {TKNEXT_EVENT_EBANG, PSL_NEXT_EVENT_E_STRONG, -1},
    {TKNEXT_EVENT_E, PSL_NEXT_EVENT_E, -1},
    {TKNEXT_EVENTBANG, PSL_NEXT_EVENT_STRONG, -1},
    {TKNEXT_EVENT, PSL_NEXT_EVENT, -1},
    {TKNEXT_ABANG, PSL_NEXT_A_STRONG, -1},
    {TKNEXT_EBANG, PSL_NEXT_E_STRONG, -1},
    {TKNEXT_A, PSL_NEXT_A, -1},
    {TKNEXT_E, PSL_NEXT_E, -1},
    {TKNEXTBANG, PSL_NEXT_STRONG, OP_NEXT},
    {TKNEXT, PSL_NEXT, OP_NEXT},
    {TKBEFOREBANG, PSL_BEFORE_STRONG, -1},
    {TKBEFORE, PSL_BEFORE, -1},
    {TKBEFOREBANG_, PSL_BEFORE_STRONG_INCL, -1},
    {TKBEFORE_, PSL_BEFORE_INCL, -1},
    {TKUNTILBANG, PSL_UNTIL_STRONG, UNTIL},
    {TKUNTIL, PSL_UNTIL, UNTIL},
    {TKUNTILBANG_, PSL_UNTIL_STRONG_INCL, -1},
    {TKUNTIL_, PSL_UNTIL_INCL, -1},
    {TKABORT, PSL_ABORT, -1},
    {TKG, OP_GLOBAL, OP_GLOBAL},
    {TKXBANG, PSL_X_STRONG, OP_NEXT},
    {TKX, PSL_X, OP_NEXT},
    {TKF, OP_FUTURE, OP_FUTURE},
    {TKU, UNTIL, UNTIL},
    {TKW, PSL_W, -1},
    {TKEG, EG, EG},
    {TKEX, EX, EX},
    {TKEF, EF, EF},
    {TKAG, AG, AG},
    {TKAX, AX, AX},
    {TKAF, AF, AF},
    {TKA, AU, AU},
    {TKE, EU, EU},
    {TKIN, SETIN, SETIN},
    {TKUNION, UNION, UNION},
    {TKCOLON, COLON, COLON},
    {TKPIPEPIPE, PSL_PIPE_PIPE, -1},
    {TKAMPERSANDAMPERSAND, PSL_AMP_AMP, -1},
    {TKMINUSGT, IMPLIES, IMPLIES},
    {TKLTMINUSGT, IFF, IFF},
    {TKPIPE, OR, OR},
    {TKOR, PSL_OR, OR},
    {TKCARET, PSL_CARET, XOR},
    {TKXOR, XOR, XOR},
    {TKXNOR, XNOR, XNOR},
    {TKAMPERSAND, AND, AND},
    // "=" before "==": the type EQUAL maps back to the code of "="
    {TKEQ, EQUAL, EQUAL},
    {TKEQEQ, EQUAL, EQUAL},
    {TKBANGEQ, NOTEQUAL, NOTEQUAL},
    {TKGT, GT, GT},
    {TKGE, GE, GE},
    {TKLT, LT, LT},
    {TKLE, LE, LE},
    {TKLTLT, LSHIFT, LSHIFT},
    {TKGTGT, RSHIFT, RSHIFT},
    {TKSELECT, PSL_SELECT, PSL_SELECT},
    {TKPLUS, PLUS, PLUS},
    {TKMINUS, MINUS, MINUS},
    {TKSTAR, TIMES, TIMES},
    {TKSLASH, DIVIDE, DIVIDE},
    {TKMOD, MOD, MOD},
    {TKBANG, NOT, NOT},
    {TKTILDE, PSL_TILDE, NOT},
    {TKLBSPLAT, PSL_REPEAT_STAR, -1},
    {TKLBEQ, PSL_REPEAT_EQ, -1},
    {TKLBMINUSGT, PSL_REPEAT_GOTO, -1},
    {TKLBPLUSRB, PSL_REPEAT_PLUS, -1},
    {TKBOOL, CAST_BOOL, CAST_BOOL},
    {TKWRESIZE, WRESIZE, WRESIZE},
    {TKWSIZEOF, WSIZEOF, WSIZEOF},
    {TKTOINT, CAST_TOINT, CAST_TOINT},
    {TKUWCONST, UWCONST, UWCONST},
    {TKBITSELECTION, BIT_SELECTION, BIT_SELECTION},
    {TKUMINUS, UMINUS, UMINUS},
    {TKSWCONST, SWCONST, SWCONST},
    {TKWORD1, CAST_WORD1, CAST_WORD1},
    {TKSIGNED, CAST_SIGNED, CAST_SIGNED},
    {TKUNSIGNED, CAST_UNSIGNED, CAST_UNSIGNED},
    {TKEXTEND, EXTEND, EXTEND},
    {TKBIGNUMBER, NUMBER_BIG, NUMBER_BIG},
};

// ---- Replicators ------------------------------------------------------------------

// The node with every occurrence of the identifier `name` replaced by value.
// Nested replicators are not entered; names inside dotted identifiers are
// never replaced.
PslNode_ptr subst_id(NodeMgr_ptr nm, PslNode_ptr expr, PslNode_ptr name, PslNode_ptr value) {
  return rebuild(nm, expr, 1, [&](PslNode_ptr n, int enabled) -> Step {
    if (n == Nil || psl_node_is_replicator(n)) return done(n);
    const int op = psl_node_get_op(n);
    if (psl_node_is_id(n)) {
      if (enabled != 0 && psl_node_is_id_equal(n, name)) return done(value);
      if (op == ATOM) return done(n);
      return op == ARRAY ? remake(ARRAY, enabled, enabled) : remake(DOT, 0, 0);
    }
    if (psl_node_is_leaf(n)) return done(n);
    return remake(op, 1, 1);
  });
}

// The join of the property's instances, one per value (nil when there are
// none).
PslNode_ptr expand_replicator(TesselEnv_ptr env, PslNode_ptr repl_prop) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  PslNode_ptr rep = psl_node_repl_prop_get_replicator(repl_prop);
  PslNode_ptr prop = psl_node_repl_prop_get_property(repl_prop);
  const PslOp join = psl_node_get_replicator_join_op(rep);
  PslNode_ptr name = psl_node_get_replicator_id(rep);
  PslNode_ptr values = psl_node_get_replicator_normalized_value_set(env, rep);
  PslNode_ptr result = Nil;
  while (values != Nil) {
    PslNode_ptr inst = subst_id(nm, prop, name, psl_node_cons_get_element(values));
    result = result == Nil ? inst : psl_new_node(nm, join, result, inst);
    PslNode_ptr next = psl_node_cons_get_next(values);
    NodeMgr_free_node(nm, values);
    values = next;
  }
  return result;
}

// Expands a replicated property and converts the expansion with `convert`,
// with the replicator's name in scope.
template <typename Convert>
PslNode_ptr scoped_expansion(TesselEnv_ptr env, PslNode_ptr repl_prop, NodeList_ptr names,
                             Convert&& convert) {
  PslNode_ptr name = psl_node_get_replicator_id(psl_node_repl_prop_get_replicator(repl_prop));
  for (ListIter_ptr i = NodeList_get_first_iter(names); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    PslNode_ptr in_scope = NodeList_get_elem_at(names, i);
    if (psl_node_get_op(in_scope) == psl_node_get_op(name) && psl_node_is_id_equal(in_scope, name))
      ErrorMgr_error_psl_repeated_replicator_id(TesselEnv_errors(env));
  }
  NodeList_prepend(names, name);
  PslNode_ptr result = convert(expand_replicator(env, repl_prop));
  NodeList_remove_elem_at(names, NodeList_get_first_iter(names));
  return result;
}

// ---- Shared pieces of the two converters ---------------------------------------------

PslNode_ptr convert_ite(TesselEnv_ptr env, PslNode_ptr e) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  PslNode_ptr failure = psl_node_make_failure(nm, "Impossible failure", FAILURE_UNSPECIFIED);
  PslNode_ptr rest =
      psl_node_make_case(nm, psl_node_make_true(nm), psl_node_get_ite_else(e), failure);
  return psl_node_make_case(nm, psl_node_get_ite_cond(e), psl_node_get_ite_then(e), rest);
}

// Types both converters remake with their converted type.
bool is_plain_op(int op) {
  switch (op) {
  case CONTEXT:
  case ARRAY:
  case CASE:
  case COLON:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case NOT:
  case DOT:
  case LSHIFT:
  case RSHIFT:
  case PSL_OR:
  case PSL_CARET:
  case PSL_TILDE:
  case CONS: // the elements of a braced word concatenation
    return true;
  default:
    return (op >= EQUAL && op <= UMINUS) || (op >= BIT_SELECTION && op <= EXTEND) ||
           (op >= UWCONST && op <= CAST_TOINT);
  }
}

[[noreturn]] void not_supported_op(const char* fmt, int op) {
  std::fprintf(stderr, fmt, op);
  error_unreachable_code();
}

// ---- LTL conversion ------------------------------------------------------------------

// The LTL of PSL's next operators over operands already converted, in the
// node types of a conversion mode.
class NextBuilder {
public:
  NextBuilder(TesselEnv_ptr env, int mode) : env_(env), nm_(TesselEnv_nodes(env)), mode_(mode) {}

  PslNode_ptr build(PslNode_ptr n, PslNode_ptr f, PslNode_ptr b) {
    switch (psl_node_get_op(n)) {
    case PSL_NEXT_A:
    case PSL_NEXT_A_STRONG:
    case PSL_NEXT_E:
    case PSL_NEXT_E_STRONG:
      return bounded_next(n, f);
    case PSL_NEXT_EVENT:
    case PSL_NEXT_EVENT_STRONG:
      return next_event(n, f, b);
    case PSL_NEXT_EVENT_A:
    case PSL_NEXT_EVENT_A_STRONG:
    case PSL_NEXT_EVENT_E:
    case PSL_NEXT_EVENT_E_STRONG:
      return next_event_range(n, f, b);
    default:
      return simple_next(n, f);
    }
  }

private:
  int conv(int op) { return psl_conv_op(env_, mode_, op); }
  PslNode_ptr mk(int op, PslNode_ptr l, PslNode_ptr r = Nil) {
    return psl_new_node(nm_, conv(op), l, r);
  }
  PslNode_ptr neg(PslNode_ptr x) { return mk(NOT, x); }
  PslNode_ptr xbang(PslNode_ptr x) { return mk(PSL_X_STRONG, x); }

  // A bound, count or range end must be a number literal; one past 32
  // bits is past the most elements a property may have.
  int literal(PslNode_ptr whole, PslNode_ptr bound) {
    if (bound != Nil && psl_node_get_op(bound) == NUMBER_BIG)
      PslNode_refuse_expansion(env_, whole, PSL_SERE_EXPANSION_LIMIT);
    if (!psl_node_is_number(bound)) {
      print_error_with_node(env_, "In PSL expression '", whole, "'\n");
      ErrorMgr_error_psl_not_supported_feature_next_number(TesselEnv_errors(env_));
    }
    return psl_node_number_get_value(bound);
  }

  // A count of cycles, as a counted SERE repetition is, within the most
  // elements a property may have: each cycle is a next of the result.
  int counted(PslNode_ptr whole, PslNode_ptr bound) {
    const int count = literal(whole, bound);
    if (count > PSL_SERE_EXPANSION_LIMIT)
      PslNode_refuse_expansion(env_, whole, PSL_SERE_EXPANSION_LIMIT);
    return count;
  }

  [[noreturn]] void numeric_error(PslNode_ptr whole, int value, const char* msg) {
    print_error_with_node(env_, "Error in: ", whole, "\n");
    ErrorMgr_error_invalid_numeric_value(TesselEnv_errors(env_), value, msg);
  }

  // next, X and their strong forms: the operand under as many nexts as the
  // count (one without a count).
  PslNode_ptr simple_next(PslNode_ptr n, PslNode_ptr f) {
    const int op = conv(psl_node_get_op(n));
    PslNode_ptr when = psl_node_extended_next_get_when(n);
    if (when == Nil) return psl_new_node(nm_, op, f, Nil);
    const int count = counted(n, when);
    for (int i = 0; i < count; ++i)
      f = psl_new_node(nm_, op, f, Nil);
    return f;
  }

  PslNode_ptr bounded_next(PslNode_ptr n, PslNode_ptr f) {
    const int op = psl_node_get_op(n);
    const int join = (op == PSL_NEXT_A || op == PSL_NEXT_A_STRONG) ? AND : OR;
    PslNode_ptr range = psl_node_extended_next_get_when(n);
    PslNode_ptr lo_node = psl_node_is_range(range) ? psl_node_range_get_low(range) : Nil;
    PslNode_ptr hi_node = psl_node_is_range(range) ? psl_node_range_get_high(range) : Nil;
    const int i = literal(n, lo_node);
    const int j = counted(n, hi_node);
    if (j < i)
      numeric_error(n, j, "Next operators expect ranges with high bound greater than low bound.");
    PslNode_ptr g = f;
    for (long k = i; k < j; ++k)
      g = mk(join, f, xbang(g));
    for (int k = 0; k < i; ++k)
      g = xbang(g);
    return g;
  }

  PslNode_ptr event_step(int op, PslNode_ptr p, PslNode_ptr b) {
    PslNode_ptr s = mk(UNTIL, neg(b), mk(AND, b, p));
    const bool strong = op == PSL_NEXT_EVENT_STRONG || op == PSL_NEXT_EVENT_A_STRONG ||
                        op == PSL_NEXT_EVENT_E_STRONG;
    return strong ? s : mk(OR, s, mk(PSL_ALWAYS, neg(b)));
  }

  PslNode_ptr next_event(PslNode_ptr n, PslNode_ptr f, PslNode_ptr b) {
    const int op = psl_node_get_op(n);
    PslNode_ptr count_node = psl_node_extended_next_get_when(n);
    if (count_node == Nil) return event_step(op, f, b);
    const int count = counted(n, count_node);
    if (count < 1) numeric_error(n, count, "Next event operators expect a positive integer.");
    PslNode_ptr r = event_step(op, f, b);
    for (int k = 1; k < count; ++k)
      r = event_step(op, xbang(r), b);
    return r;
  }

  PslNode_ptr next_event_range(PslNode_ptr n, PslNode_ptr f, PslNode_ptr b) {
    const int op = psl_node_get_op(n);
    const int join = (op == PSL_NEXT_EVENT_A || op == PSL_NEXT_EVENT_A_STRONG) ? AND : OR;
    PslNode_ptr range = psl_node_extended_next_get_when(n);
    PslNode_ptr lo_node = psl_node_is_range(range) ? psl_node_range_get_low(range) : Nil;
    PslNode_ptr hi_node = psl_node_is_range(range) ? psl_node_range_get_high(range) : Nil;
    const int i = literal(n, lo_node);
    const int j = counted(n, hi_node);
    if (i < 1) numeric_error(n, i, "Next event operators expect a positive range.");
    if (j < 1) numeric_error(n, j, "Next event operators expect a positive range.");
    if (j < i)
      numeric_error(n, j,
                    "Next event operators expect ranges with high bound greater than low bound.");
    PslNode_ptr r = event_step(op, f, b);
    for (int k = 1; k < i; ++k)
      r = event_step(op, xbang(r), b);
    PslNode_ptr t = r;
    for (long k = i; k < j; ++k) {
      t = event_step(op, xbang(t), b);
      r = mk(join, r, t);
    }
    return r;
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  int mode_;
};

class LtlConverter {
public:
  LtlConverter(TesselEnv_ptr env, int mode, NodeList_ptr names)
      : env_(env), nm_(TesselEnv_nodes(env)), mode_(mode), names_(names) {}

  // Operators whose rule converts its operands itself (untils, befores,
  // counted nexts) are reached bottom-up first, so that those conversions
  // find their operands converted and a long chain of them (a until a until
  // ...) does not deepen the stack. Inside a replicated property, where the
  // replicator's name is in scope, conversions are not remembered.
  PslNode_ptr convert(PslNode_ptr expr) {
    const bool remembered = NodeList_get_length(names_) == 0;
    if (remembered) {
      const auto it = converted_.find(expr);
      if (it != converted_.end()) return it->second;
      convert_operands_first(expr);
    }
    PslNode_ptr result = rebuild(nm_, expr, 0, [this](PslNode_ptr n, int) { return step(n); });
    if (remembered) converted_.emplace(expr, result);
    return result;
  }

private:
  // The operands that the rule of n converts itself (none for the operators
  // remade over their operands, which rebuild walks, and for the rules that
  // convert nothing or under a scope of their own).
  static int own_operands(PslNode_ptr n, PslNode_ptr out[2]) {
    if (is_bare_next(n)) return 0;
    if (psl_node_is_extended_next(n)) {
      out[0] = car(n);
      PslNode_ptr condition = psl_node_extended_next_get_condition(n);
      if (condition == Nil) return 1;
      out[1] = condition;
      return 2;
    }
    switch (psl_node_get_op(n)) {
    case PSL_NEVER:
      out[0] = car(n);
      return 1;
    case PSL_UNTIL_STRONG:
    case PSL_UNTIL:
    case PSL_W:
    case PSL_UNTIL_STRONG_INCL:
    case PSL_UNTIL_INCL:
    case PSL_BEFORE_STRONG:
    case PSL_BEFORE:
    case PSL_BEFORE_STRONG_INCL:
    case PSL_BEFORE_INCL:
      out[0] = car(n);
      out[1] = cdr(n);
      return 2;
    default:
      return 0;
    }
  }
  // A next without a count.
  static bool is_bare_next(PslNode_ptr n) {
    const int op = psl_node_get_op(n);
    return (op == PSL_X || op == PSL_X_STRONG || op == PSL_NEXT || op == PSL_NEXT_STRONG) &&
           cdr(n) == Nil;
  }
  // Whether rebuild walks through n into its operands.
  static bool remade(PslNode_ptr n) {
    const int op = psl_node_get_op(n);
    return is_plain_op(op) || op == UNTIL || op == OP_GLOBAL || op == OP_FUTURE ||
           op == PSL_ALWAYS || op == PSL_EVENTUALLY_STRONG || is_bare_next(n);
  }

  // Converts, in post-order, the operands of every rule below root that
  // converts its operands itself; each node is walked once per conversion.
  void convert_operands_first(PslNode_ptr root) {
    std::vector<std::pair<PslNode_ptr, bool>> stack{{root, false}}; // (node, operands pushed)
    while (!stack.empty()) {
      auto [n, pushed] = stack.back();
      PslNode_ptr own[2];
      if (pushed) {
        stack.pop_back();
        const int k = own_operands(n, own);
        for (int i = 0; i < k; ++i)
          convert(own[i]);
        continue;
      }
      if (n == Nil || psl_node_is_leaf(n) || !walked_.insert(n).second) {
        stack.pop_back();
        continue;
      }
      stack.back().second = true;
      const int k = own_operands(n, own);
      if (k > 0) {
        for (int i = k - 1; i >= 0; --i)
          stack.emplace_back(own[i], false);
      } else if (remade(n)) {
        stack.emplace_back(cdr(n), false);
        stack.emplace_back(car(n), false);
      }
    }
  }

  int conv(int op) { return psl_conv_op(env_, mode_, op); }
  PslNode_ptr mk(int op, PslNode_ptr l, PslNode_ptr r = Nil) {
    return psl_new_node(nm_, conv(op), l, r);
  }
  PslNode_ptr neg(PslNode_ptr x) { return mk(NOT, x); }

  // A next operator over its converted operand and condition.
  PslNode_ptr next(PslNode_ptr n) {
    PslNode_ptr condition = psl_node_extended_next_get_condition(n);
    PslNode_ptr f = convert(car(n));
    PslNode_ptr b = condition == Nil ? Nil : convert(condition);
    return NextBuilder(env_, mode_).build(n, f, b);
  }

  Step step(PslNode_ptr n) {
    if (n == Nil) return done(Nil);
    const int op = psl_node_get_op(n);
    if (psl_node_is_leaf(n)) return done(psl_new_node(nm_, op, car(n), cdr(n)));
    // A next without a count is remade in place: the chains of nexts that
    // SEREs become are as deep as the SEREs are long.
    if (remade(n)) return remake(conv(op));
    if (psl_node_is_extended_next(n)) return done(next(n));
    switch (op) {
    case PSL_NEVER:
      return done(mk(PSL_ALWAYS, neg(convert(car(n)))));
    case PSL_UNTIL_STRONG:
      return done(mk(UNTIL, convert(car(n)), convert(cdr(n))));
    case PSL_UNTIL:
    case PSL_W: {
      PslNode_ptr a = convert(car(n));
      PslNode_ptr b = convert(cdr(n));
      return done(mk(OR, mk(UNTIL, a, b), mk(PSL_ALWAYS, a)));
    }
    case PSL_UNTIL_STRONG_INCL: {
      PslNode_ptr a = convert(car(n));
      PslNode_ptr b = convert(cdr(n));
      return done(mk(UNTIL, a, mk(AND, a, b)));
    }
    case PSL_UNTIL_INCL: {
      PslNode_ptr a = convert(car(n));
      PslNode_ptr b = convert(cdr(n));
      return done(mk(OR, mk(UNTIL, a, mk(AND, a, b)), mk(PSL_ALWAYS, a)));
    }
    case PSL_BEFORE_STRONG: {
      PslNode_ptr a = convert(car(n));
      PslNode_ptr nb = neg(convert(cdr(n)));
      return done(mk(UNTIL, nb, mk(AND, a, nb)));
    }
    case PSL_BEFORE: {
      PslNode_ptr a = convert(car(n));
      PslNode_ptr nb = neg(convert(cdr(n)));
      return done(mk(OR, mk(UNTIL, nb, mk(AND, a, nb)), mk(PSL_ALWAYS, nb)));
    }
    case PSL_BEFORE_STRONG_INCL: {
      PslNode_ptr a = convert(car(n));
      PslNode_ptr nb = neg(convert(cdr(n)));
      return done(mk(UNTIL, nb, a));
    }
    case PSL_BEFORE_INCL: {
      PslNode_ptr a = convert(car(n));
      PslNode_ptr nb = neg(convert(cdr(n)));
      return done(mk(OR, mk(UNTIL, nb, a), mk(PSL_ALWAYS, nb)));
    }
    case PSL_REPL_PROP:
      return done(scoped_expansion(env_, n, names_, [this](PslNode_ptr x) { return convert(x); }));
    case PSL_ITE:
      return done(convert_ite(env_, n));
    case PSL_SELECT:
      return done(psl_new_node(nm_, BIT_SELECTION, car(n), cdr(n)));
    default:
      // A CTL operator hidden in an operand (a = EF a) of a property that is
      // otherwise linear-time cannot be converted: the user is told.
      if (op == EU || op == AU || (op >= EX && op <= AG))
        ErrorMgr_rpterr_node(TesselEnv_errors(env_), n,
                             "CTL operator in a linear-time PSL property: ");
      not_supported_op("psl_node_pslltl2ltl: operator type not supported \"%d\"\n", op);
    }
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  int mode_;
  NodeList_ptr names_;
  std::unordered_map<PslNode_ptr, PslNode_ptr> converted_;
  std::unordered_set<PslNode_ptr> walked_;
};

// Runs a conversion with a fresh list of replicator names, destroyed on every
// way out.
template <typename F> PslNode_ptr with_fresh_names(F&& f) {
  struct Guard {
    NodeList_ptr names = NodeList_create();
    ~Guard() { NodeList_destroy(names); }
  } guard;
  return f(guard.names);
}

} // namespace

int psl_conv_op(TesselEnv_ptr env, int type, int op) {
  const bool by_token = type == TOK2PSL || type == TOK2CORE;
  for (const ConvRow& row : CONV_TABLE) {
    if ((by_token ? row.token : row.psl) != op) continue;
    switch (type) {
    case TOK2PSL:
      return row.psl;
    case TOK2CORE:
      if (row.core < 0)
        ErrorMgr_internal_error(TesselEnv_errors(env), "PSL_OP_CONV: unknown token.\n");
      return row.core;
    case PSL2CORE:
      return row.core;
    case PSL2PSL:
      return row.psl;
    case PSL2TOK:
      return row.token;
    default:
      ErrorMgr_internal_error(TesselEnv_errors(env), "PSL_OP_CONV: invalid conversion type.\n");
    }
  }
  StreamMgr_print_error(TesselEnv_streams(env), "psl_conv_op: operator type not supported \"%d\"\n",
                        op);
  ErrorMgr_internal_error(TesselEnv_errors(env), "Invalid operator.");
}

PslNode_ptr psl_node_expand_replicators(TesselEnv_ptr env, PslNode_ptr expr,
                                        NodeList_ptr replicator_id_stack) {
  return rebuild(TesselEnv_nodes(env), expr, 0, [&](PslNode_ptr n, int) -> Step {
    if (n == Nil || psl_node_is_leaf(n)) return done(n);
    if (psl_node_get_op(n) == PSL_REPL_PROP)
      return done(scoped_expansion(env, n, replicator_id_stack, [&](PslNode_ptr x) {
        return psl_node_expand_replicators(env, x, replicator_id_stack);
      }));
    return remake(psl_node_get_op(n));
  });
}

PslNode_ptr psl_node_pslobe2ctl(TesselEnv_ptr env, PslNode_ptr expr,
                                NodeList_ptr replicator_id_stack) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  return rebuild(nm, expr, 0, [&](PslNode_ptr n, int) -> Step {
    if (n == Nil) return done(Nil);
    const int op = psl_node_get_op(n);
    if (psl_node_is_leaf(n)) return done(psl_new_node(nm, op, car(n), cdr(n)));
    if (op == PSL_REPL_PROP)
      return done(scoped_expansion(env, n, replicator_id_stack, [&](PslNode_ptr x) {
        return psl_node_pslobe2ctl(env, x, replicator_id_stack);
      }));
    if (op == PSL_ITE) return done(convert_ite(env, n));
    if (op == EU || op == AU || (op >= EX && op <= AG) || is_plain_op(op))
      return remake(psl_conv_op(env, PSL2CORE, op));
    not_supported_op("psl_node_pslobe2ctl: operator type not supported \"%d\"\n", op);
  });
}

PslNode_ptr PslNode_next_to_ltl(TesselEnv_ptr env, PslNode_ptr next, PslNode_ptr operand,
                                PslNode_ptr condition, int mode) {
  return NextBuilder(env, mode).build(next, operand, condition);
}

PslNode_ptr psl_node_pslltl2ltl(TesselEnv_ptr env, PslNode_ptr expr, int type,
                                NodeList_ptr replicator_id_stack) {
  LtlConverter converter(env, type, replicator_id_stack);
  return converter.convert(expr);
}

// ---- Entry points of the PSL node layer ----------------------------------------------

PslNode_ptr PslNode_remove_forall_replicators(TesselEnv_ptr env, PslNode_ptr expr) {
  return with_fresh_names(
      [&](NodeList_ptr names) { return psl_node_expand_replicators(env, expr, names); });
}

PslNode_ptr PslNode_pslltl2ltl(TesselEnv_ptr env, PslNode_ptr expr, int mode) {
  return with_fresh_names(
      [&](NodeList_ptr names) { return psl_node_pslltl2ltl(env, expr, mode, names); });
}

PslNode_ptr PslNode_pslobe2ctl(TesselEnv_ptr env, PslNode_ptr expr) {
  return with_fresh_names(
      [&](NodeList_ptr names) { return psl_node_pslobe2ctl(env, expr, names); });
}

node_ptr PslNode_convert_psl_to_core(TesselEnv_ptr env, PslNode_ptr expr) {
  PslNode_ptr e = PslNode_remove_forall_replicators(env, expr);
  if (PslNode_is_handled_psl(env, e)) {
    if (!PslNode_is_ltl(e)) e = PslNode_remove_sere(env, e);
    return PslNode_pslltl2ltl(env, e, PSL2CORE);
  }
  if (!PslNode_is_obe(e)) ErrorMgr_error_psl_not_supported_feature(TesselEnv_errors(env));
  return PslNode_pslobe2ctl(env, e);
}
