// The typing rules of core expressions (node types 133 to 269): the frame
// (memo first, children typed in the same context, rule, memo), one rule per
// node type, the violation handler with the messages of type errors and
// warnings, and the operator texts those messages use. Long operator spines
// (chains of & or +, long case lists) are typed bottom-up from an explicit
// stack before the recursive rule runs, so their depth never reaches the
// call stack.
#include "tessel/core/compile/type_checking/checkers/CheckerCore.h"

#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/range.h"

#include <cinttypes>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// What one rule needs, gathered once per node.
struct Core {
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  TesselEnv_ptr env;
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  OptsHandler_ptr opts;
  SymbType_ptr error;
  SymbType_ptr boolean;
  SymbType_ptr integer;

  explicit Core(CheckerBase_ptr checker)
      : self(checker), tc(checker_base_get_type_checker(checker)), env(checker->environment),
        st(TypeChecker_get_symb_table(tc)), nodes(NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR))),
        opts(static_cast<OptsHandler_ptr>(TesselEnv_get_value(env, ENV_OPTS_HANDLER))),
        error(SymbTablePkg_error_type(env)), boolean(SymbTablePkg_boolean_type(env)),
        integer(SymbTablePkg_integer_type(env)) {}

  node_ptr key(node_ptr expr, node_ptr context) const {
    return context == Nil ? expr : NodeMgr_find_node(nodes, CONTEXT, context, expr);
  }
  // A child: by this checker when it lies in its partition, else by the
  // master.
  SymbType_ptr child(node_ptr n, node_ptr context) const {
    if (NodeWalker_can_handle(self, n)) return self->check_expression(n, context);
    return type_checker_check_expression(tc, n, context);
  }
  // Raises the violation on the key: the error type when it is an error,
  // else the fallback.
  SymbType_ptr violation(TypeSystemViolation v, node_ptr key, SymbType_ptr fallback) const {
    return checker_base_manage_violation(self, v, key) ? error : fallback;
  }
};

bool is_err(SymbType_ptr t) {
  return t == nullptr || SymbType_is_error(t);
}

// Code 3/4 of a rule over one or two operand types.
TypeSystemViolation code_of(SymbType_ptr a) {
  return SymbType_is_back_comp(a) ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
}
TypeSystemViolation code_of(SymbType_ptr a, SymbType_ptr b) {
  return SymbType_is_back_comp(a) && SymbType_is_back_comp(b) ? TC_VIOLATION_TYPE_BACK_COMP
                                                              : TC_VIOLATION_TYPE_MANDATORY;
}

bool is_word_like_operand(SymbType_ptr t) {
  return SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_word(t);
}

// ---- Bottom-up typing of long spines -------------------------------------

// The children of a node that the core rule types in the same context, for
// the node types whose operands are all plain expressions; 0 for the others.
int plain_children(node_ptr n, node_ptr out[3]) {
  int k = 0;
  auto add = [&](node_ptr c) {
    if (c != Nil) out[k++] = c;
  };
  switch (node_get_type(n)) {
  case EU:
  case AU:
  case MINU:
  case MAXU:
  case SINCE:
  case UNTIL:
  case CONS:
  case EQDEF:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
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
  case WAREAD:
    add(car(n));
    add(cdr(n));
    return k;
  case NOT:
  case UMINUS:
  case CAST_BOOL:
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case WSIZEOF:
  case CAST_TOINT:
  case TYPEOF:
  case EX:
  case AX:
  case EF:
  case AF:
  case EG:
  case AG:
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_HISTORICAL:
  case OP_ONCE:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case OP_NEXT:
  case OP_PREC:
  case OP_NOTPRECNOT:
    add(car(n));
    return k;
  case CASE:
  case IFTHENELSE:
    if (car(n) != Nil && node_get_type(car(n)) == COLON) {
      add(car(car(n)));
      add(cdr(car(n)));
    }
    add(cdr(n));
    return k;
  case WAWRITE:
    add(car(n));
    if (cdr(n) != Nil) {
      add(car(cdr(n)));
      add(cdr(cdr(n)));
    }
    return k;
  default:
    return 0;
  }
}

// Types every not yet memoised plain descendant of the expression in
// post-order (left before right, as the recursive frame would), so that the
// rule of the expression finds its operands in the memo.
void type_spine_bottom_up(const Core& c, node_ptr expr, node_ptr context) {
  node_ptr kids[3];
  int count = plain_children(expr, kids);
  bool deep = false;
  for (int i = 0; i < count && !deep; ++i) {
    node_ptr kid = kids[i];
    node_ptr grand[3];
    deep = NodeWalker_can_handle(c.self, kid) && plain_children(kid, grand) > 0 &&
           tc_lookup_expr_type(c.tc, c.key(kid, context)) == nullptr;
  }
  if (!deep) return;
  // (node, children pushed) pairs.
  std::vector<std::pair<node_ptr, bool>> stack;
  for (int i = count - 1; i >= 0; --i)
    stack.emplace_back(kids[i], false);
  while (!stack.empty()) {
    auto& top = stack.back();
    node_ptr n = top.first;
    if (!NodeWalker_can_handle(c.self, n) ||
        tc_lookup_expr_type(c.tc, c.key(n, context)) != nullptr) {
      stack.pop_back();
      continue;
    }
    node_ptr sub[3];
    int k = plain_children(n, sub);
    if (top.second || k == 0) {
      stack.pop_back();
      c.self->check_expression(n, context);
      continue;
    }
    top.second = true;
    for (int i = k - 1; i >= 0; --i)
      stack.emplace_back(sub[i], false);
  }
}

