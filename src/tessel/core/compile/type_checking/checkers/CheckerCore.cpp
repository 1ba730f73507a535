// The typing rules of core expressions (node types 133 to 269): the frame
// (memo first, children typed in the same context, rule, memo), one rule
// function per operator family and the dispatch to them (core_rule); the
// messages of type errors and warnings live in CheckerCoreMessages.cpp, the
// operator texts they use in CheckerCoreOperators.cpp. Long operator spines
// (chains of & or +, long case lists) are typed bottom-up from an explicit
// stack before the recursive rule runs, so their depth never reaches the
// call stack.
#include "tessel/core/compile/type_checking/checkers/CheckerCore.h"

#include "tessel/core/compile/DefineOrder.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/range.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"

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
        st(TypeChecker_get_symb_table(tc)), nodes(TesselEnv_nodes(env)),
        opts(TesselEnv_options(env)), error(SymbTablePkg_error_type(env)),
        boolean(SymbTablePkg_boolean_type(env)), integer(SymbTablePkg_integer_type(env)) {}

  node_ptr key(node_ptr expr, node_ptr context) const {
    return checker_base_memo_key(self, expr, context);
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

// Whether the core rule of a node type types each operand the node-type
// table gives it, in the node's context and in order, before anything else.
// The others have rules of their own: an operand read as a constant (a
// width, a bit range, a bound), another time (NEXT, init, @), a list, a
// function's arguments, or no core rule at all.
constexpr bool has_plain_rule(int type) {
  switch (type) {
  case EXTEND:
  case WRESIZE:
  case CAST_TO_UNSIGNED_WORD:
  case BIT_SELECTION:
  case EBU:
  case ABU:
  case BOUNDED_SINCE:
  case BOUNDED_UNTIL:
  case NEXT:
  case SMALLINIT:
  case ATTIME:
  case FLOOR:
  case COLON:
  case COUNT:
  case ARRAY_DEF:
  case NFUNCTION:
  case CONST_ARRAY:
  case TIME_UNTIL:
  case TIME_SINCE:
  case OP_TIMED_NEXT:
  case OP_TIMED_PREC:
    return false;
  default:
    return NodeShape_has_operands(NodeType_operand_shape(type));
  }
}

// Node types whose rule types the left operand plainly before anything
// else and reads the right one as a constant (a width, a bit range).
constexpr bool types_left_first(int type) {
  return type == EXTEND || type == WRESIZE || type == BIT_SELECTION;
}

// has_plain_rule for every core code, read once per node of a spine.
struct PlainRules {
  bool plain[TESSEL_CORE_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1] = {};
  constexpr PlainRules() {
    for (int t = TESSEL_CORE_SYMBOL_FIRST; t <= TESSEL_CORE_SYMBOL_LAST; ++t)
      plain[t - TESSEL_CORE_SYMBOL_FIRST] = has_plain_rule(t);
  }
};
constexpr PlainRules kPlainRules;

// The non-null operands of a node whose rule types them plainly (at most
// three; the left one alone for types_left_first); 0 for the others.
int plain_children(node_ptr n, node_ptr out[3]) {
  const int type = node_get_type(n);
  if (types_left_first(type)) {
    out[0] = car(n);
    return out[0] != Nil ? 1 : 0;
  }
  if (type < TESSEL_CORE_SYMBOL_FIRST || type > TESSEL_CORE_SYMBOL_LAST ||
      !kPlainRules.plain[type - TESSEL_CORE_SYMBOL_FIRST])
    return 0;
  int count;
  if ((type == CASE || type == IFTHENELSE) && (car(n) == Nil || node_get_type(car(n)) != COLON)) {
    out[0] = cdr(n);
    count = 1;
  } else {
    count = Node_get_fixed_operands(n, out);
  }
  int k = 0;
  for (int i = 0; i < count; ++i)
    if (out[i] != Nil) out[k++] = out[i];
  return k;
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

// The types of define bodies in the type checker's memo, computed for a
// define before the define that refers to it (see DefineOrder.h).
class TypedDefines : public DefineOrder {
public:
  explicit TypedDefines(const Core& c) : c_(c) {}
  State state(node_ptr name) override {
    return TypeChecker_is_expression_type_checked(c_.tc, SymbTable_get_define_body(c_.st, name),
                                                  SymbTable_get_define_context(c_.st, name))
               ? State::done
               : State::todo;
  }
  void enter(node_ptr) override {}
  void compute(node_ptr name) override {
    c_.child(SymbTable_get_define_body(c_.st, name), SymbTable_get_define_context(c_.st, name));
  }
  void abandon(node_ptr) override {}

private:
  const Core& c_;
};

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
    node_ptr actual_context = context;
    node_ptr actual = ResolveSymbol_follow_parameter(c.st, name, actual_context);
    return type_checker_check_expression(c.tc, actual, actual_context);
  }
  if (ResolveSymbol_is_define(rs)) {
    node_ptr body = SymbTable_get_define_body(c.st, name);
    node_ptr body_context = SymbTable_get_define_context(c.st, name);
    if (type_checker_is_memoizing_enabled(c.tc) &&
        !TypeChecker_is_expression_type_checked(c.tc, body, body_context)) {
      TypedDefines defines(c);
      DefineOrder_run(defines, c.st, name);
    }
    return c.child(body, body_context);
  }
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
  auto* streams = TesselEnv_streams(c.env);
  StreamMgr_print_error(streams, "*** type_checker_check_expression:\n");
  StreamMgr_print_error(streams, "*** UNABLE TO HANDLE EXPRESSION: ");
  print_node(TesselEnv_wff_printer(c.env), StreamMgr_get_error_stream(streams), expr);
  StreamMgr_print_error(streams, "\n");
  error_unreachable_code();
}