// ---- Rules ---------------------------------------------------------------

// The value of a constant shift amount, when the node is one.
bool constant_amount(node_ptr n, std::int64_t* value) {
  switch (node_get_type(n)) {
  case NUMBER:
    *value = node_get_int(n);
    return true;
  case NUMBER_UNSIGNED_WORD:
    *value = static_cast<std::int64_t>(WordNumber_get_unsigned_value(WORD_NUMBER(n->left.wntype)) &
                                       INT64_MAX);
    return true;
  case NUMBER_SIGNED_WORD:
    *value = WordNumber_get_signed_value(WORD_NUMBER(n->left.wntype));
    return true;
  default:
    return false;
  }
}

SymbType_ptr word_of(const Core& c, bool is_signed, int width) {
  return is_signed ? SymbTablePkg_signed_word_type(c.env, width)
                   : SymbTablePkg_unsigned_word_type(c.env, width);
}

// An identifier (or a subscript naming a declared symbol) by its resolution.
SymbType_ptr type_identifier(const Core& c, node_ptr expr, node_ptr context, node_ptr key) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, expr, context);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  // A name that could not be resolved at all is reported as written.
  if (ResolveSymbol_is_undefined(rs))
    return c.violation(TC_VIOLATION_UNDEF_IDENTIFIER, name != Nil ? name : key,
                       SymbTablePkg_pure_symbolic_enum_type(c.env));
  if (ResolveSymbol_is_ambiguous(rs))
    return c.violation(TC_VIOLATION_AMBIGUOUS_IDENTIFIER, key,
                       SymbTablePkg_pure_symbolic_enum_type(c.env));
  if (ResolveSymbol_is_constant(rs)) return SymbTablePkg_pure_symbolic_enum_type(c.env);
  if (ResolveSymbol_is_parameter(rs)) {
    node_ptr actual = SymbTable_get_flatten_actual_parameter(c.st, name);
    return type_checker_check_expression(c.tc, actual, context);
  }
  if (ResolveSymbol_is_define(rs))
    return c.child(SymbTable_get_define_body(c.st, name), SymbTable_get_define_context(c.st, name));
  if (ResolveSymbol_is_array_def(rs))
    return c.child(SymbTable_get_array_define_body(c.st, name),
                   SymbTable_get_array_define_context(c.st, name));
  if (ResolveSymbol_is_array(rs))
    return SymbType_make_memory_shared(SymbTable_get_variable_array_type(c.st, name));
  if (ResolveSymbol_is_function(rs)) return SymbTable_get_function_type(c.st, name);
  if (ResolveSymbol_is_var(rs))
    return SymbType_make_memory_shared(SymbTable_get_var_type(c.st, name));
  error_unreachable_code();
}

// The element type of an array, integer array or word array type.
SymbType_ptr element_type(SymbType_ptr t) {
  if (SymbType_is_array(t)) return SymbType_get_array_subtype(t);
  if (SymbType_is_intarray(t)) return SymbType_get_intarray_subtype(t);
  return SymbType_get_wordarray_subtype(t);
}

bool is_storable(SymbType_ptr g) {
  return g != nullptr && (SymbType_is_enum(g) || SymbType_is_word(g) || SymbType_is_wordarray(g) ||
                          SymbType_is_infinite_precision(g) || SymbType_is_boolean(g));
}

// Whether a value of type v may be written where an element of type e is.
bool write_compatible(SymbType_ptr e, SymbType_ptr v) {
  for (;;) {
    if (SymbType_is_array(e) && SymbType_is_array(v)) {
      if (SymbType_get_array_lower_bound(e) != SymbType_get_array_lower_bound(v) ||
          SymbType_get_array_upper_bound(e) != SymbType_get_array_upper_bound(v))
        return false;
      e = SymbType_get_array_subtype(e);
      v = SymbType_get_array_subtype(v);
    } else if (SymbType_is_wordarray(e) && SymbType_is_wordarray(v)) {
      if (SymbType_get_wordarray_awidth(e) != SymbType_get_wordarray_awidth(v)) return false;
      e = SymbType_get_wordarray_subtype(e);
      v = SymbType_get_wordarray_subtype(v);
    } else if (SymbType_is_intarray(e) && SymbType_is_intarray(v)) {
      e = SymbType_get_intarray_subtype(e);
      v = SymbType_get_intarray_subtype(v);
    } else {
      return is_storable(SymbType_get_greater(e, v));
    }
  }
}

// A range of a temporal operator: absent, or two NUMBER ends forming a
// non-negative subrange.
bool range_ok(node_ptr range) {
  if (range == Nil) return true;
  return car(range) != Nil && cdr(range) != Nil && node_get_type(car(range)) == NUMBER &&
         node_get_type(cdr(range)) == NUMBER && Utils_check_subrange_not_negative(range);
}

[[noreturn]] void unable_to_handle(const Core& c, node_ptr expr) {
  auto* streams = static_cast<StreamMgr_ptr>(TesselEnv_get_value(c.env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "*** type_checker_check_expression:\n");
  StreamMgr_print_error(streams, "*** UNABLE TO HANDLE EXPRESSION: ");
  print_node(MASTER_PRINTER(TesselEnv_get_value(c.env, ENV_WFF_PRINTER)),
             StreamMgr_get_error_stream(streams), expr);
  StreamMgr_print_error(streams, "\n");
  error_unreachable_code();
}

// The rule of one node; memoise is cleared by rules whose result must not be
// stored under the key.
SymbType_ptr core_rule(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key, bool* memoise) {
  const int type = node_get_type(expr);
  switch (type) {
  case CONTEXT: {
    SymbType_ptr t = c.child(cdr(expr), car(expr));
    *memoise = tc_lookup_expr_type(c.tc, key) == nullptr;
    return t;
  }
  case FAILURE:
  case BOOLEAN:
  case FALSEEXP:
  case TRUEEXP:
  case BIT:
    return c.boolean;
  case NUMBER:
    return c.integer;
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    // Real constants have no type in this checker: the user is told, as for
    // any other ill-typed operand.
    return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
  case TWODOTS:
    return SymbTablePkg_integer_set_type(c.env);
  case SELF:
    return c.error;
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    return word_of(c, type == NUMBER_SIGNED_WORD,
                   WordNumber_get_width(WORD_NUMBER(expr->left.wntype)));
  case UNSIGNED_WORD:
  case SIGNED_WORD:
    return word_of(c, type == SIGNED_WORD, node_get_int(car(expr)));

  case ATOM:
  case DOT:
    return type_identifier(c, expr, ctx, key);

  case ARRAY: {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, expr, ctx);
    if (ResolveSymbol_is_defined(rs)) return type_identifier(c, expr, ctx, key);
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    bool array_ok = SymbType_is_array(l) || SymbType_is_intarray(l) ||
                    (SymbType_is_wordarray(l) && opt_expand_wordarrays(c.opts));
    if (array_ok && is_word_like_operand(r)) return element_type(l);
    return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
  }

  case EU:
  case AU:
  case MINU:
  case MAXU:
  case SINCE:
  case UNTIL: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    if (SymbType_is_boolean(l) && SymbType_is_boolean(r)) return c.boolean;
    return c.violation(code_of(l, r), key, c.boolean);
  }

  case EBU:
  case ABU: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    if (cdr(expr) != Nil && !Utils_check_subrange_not_negative(cdr(expr)))
      return c.violation(TC_VIOLATION_INVALID_RANGE, key, l);
    return l;
  }

  case CONS: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (cdr(expr) == Nil) return l;
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    SymbType_ptr m = SymbType_get_minimal_common(l, r);
    if (m != nullptr) return m;
    return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
  }

  case EQDEF: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    SymbType_ptr conv = SymbType_convert_right_to_left(l, SymbType_make_from_set_type(r));
    if (conv != nullptr &&
        (SymbType_is_boolean(conv) || SymbType_is_enum(conv) ||
         SymbType_is_infinite_precision(conv) || SymbType_is_word(conv) ||
         SymbType_is_wordarray(conv) || SymbType_is_intarray(conv) || SymbType_is_array(conv)))
      return c.boolean;
    return c.violation(code_of(l, r), key, c.boolean);
  }

  case CASE:
  case IFTHENELSE: {
    node_ptr colon = car(expr);
    if (colon == Nil || node_get_type(colon) != COLON) error_unreachable_code();
    SymbType_ptr cond = c.child(car(colon), ctx);
    SymbType_ptr value = c.child(cdr(colon), ctx);
    SymbType_ptr rest = c.child(cdr(expr), ctx);
    if (is_err(cond) || is_err(value) || is_err(rest)) return c.error;
    if (!SymbType_is_boolean(cond) &&
        checker_base_manage_violation(c.self, code_of(cond), c.key(colon, ctx)))
      return c.error;
    if (node_get_type(cdr(expr)) == FAILURE) return value;
    SymbType_ptr v = value;
    SymbType_ptr w = rest;
    if (w != nullptr && SymbType_is_set(w)) v = SymbType_make_set_type(v);
    if (v != nullptr && SymbType_is_set(v)) w = SymbType_make_set_type(w);
    SymbType_ptr m = (v != nullptr && w != nullptr) ? SymbType_get_minimal_common(v, w) : nullptr;
    if (m != nullptr) return m;
    return c.violation(code_of(value, rest), key, value);
  }

  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    if (SymbType_is_boolean(l) && SymbType_is_boolean(r)) return l;
    if (SymbType_is_word(l) && l == r) return l;
    return c.violation(code_of(l, r), key, l);
  }

  case AND: {
    if (car(expr) == Nil) return c.child(cdr(expr), ctx);
    if (cdr(expr) == Nil) return c.child(car(expr), ctx);
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    if ((SymbType_is_boolean(l) && SymbType_is_boolean(r)) || (SymbType_is_word(l) && l == r) ||
        (SymbType_is_statement(l) && SymbType_is_statement(r)))
      return l;
    if ((SymbType_is_boolean(l) && SymbType_is_statement(r)) ||
        (SymbType_is_statement(l) && SymbType_is_boolean(r)))
      return c.boolean;
    return c.violation(code_of(l, r), key, l);
  }

  case NOT: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    if (SymbType_is_boolean(l) || SymbType_is_word(l)) return l;
    return c.violation(code_of(l), key, l);
  }

  case EX:
  case AX:
  case EF:
  case AF:
  case EG:
  case AG:
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_HISTORICAL:
  case OP_ONCE:
  case BOUNDED_SINCE:
  case BOUNDED_UNTIL:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case OP_NEXT:
  case OP_PREC:
  case OP_NOTPRECNOT: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    if (!range_ok(cdr(expr))) return c.violation(TC_VIOLATION_INVALID_RANGE, key, c.error);
    if (SymbType_is_boolean(l)) return c.boolean;
    return c.violation(code_of(l), key, l);
  }

  case EQUAL:
  case NOTEQUAL: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    if ((SymbType_is_array(l) && SymbType_is_array(r)) ||
        (SymbType_is_intarray(l) && SymbType_is_intarray(r)) ||
        (SymbType_is_wordarray(l) && SymbType_is_wordarray(r)))
      return SymbType_equals(l, r) ? c.boolean : c.error;
    SymbType_ptr g = SymbType_get_greater(l, r);
    if (g != nullptr && (SymbType_is_infinite_precision(g) || SymbType_is_enum(g) ||
                         SymbType_is_word(g) || SymbType_is_wordarray(g) || SymbType_is_boolean(g)))
      return c.boolean;
    return c.violation(code_of(l, r), key, c.boolean);
  }

  case LT:
  case GT:
  case LE:
  case GE: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    SymbType_ptr g = SymbType_get_greater(l, r);
    if (g != nullptr && (SymbType_is_infinite_precision(g) || SymbType_is_word(g)))
      return c.boolean;
    return c.violation(code_of(l, r), key, c.boolean);
  }

  case UNION:
  case SETIN: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    SymbType_ptr sl = SymbType_make_set_type(l);
    SymbType_ptr sr = SymbType_make_set_type(r);
    if (sl != nullptr && sr != nullptr) {
      if (type == UNION) {
        SymbType_ptr m = SymbType_get_minimal_common(sl, sr);
        if (m != nullptr) return m;
      } else if (SymbType_get_greater(sl, sr) != nullptr) {
        return c.boolean;
      }
    }
    return c.violation(code_of(l, r), key, c.boolean);
  }

  case MOD: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    if (l == r && (SymbType_is_word(l) || SymbType_is_integer(l))) return l;
    return c.violation(code_of(l, r), key, l);
  }

  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = cdr(expr) == Nil ? l : c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    SymbType_ptr g = SymbType_get_greater(l, r);
    if (g != nullptr && (SymbType_is_infinite_precision(g) || SymbType_is_word(g))) return g;
    return c.violation(code_of(l, r), key, l);
  }

  case UMINUS: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    if (SymbType_is_infinite_precision(l) || SymbType_is_word(l)) return l;
    return c.violation(code_of(l), key, l);
  }

  case NEXT:
  case SMALLINIT: {
    node_ptr copy_key = c.key(NodeMgr_find_atom(c.nodes, expr), ctx);
    SymbType_ptr known = tc_lookup_expr_type(c.tc, copy_key);
    if (known != nullptr) return known;
    SymbType_ptr t = c.child(car(expr), ctx);
    if (copy_key != key) tc_set_expression_type(c.tc, copy_key, t);
    return t;
  }

  case LSHIFT:
  case RSHIFT:
  case LROTATE:
  case RROTATE: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    if (!SymbType_is_word(l) || !(SymbType_is_integer(r) || SymbType_is_unsigned_word(r)))
      return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    std::int64_t amount = 0;
    if (constant_amount(cdr(expr), &amount) && amount > SymbType_get_word_width(l))
      return c.violation(TC_VIOLATION_OUT_OF_WORD_WIDTH, key, c.error);
    return l;
  }

  case BIT_SELECTION: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    node_ptr bounds = cdr(expr);
    node_ptr hi = CompileFlatten_resolve_number(c.st, car(bounds), ctx);
    node_ptr lo = CompileFlatten_resolve_number(c.st, cdr(bounds), ctx);
    if (hi == Nil || lo == Nil || node_get_type(hi) != NUMBER || node_get_type(lo) != NUMBER)
      return c.violation(TC_VIOLATION_UNCONSTANT_EXPRESSION, key, c.error);
    if (!SymbType_is_word(l)) return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    int h = node_get_int(hi);
    int low = node_get_int(lo);
    if (low < 0 || h < low || h >= SymbType_get_word_width(l))
      return c.violation(TC_VIOLATION_OUT_OF_WORD_WIDTH, key, c.error);
    return SymbTablePkg_unsigned_word_type(c.env, h - low + 1);
  }

  case CONCATENATION: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    if (!SymbType_is_word(l) || !SymbType_is_word(r))
      return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    std::int64_t width =
        std::int64_t{SymbType_get_word_width(l)} + std::int64_t{SymbType_get_word_width(r)};
    // The sum of two widths may not fit a width at all.
    if (width > WordNumber_max_width())
      return c.violation(TC_VIOLATION_OUT_OF_WORD_WIDTH, key, c.error);
    return SymbTablePkg_unsigned_word_type(c.env, static_cast<int>(width));
  }

  case CAST_BOOL:
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case WSIZEOF:
  case CAST_TOINT: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    switch (type) {
    case CAST_BOOL:
      if (SymbType_is_word_1(l) || SymbType_is_integer(l)) return c.boolean;
      break;
    case CAST_WORD1:
      if (SymbType_is_boolean(l)) return SymbTablePkg_unsigned_word_type(c.env, 1);
      break;
    case CAST_SIGNED:
      if (SymbType_is_unsigned_word(l))
        return SymbTablePkg_signed_word_type(c.env, SymbType_get_word_width(l));
      break;
    case CAST_UNSIGNED:
      if (SymbType_is_signed_word(l))
        return SymbTablePkg_unsigned_word_type(c.env, SymbType_get_word_width(l));
      break;
    case WSIZEOF:
      if (SymbType_is_word(l)) return c.integer;
      break;
    default: // CAST_TOINT
      if (SymbType_is_word(l) || SymbType_is_boolean(l) || SymbType_is_integer(l)) return c.integer;
      break;
    }
    return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
  }

  case EXTEND: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    node_ptr k = CompileFlatten_resolve_number(c.st, cdr(expr), ctx);
    if (k == Nil || node_get_type(k) != NUMBER)
      return c.violation(TC_VIOLATION_UNCONSTANT_EXPRESSION, key, c.error);
    if (!SymbType_is_word(l)) return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    std::int64_t amount = node_get_int(k);
    std::int64_t width = std::int64_t{SymbType_get_word_width(l)} + amount;
    if (amount < 0 || width > WordNumber_max_width())
      return c.violation(TC_VIOLATION_OUT_OF_WORD_WIDTH, key, c.error);
    return word_of(c, SymbType_is_signed_word(l), static_cast<int>(width));
  }

  case WAREAD: {
    SymbType_ptr a = c.child(car(expr), ctx);
    SymbType_ptr i = c.child(cdr(expr), ctx);
    if (is_err(a) || is_err(i)) return c.error;
    if (SymbType_is_intarray(a)) {
      if (!SymbType_is_integer(i))
        return c.violation(TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH, key, c.error);
    } else if (SymbType_is_wordarray(a)) {
      if (!SymbType_is_unsigned_word(i) ||
          SymbType_get_word_width(i) != SymbType_get_wordarray_awidth(a))
        return c.violation(TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH, key, c.error);
    } else if (SymbType_is_array(a)) {
      if (!SymbType_is_word(i))
        return c.violation(TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH, key, c.error);
    } else {
      return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    }
    return element_type(a);
  }

  case WAWRITE: {
    node_ptr args = cdr(expr);
    SymbType_ptr a = c.child(car(expr), ctx);
    SymbType_ptr i = c.child(car(args), ctx);
    SymbType_ptr v = c.child(cdr(args), ctx);
    if (is_err(a) || is_err(i) || is_err(v)) return c.error;
    if (SymbType_is_intarray(a)) {
      if (!SymbType_is_integer(i)) return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
      return write_compatible(element_type(a), v) ? a : c.error;
    }
    if (SymbType_is_wordarray(a)) {
      if (!SymbType_is_unsigned_word(i))
        return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
      if (SymbType_get_word_width(i) != SymbType_get_wordarray_awidth(a))
        return c.violation(TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH, key, c.error);
    } else if (SymbType_is_array(a)) {
      if (!SymbType_is_word(i)) return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    } else {
      return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    }
    if (!write_compatible(element_type(a), v))
      return c.violation(TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH, key, c.error);
    return a;
  }

  case UWCONST:
  case SWCONST: {
    *memoise = false;
    node_ptr flat = Compile_FlattenSexp(c.st, expr, ctx);
    return type_checker_check_expression(c.tc, flat, Nil);
  }

  case WRESIZE: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    if (!SymbType_is_word(l)) return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    node_ptr n = CompileFlatten_resolve_number(c.st, cdr(expr), ctx);
    if (n == Nil || node_get_type(n) != NUMBER) {
      if (is_err(c.child(cdr(expr), ctx))) return c.error;
      return c.violation(TC_VIOLATION_UNCONSTANT_EXPRESSION, key, c.error);
    }
    int width = node_get_int(n);
    if (width < 1 || width > WordNumber_max_width())
      return c.violation(TC_VIOLATION_OUT_OF_WORD_WIDTH, key, c.error);
    return word_of(c, SymbType_is_signed_word(l), width);
  }

  case ARRAY_DEF: {
    SymbType_ptr common = nullptr;
    int count = 0;
    for (node_ptr l = car(expr); l != Nil; l = cdr(l), ++count) {
      SymbType_ptr t = c.child(car(l), ctx);
      if (is_err(t)) return c.error;
      if (common == nullptr) {
        common = t;
        continue;
      }
      common = SymbType_get_minimal_common(common, t);
      if (common == nullptr) return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    }
    if (common == nullptr) return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    return SymbTablePkg_array_type(common, 0, count - 1);
  }

  case COUNT: {
    for (node_ptr l = car(expr); l != Nil; l = cdr(l)) {
      SymbType_ptr t = c.child(car(l), ctx);
      if (is_err(t) || !SymbType_is_boolean(t))
        return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    }
    return c.integer;
  }

  case ITYPE:
    return SymbType_from_node(c.env, car(expr));

  case WORDARRAY_TYPE: {
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(r)) return c.error;
    return SymbTablePkg_wordarray_type(c.env, node_get_int(car(expr)), r);
  }

  case CONST_ARRAY: {
    SymbType_ptr l = c.child(car(expr), ctx);
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(l) || is_err(r)) return c.error;
    if (SymbType_is_intarray(l) || SymbType_is_wordarray(l) || SymbType_is_array(l)) return l;
    return c.error;
  }

  case INTARRAY_TYPE: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l) || SymbType_is_enum(l)) return c.error;
    return SymbTablePkg_intarray_type(c.env, l);
  }

  case TYPEOF:
    return c.child(car(expr), ctx);

  case CAST_TO_UNSIGNED_WORD: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    node_ptr n = CompileFlatten_resolve_number(c.st, cdr(expr), ctx);
    if (n == Nil || node_get_type(n) != NUMBER)
      return c.violation(TC_VIOLATION_UNCONSTANT_EXPRESSION, key, c.error);
    if (!SymbType_is_integer(l)) return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
    return SymbTablePkg_unsigned_word_type(c.env, node_get_int(n));
  }

  case COLON:
    error_unreachable_code();

  default:
    unable_to_handle(c, expr);
  }
}

} // namespace