// ---- One rule per operator family ------------------------------------------

// A subscript of an array value (a declared array names a symbol).
SymbType_ptr rule_array_subscript(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// Binary temporal operators over Booleans.
SymbType_ptr rule_binary_temporal(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  SymbType_ptr r = c.child(cdr(expr), ctx);
  if (is_err(l) || is_err(r)) return c.error;
  if (SymbType_is_boolean(l) && SymbType_is_boolean(r)) return c.boolean;
  return c.violation(code_of(l, r), key, c.boolean);
}

// Bounded until operators with an optional range.
SymbType_ptr rule_bounded_until(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  if (is_err(l)) return c.error;
  if (cdr(expr) != Nil && !Utils_check_subrange_not_negative(cdr(expr)))
    return c.violation(TC_VIOLATION_INVALID_RANGE, key, l);
  return l;
}

// A list of values: the common type of its elements.
SymbType_ptr rule_list(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  if (cdr(expr) == Nil) return l;
  SymbType_ptr r = c.child(cdr(expr), ctx);
  if (is_err(l) || is_err(r)) return c.error;
  SymbType_ptr m = SymbType_get_minimal_common(l, r);
  if (m != nullptr) return m;
  return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
}

// An assignment: the value must convert to the assigned type.
SymbType_ptr rule_assignment(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// Case and if-then-else: a Boolean condition and values of a common type.
SymbType_ptr rule_case(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// Binary Boolean (or bitwise word) operators.
SymbType_ptr rule_logical(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  SymbType_ptr r = c.child(cdr(expr), ctx);
  if (is_err(l) || is_err(r)) return c.error;
  if (SymbType_is_boolean(l) && SymbType_is_boolean(r)) return l;
  if (SymbType_is_word(l) && l == r) return l;
  return c.violation(code_of(l, r), key, l);
}

// Conjunction: of Booleans, of equal words or of statements.
SymbType_ptr rule_and(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// Negation of a Boolean or a word.
SymbType_ptr rule_not(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  if (is_err(l)) return c.error;
  if (SymbType_is_boolean(l) || SymbType_is_word(l)) return l;
  return c.violation(code_of(l), key, l);
}

// Unary temporal operators over Booleans, with an optional range.
SymbType_ptr rule_unary_temporal(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  if (is_err(l)) return c.error;
  if (!range_ok(cdr(expr))) return c.violation(TC_VIOLATION_INVALID_RANGE, key, c.error);
  if (SymbType_is_boolean(l)) return c.boolean;
  return c.violation(code_of(l), key, l);
}

// Equality and inequality.
SymbType_ptr rule_equality(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// Ordering comparisons of numbers and words.
SymbType_ptr rule_ordering(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  SymbType_ptr r = c.child(cdr(expr), ctx);
  if (is_err(l) || is_err(r)) return c.error;
  SymbType_ptr g = SymbType_get_greater(l, r);
  if (g != nullptr && (SymbType_is_infinite_precision(g) || SymbType_is_word(g))) return c.boolean;
  return c.violation(code_of(l, r), key, c.boolean);
}

// Set union and membership.
SymbType_ptr rule_set(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  const int type = node_get_type(expr);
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

// Modulo of equal integer or word types.
SymbType_ptr rule_mod(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  SymbType_ptr r = c.child(cdr(expr), ctx);
  if (is_err(l) || is_err(r)) return c.error;
  if (l == r && (SymbType_is_word(l) || SymbType_is_integer(l))) return l;
  return c.violation(code_of(l, r), key, l);
}

// Arithmetic of numbers and words.
SymbType_ptr rule_arithmetic(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  SymbType_ptr r = cdr(expr) == Nil ? l : c.child(cdr(expr), ctx);
  if (is_err(l) || is_err(r)) return c.error;
  SymbType_ptr g = SymbType_get_greater(l, r);
  if (g != nullptr && (SymbType_is_infinite_precision(g) || SymbType_is_word(g))) return g;
  return c.violation(code_of(l, r), key, l);
}

// Unary minus of a number or a word.
SymbType_ptr rule_unary_minus(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  if (is_err(l)) return c.error;
  if (SymbType_is_infinite_precision(l) || SymbType_is_word(l)) return l;
  return c.violation(code_of(l), key, l);
}

// next and init: the type of the operand, memoised under the copy too.
SymbType_ptr rule_next(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  node_ptr copy_key = c.key(NodeMgr_find_atom(c.nodes, expr), ctx);
  SymbType_ptr known = tc_lookup_expr_type(c.tc, copy_key);
  if (known != nullptr) return known;
  SymbType_ptr t = c.child(car(expr), ctx);
  if (copy_key != key) tc_set_expression_type(c.tc, copy_key, t);
  return t;
}

// Shifts and rotations of a word by an integer or unsigned word amount.
SymbType_ptr rule_shift(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// Bit selection of a word with constant bounds.
SymbType_ptr rule_bit_selection(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// Concatenation of two words.
SymbType_ptr rule_concatenation(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// Casts between Booleans, words and integers, and the size of a word.
SymbType_ptr rule_cast(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  const int type = node_get_type(expr);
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

// Extension of a word by a constant amount.
SymbType_ptr rule_extend(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// A read of a word array, an integer array or an array.
SymbType_ptr rule_wordarray_read(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// A write to a word array, an integer array or an array.
SymbType_ptr rule_wordarray_write(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// Word constants built from a value and a width: typed flattened, not
// memoised under the key.
SymbType_ptr rule_word_constant(const Core& c, node_ptr expr, node_ptr ctx, bool* memoise) {
  *memoise = false;
  node_ptr flat = Compile_FlattenSexp(c.st, expr, ctx);
  return type_checker_check_expression(c.tc, flat, Nil);
}

// Resizing of a word to a constant width.
SymbType_ptr rule_resize(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// An array literal: the common type of its elements.
SymbType_ptr rule_array_def(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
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

// count of Boolean expressions.
SymbType_ptr rule_count(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  for (node_ptr l = car(expr); l != Nil; l = cdr(l)) {
    SymbType_ptr t = c.child(car(l), ctx);
    if (is_err(t) || !SymbType_is_boolean(t))
      return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
  }
  return c.integer;
}

// A word array type expression.
SymbType_ptr rule_wordarray_type(const Core& c, node_ptr expr, node_ptr ctx) {
  SymbType_ptr r = c.child(cdr(expr), ctx);
  if (is_err(r)) return c.error;
  return SymbTablePkg_wordarray_type(c.env, node_get_int(car(expr)), r);
}

// A constant array.
SymbType_ptr rule_const_array(const Core& c, node_ptr expr, node_ptr ctx) {
  SymbType_ptr l = c.child(car(expr), ctx);
  SymbType_ptr r = c.child(cdr(expr), ctx);
  if (is_err(l) || is_err(r)) return c.error;
  if (SymbType_is_intarray(l) || SymbType_is_wordarray(l) || SymbType_is_array(l)) return l;
  return c.error;
}

// An integer array type expression.
SymbType_ptr rule_intarray_type(const Core& c, node_ptr expr, node_ptr ctx) {
  SymbType_ptr l = c.child(car(expr), ctx);
  if (is_err(l) || SymbType_is_enum(l)) return c.error;
  return SymbTablePkg_intarray_type(c.env, l);
}

// Conversion of an integer to an unsigned word of constant width.
SymbType_ptr rule_cast_to_unsigned_word(const Core& c, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr l = c.child(car(expr), ctx);
  if (is_err(l)) return c.error;
  node_ptr n = CompileFlatten_resolve_number(c.st, cdr(expr), ctx);
  if (n == Nil || node_get_type(n) != NUMBER)
    return c.violation(TC_VIOLATION_UNCONSTANT_EXPRESSION, key, c.error);
  if (!SymbType_is_integer(l)) return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);
  return SymbTablePkg_unsigned_word_type(c.env, node_get_int(n));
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
  case NUMBER_BIG:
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

  case ARRAY:
    return rule_array_subscript(c, expr, ctx, key);

  case EBU:
  case ABU:
    return rule_bounded_until(c, expr, ctx, key);

  case CONS:
    return rule_list(c, expr, ctx, key);

  case EQDEF:
    return rule_assignment(c, expr, ctx, key);

  case CASE:
  case IFTHENELSE:
    return rule_case(c, expr, ctx, key);

  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
    return rule_logical(c, expr, ctx, key);

  case AND:
    return rule_and(c, expr, ctx, key);

  case NOT:
    return rule_not(c, expr, ctx, key);

  case EQUAL:
  case NOTEQUAL:
    return rule_equality(c, expr, ctx, key);

  case LT:
  case GT:
  case LE:
  case GE:
    return rule_ordering(c, expr, ctx, key);

  case UNION:
  case SETIN:
    return rule_set(c, expr, ctx, key);

  case MOD:
    return rule_mod(c, expr, ctx, key);

  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
    return rule_arithmetic(c, expr, ctx, key);

  case UMINUS:
    return rule_unary_minus(c, expr, ctx, key);

  case NEXT:
  case SMALLINIT:
    return rule_next(c, expr, ctx, key);

  case LSHIFT:
  case RSHIFT:
  case LROTATE:
  case RROTATE:
    return rule_shift(c, expr, ctx, key);

  case BIT_SELECTION:
    return rule_bit_selection(c, expr, ctx, key);

  case CONCATENATION:
    return rule_concatenation(c, expr, ctx, key);

  case CAST_BOOL:
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case WSIZEOF:
  case CAST_TOINT:
    return rule_cast(c, expr, ctx, key);

  case EXTEND:
    return rule_extend(c, expr, ctx, key);

  case WAREAD:
    return rule_wordarray_read(c, expr, ctx, key);

  case WAWRITE:
    return rule_wordarray_write(c, expr, ctx, key);

  case UWCONST:
  case SWCONST:
    return rule_word_constant(c, expr, ctx, memoise);

  case WRESIZE:
    return rule_resize(c, expr, ctx, key);

  case ARRAY_DEF:
    return rule_array_def(c, expr, ctx, key);

  case COUNT:
    return rule_count(c, expr, ctx, key);

  case ITYPE:
    return SymbType_from_node(c.env, car(expr));

  case WORDARRAY_TYPE:
    return rule_wordarray_type(c, expr, ctx);

  case CONST_ARRAY:
    return rule_const_array(c, expr, ctx);

  case INTARRAY_TYPE:
    return rule_intarray_type(c, expr, ctx);

  case TYPEOF:
    return c.child(car(expr), ctx);

  // An array the flattener expanded into its elements carries its type;
  // the right child is the block of elements, not a node.
  case INTERNAL_ARRAY_STRUCT:
    return reinterpret_cast<SymbType_ptr>(car(car(expr)));

  case CAST_TO_UNSIGNED_WORD:
    return rule_cast_to_unsigned_word(c, expr, ctx, key);

  case FLOOR: {
    SymbType_ptr t = c.child(car(expr), ctx);
    if (is_err(t)) return c.error;
    // The floor of an integer is the integer itself.
    if (SymbType_is_integer(t) || SymbType_is_pure_int_enum(t)) return t;
    if (SymbType_is_infinite_precision(t)) return c.integer;
    return c.violation(code_of(t), key, c.error);
  }

  // What the reader accepts but no later stage can handle (function
  // applications, the operators of timed models) is a type error for the
  // user, not a stop.
  case NFUNCTION:
  case OP_TIMED_NEXT:
  case OP_TIMED_PREC:
  case TIME:
  case TIME_UNTIL:
  case TIME_SINCE:
    return c.violation(TC_VIOLATION_TYPE_MANDATORY, key, c.error);

  case COLON:
    error_unreachable_code();

  default:
    // The other temporal operators, over Booleans; one over a single
    // operand may carry a range.
    if (NodeType_is_temporal(type)) {
      if (NodeType_operand_shape(type) == NodeShape::Binary)
        return rule_binary_temporal(c, expr, ctx, key);
      return rule_unary_temporal(c, expr, ctx, key);
    }
    unable_to_handle(c, expr);
  }
}

} // namespace

CheckerCore::CheckerCore(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : CheckerBase(env, name, low, num) {}

Object_ptr CheckerCore::copy() const {
  return checker_copy(this, new CheckerCore(this));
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
  node_ptr key = checker_base_memo_key(self, expr, context);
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