CheckerCore::CheckerCore(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : CheckerBase(env, name, low, num) {}

Object_ptr CheckerCore::copy() const {
  auto* copy = new CheckerCore(this);
  checker_base_copy_aux(this, copy);
  return copy;
}

bool CheckerCore::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  return checker_core_viol_handler(this, violation, expr);
}

SymbType_ptr CheckerCore::check_expression(node_ptr expr, node_ptr context) {
  return checker_core_check_expr(this, expr, context);
}

void CheckerCore::print_operator(FILE* file, node_ptr expr) {
  checker_core_print_operator(this, file, expr);
}

CheckerCore_ptr CheckerCore_create(TesselEnv_ptr env) {
  return new CheckerCore(env, "Core SMV Type Checker", TESSEL_EXPR_SYMBOL_FIRST,
                         TESSEL_EXPR_SYMBOL_LAST - TESSEL_EXPR_SYMBOL_FIRST);
}

SymbType_ptr checker_core_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context) {
  // A memo hit needs only the key: the rest of the rule's context (three
  // environment look-ups by name) is gathered on a miss.
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  node_ptr key =
      context == Nil
          ? expr
          : NodeMgr_find_node(NODE_MGR(TesselEnv_get_value(self->environment, ENV_NODE_MGR)),
                              CONTEXT, context, expr);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  Core c(self);
  if (type_checker_is_memoizing_enabled(c.tc)) type_spine_bottom_up(c, expr, context);
  bool memoise = true;
  SymbType_ptr type = core_rule(c, expr, context, key, &memoise);
  if (memoise) tc_set_expression_type(c.tc, key, type);
  return type;
}

bool checker_core_check_range(CheckerBase_ptr, node_ptr range) {
  return range_ok(range);
}

// ---- Violations and their messages ---------------------------------------

bool checker_core_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation, node_ptr expr) {
  TesselEnv_ptr env = self->environment;
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  auto* opts = static_cast<OptsHandler_ptr>(TesselEnv_get_value(env, ENV_OPTS_HANDLER));
  auto* streams = static_cast<StreamMgr_ptr>(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
  MasterPrinter_ptr wff = MASTER_PRINTER(TesselEnv_get_value(env, ENV_WFF_PRINTER));
  FILE* err = StreamMgr_get_error_stream(streams);

  node_ptr context = Nil;
  if (expr != Nil && node_get_type(expr) == CONTEXT) {
    context = car(expr);
    expr = cdr(expr);
  }

  bool is_error = true;
  switch (violation) {
  case TC_VIOLATION_TYPE_BACK_COMP:
    if (opt_backward_comp(opts)) {
      if (!opt_type_checking_warning_on(opts)) return false;
      is_error = false;
    }
    break;
  case TC_VIOLATION_TYPE_WARNING:
    if (!opt_type_checking_warning_on(opts)) return false;
    is_error = false;
    break;
  default:
    if (!TypeSystemViolation_is_valid(violation)) error_unreachable_code();
    break;
  }

  auto text = [&](const char* s) { StreamMgr_print_error(streams, "%s", s); };
  auto node = [&](node_ptr n) { print_node(wff, err, n); };
  auto type_of = [&](node_ptr n) { checker_base_print_type(self, err, n, context); };
  auto op = [&]() { checker_base_print_operator(self, err, expr); };
  auto quoted_op = [&]() {
    text("\"");
    op();
    text("\"");
  };

  type_checker_print_error_message(tc, expr, is_error);
  const int type = expr != Nil ? node_get_type(expr) : 0;
  switch (violation) {
  case TC_VIOLATION_UNDEF_IDENTIFIER:
    text("undefined identifier '");
    node(expr);
    text("'\n");
    break;
  case TC_VIOLATION_AMBIGUOUS_IDENTIFIER:
    text("identifier '");
    node(expr);
    text("' is ambiguous\n");
    break;

  case TC_VIOLATION_TYPE_MANDATORY:
  case TC_VIOLATION_TYPE_BACK_COMP:
  case TC_VIOLATION_TYPE_WARNING:
    text(is_error ? "illegal " : "potentially incorrect ");
    switch (type) {
    case EU:
    case AU:
    case MINU:
    case MAXU:
    case CONS:
    case EQDEF:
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
    case TIMES:
    case DIVIDE:
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE:
    case CONCATENATION:
    case WAREAD:
    case WRESIZE:
    case CONST_ARRAY:
    case CAST_TO_UNSIGNED_WORD:
      text("operand types of ");
      quoted_op();
      text(" : ");
      type_of(car(expr));
      text(" and ");
      type_of(cdr(expr));
      break;
    case EBU:
    case ABU:
    case BOUNDED_SINCE:
    case BOUNDED_UNTIL:
      text("operand types of ");
      quoted_op();
      text(" : ");
      type_of(car(car(expr)));
      text(" and ");
      type_of(cdr(car(expr)));
      break;
    case PLUS:
    case MINUS:
    case UMINUS:
      text("operand types of ");
      quoted_op();
      text(" : ");
      type_of(car(expr));
      if (cdr(expr) != Nil) {
        text(" and ");
        type_of(cdr(expr));
      }
      break;
    case CASE:
      text("types of \"case\" list elements : ");
      type_of(cdr(car(expr)));
      text(" and ");
      type_of(cdr(expr));
      break;
    case COLON:
      text("left operand type of \":\". It should be boolean, but is ");
      type_of(car(expr));
      break;
    case IFTHENELSE:
      text("types of \"then\" and \"else\" expressions : ");
      type_of(cdr(car(expr)));
      text(" and ");
      type_of(cdr(expr));
      break;
    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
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
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case EXTEND:
    case WSIZEOF:
    case CAST_TOINT:
    case FLOOR:
    case ITYPE:
    case TYPEOF:
      text("operand type of ");
      quoted_op();
      text(" : ");
      type_of(car(expr));
      break;
    case BIT_SELECTION:
      text("operand types of \"[ : ]\" : ");
      type_of(car(expr));
      text(", ");
      type_of(car(cdr(expr)));
      text(" and ");
      type_of(cdr(cdr(expr)));
      break;
    case WAWRITE:
      text("operand types of \"WRITE\" : ");
      type_of(car(expr));
      text(", ");
      type_of(car(cdr(expr)));
      text(" and ");
      type_of(cdr(cdr(expr)));
      break;
    case ARRAY:
      text("operand types of subscript \"[ ]\" : ");
      type_of(car(expr));
      text(" and ");
      type_of(cdr(expr));
      break;
    case ARRAY_DEF:
      text("array define access");
      break;
    case COUNT:
      text("non-boolean expressions for \"count\" operator");
      break;
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      text("real constant '");
      node(expr);
      text("': real constants are not supported");
      break;
    default:
      error_unreachable_code();
    }
    text("\n");
    break;

  case TC_VIOLATION_OUT_OF_WORD_WIDTH:
    switch (type) {
    case LSHIFT:
    case RSHIFT:
      text("word shift is out of range [0..width] ('");
      break;
    case LROTATE:
    case RROTATE:
      text("word rotate is out of range [0..width] ('");
      break;
    case BIT_SELECTION:
      text("out of Word's width index or first index smaller than the second one ('");
      break;
    case EXTEND:
    case WRESIZE:
    case CONCATENATION:
      StreamMgr_print_error(streams, "word width is out of range [1..%d] ('",
                            WordNumber_max_width());
      break;
    default:
      error_unreachable_code();
    }
    op();
    text("' operator)\n");
    break;

  case TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH:
    if (type == WAWRITE) {
      text("in WRITE expression the width of address or value operands is not consistent with "
           "word-array operand\n");
    } else if (type == WAREAD) {
      text("in READ operator the width of address operand is not consistent with word-array "
           "operand\n");
    } else {
      error_unreachable_code();
    }
    break;

  case TC_VIOLATION_PARAMS_NUM_ERROR:
  case TC_VIOLATION_PARAMS_TYPE_ERROR:
  case TC_VIOLATION_UNCONSTANT_EXPRESSION:
  case TC_VIOLATION_INVALID_RANGE:
  case TC_VIOLATION_CLOCK_NOT_ALLOWED:
    switch (violation) {
    case TC_VIOLATION_PARAMS_NUM_ERROR:
      text("Wrong number of parameters for function call '");
      break;
    case TC_VIOLATION_PARAMS_TYPE_ERROR:
      text("Wrong type of parameters for function call '");
      break;
    case TC_VIOLATION_UNCONSTANT_EXPRESSION:
      text("Expected constant expression in '");
      break;
    case TC_VIOLATION_INVALID_RANGE:
      text("Invalid range in expression '");
      break;
    default:
      text("Clock type not allowed in '");
      break;
    }
    node(expr);
    text("'\n");
    break;

  default:
    error_unreachable_code();
  }
  return is_error;
}

void checker_core_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr) {
  const char* text = nullptr;
  switch (node_get_type(expr)) {
  case EU:
    text = "E-U";
    break;
  case AU:
    text = "A-U";
    break;
  case EBU:
    text = "EBU";
    break;
  case ABU:
    text = "ABU";
    break;
  case MINU:
    text = "MIN";
    break;
  case MAXU:
    text = "MAX";
    break;
  case CONS:
    text = ",";
    break;
  case EQDEF:
    text = ":=";
    break;
  case TWODOTS:
    text = "..";
    break;
  case COLON:
    text = ":";
    break;
  case IMPLIES:
    text = "->";
    break;
  case IFF:
    text = "<->";
    break;
  case OR:
    text = "|";
    break;
  case XOR:
    text = "xor";
    break;
  case XNOR:
    text = "xnor";
    break;
  case AND:
    text = "&";
    break;
  case NOT:
    text = "!";
    break;
  case EX:
    text = "EX";
    break;
  case AX:
    text = "AX";
    break;
  case EF:
    text = "EF";
    break;
  case AF:
    text = "AF";
    break;
  case EG:
    text = "EG";
    break;
  case AG:
    text = "AG";
    break;
  case SINCE:
    text = "S";
    break;
  case BOUNDED_SINCE:
    text = "S[ , ]";
    break;
  case UNTIL:
    text = "U";
    break;
  case BOUNDED_UNTIL:
    text = "U[ , ]";
    break;
  case TRIGGERED:
    text = "T";
    break;
  case RELEASES:
    text = "V";
    break;
  case EBF:
    text = "EBF";
    break;
  case EBG:
    text = "EBG";
    break;
  case ABF:
    text = "ABF";
    break;
  case ABG:
    text = "ABG";
    break;
  case OP_NEXT:
    text = "X";
    break;
  case OP_GLOBAL:
    text = "G";
    break;
  case OP_FUTURE:
    text = "F";
    break;
  case OP_PREC:
    text = "Y";
    break;
  case OP_NOTPRECNOT:
    text = "Z";
    break;
  case OP_HISTORICAL:
    text = "H";
    break;
  case OP_ONCE:
    text = "O";
    break;
  case EQUAL:
    text = "=";
    break;
  case NOTEQUAL:
    text = "!=";
    break;
  case LT:
    text = "<";
    break;
  case GT:
    text = ">";
    break;
  case LE:
    text = "<=";
    break;
  case GE:
    text = ">=";
    break;
  case UNION:
    text = "union";
    break;
  case SETIN:
    text = "in";
    break;
  case MOD:
    text = "mod";
    break;
  case PLUS:
    text = "+";
    break;
  case MINUS:
    text = "-";
    break;
  case TIMES:
    text = "*";
    break;
  case DIVIDE:
    text = "/";
    break;
  case UMINUS:
    text = "unary -";
    break;
  case NEXT:
    text = "NEXT";
    break;
  case LSHIFT:
    text = "<<";
    break;
  case RSHIFT:
    text = ">>";
    break;
  case LROTATE:
    text = "<<<";
    break;
  case RROTATE:
    text = ">>>";
    break;
  case BIT_SELECTION:
    text = "[ : ]";
    break;
  case CONCATENATION:
    text = "::";
    break;
  case CAST_BOOL:
    text = "bool";
    break;
  case CAST_WORD1:
    text = "word1";
    break;
  case CAST_SIGNED:
    text = "signed";
    break;
  case CAST_UNSIGNED:
    text = "unsigned";
    break;
  case EXTEND:
    text = "extend";
    break;
  case WAREAD:
    text = "READ";
    break;
  case WAWRITE:
    text = "WRITE";
    break;
  case WRESIZE:
    text = "resize";
    break;
  case WSIZEOF:
    text = "sizeof";
    break;
  case CAST_TOINT:
    text = "toint";
    break;
  case FLOOR:
    text = "floor";
    break;
  case ITYPE:
    text = "array";
    break;
  case CONST_ARRAY:
    text = "CONSTARRAY";
    break;
  case TYPEOF:
    text = "typeof";
    break;
  case CAST_TO_UNSIGNED_WORD:
    text = "to_unsigned_word";
    break;
  // Leaves and structural nodes, in an s-expression form.
  case FAILURE:
    text = "\n(FAILURE)";
    break;
  case CONTEXT:
    text = "\n(CONTEXT ";
    break;
  case VAR:
    text = "\n(VAR ";
    break;
  case BOOLEAN:
    text = "(BOOLEAN)";
    break;
  case ARRAY:
    text = "\n(ARRAY ";
    break;
  case SCALAR:
    text = "(SCALAR ";
    break;
  case BDD:
    text = "(BDD TO BE PRINTED)";
    break;
  case SEMI:
    text = "\n(SEMI ";
    break;
  case FALSEEXP:
    text = "(FALSE)";
    break;
  case TRUEEXP:
    text = "(TRUE)";
    break;
  case SELF:
    text = "(SELF)";
    break;
  case CASE:
    text = "\n(CASE ";
    break;
  case IFTHENELSE:
    text = "\n (IFTHENELSE ";
    break;
  case ATOM:
    text = "\n(ATOM ";
    break;
  case SMALLINIT:
    text = "\n(SMALLINIT ";
    break;
  case DOT:
    text = "(DOT ";
    break;
  case BIT:
    text = "\n(BIT ";
    break;
  case INTEGER:
    text = "(INT)";
    break;
  case REAL:
    text = "(REAL)";
    break;
  case NUMBER:
    std::fprintf(file, "\n(NUMBER %d)", node_get_int(expr));
    return;
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: {
    bool is_signed = node_get_type(expr) == NUMBER_SIGNED_WORD;
    std::fputs(is_signed ? "\n(NUMBER_SIGNED_WORD " : "\n(NUMBER_UNSIGNED_WORD ", file);
    auto* opts =
        static_cast<OptsHandler_ptr>(TesselEnv_get_value(self->environment, ENV_OPTS_HANDLER));
    const char* value = WordNumber_to_based_string(WORD_NUMBER(expr->left.wntype),
                                                   get_output_word_format(opts), is_signed);
    if (value != nullptr) std::fputs(value, file);
    std::fputs(")", file);
    return;
  }
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP: {
    const char* name = node_get_type(expr) == NUMBER_FRAC   ? "NUMBER_FRAC"
                       : node_get_type(expr) == NUMBER_REAL ? "NUMBER_REAL"
                                                            : "NUMBER_EXP";
    std::fprintf(file, "\n(%s %s)", name,
                 UStringMgr_get_string_text(static_cast<string_ptr>(expr->left.strtype)));
    return;
  }
  default:
    std::fprintf(file, "\n%d\n", node_get_type(expr));
    error_unreachable_code();
  }
  std::fputs(text, file);
}
