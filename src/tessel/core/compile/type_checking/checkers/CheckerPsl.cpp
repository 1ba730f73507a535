// Typing of PSL expressions: one rule per PSL node type (SEREs and their
// repetitions, braced lists, suffix implications, temporal operators, the
// extended next operators with their bounds, replicated properties,
// if-then-else, bit selection), the violation handler with the messages of
// PSL type errors, and the PSL operator texts those messages use. Plain
// sub-expressions go back to the master and are typed by the core rules. A
// replicated property is typed once per value of its replicator, the
// replicator's identifier being a define of that value in a temporary layer.
#include "tessel/core/compile/type_checking/checkers/CheckerPsl.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <utility>
#include <vector>

namespace {

// The base constructor takes a first node type and a count, so the range is passed on as a start
// and a difference. checker_psl_check_expr then applies a narrower bound of its own, PSL_SERE to
// PSL_SELECT, before it looks at a node.
constexpr int kPslFirst = TESSEL_PSL_SYMBOL_FIRST;
constexpr int kPslCount = TESSEL_PSL_SYMBOL_LAST - TESSEL_PSL_SYMBOL_FIRST;

// A null type counts as an error, so a rule that has passed this test may query the type without
// another null check.
bool is_err(SymbType_ptr t) {
  return t == nullptr || SymbType_is_error(t);
}
bool is_bool(SymbType_ptr t) {
  return t != nullptr && SymbType_is_boolean(t);
}
// Null answers false here as well, which makes code_of pick the mandatory code for it.
bool back_comp(SymbType_ptr t) {
  return t != nullptr && SymbType_is_back_comp(t);
}

// Code 3/4 of a rule over one or two operand types.
TypeSystemViolation code_of(SymbType_ptr a) {
  return back_comp(a) ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
}
// One operand outside the back-comp types is enough for the mandatory code. With a back-comp left
// operand and a non-back-comp right one the result is TC_VIOLATION_TYPE_MANDATORY; the milder code
// needs both.
TypeSystemViolation code_of(SymbType_ptr a, SymbType_ptr b) {
  return back_comp(a) && back_comp(b) ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
}
TypeSystemViolation code_plus(bool is_back_comp) {
  return is_back_comp ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
}

// The noreturn mark lets the default branch of psl_rule end in this call without returning a type.
[[noreturn]] void not_supported(CheckerBase_ptr self) {
  ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                          "checker_psl_check_expr: not supported type");
}

// The operator texts of the messages; an unknown node type writes its
// number and stops.
void psl_print_operator(FILE* file, node_ptr expr) {
  const int type = node_get_type(expr);
  const char* text = nullptr;
  switch (type) {
  case OR:
    text = "|";
    break;
  case AND:
    text = "&";
    break;
  case PSL_SERE_CONCAT:
    text = ";";
    break;
  case PSL_SERE_FUSION:
    text = ":";
    break;
  case PSL_REPL_PROP:
    text = "forall";
    break;
  case PSL_INF:
    text = "inf";
    break;
  case PSL_SUFFIX_IMPL_OVERLAP:
    text = "|->";
    break;
  case PSL_SUFFIX_IMPL_NEXT:
    text = "|=>";
    break;
  case PSL_ALWAYS:
    text = "always";
    break;
  case PSL_NEVER:
    text = "never";
    break;
  case PSL_EVENTUALLY_STRONG:
    text = "eventually!";
    break;
  case PSL_WITHIN_STRONG:
    text = "within!";
    break;
  case PSL_WITHIN:
    text = "within";
    break;
  case PSL_WITHIN_STRONG_INCL:
    text = "within!_";
    break;
  case PSL_WITHIN_INCL:
    text = "within_";
    break;
  case PSL_WHILENOT_STRONG:
    text = "whilenot!";
    break;
  case PSL_WHILENOT:
    text = "whilenot";
    break;
  case PSL_WHILENOT_STRONG_INCL:
    text = "whilenot!_";
    break;
  case PSL_WHILENOT_INCL:
    text = "whilenot_";
    break;
  case PSL_NEXT_EVENT_A_STRONG:
    text = "next_event_a!";
    break;
  case PSL_NEXT_EVENT_A:
    text = "next_event_a";
    break;
  case PSL_NEXT_EVENT_E_STRONG:
    text = "next_event_e!";
    break;
  case PSL_NEXT_EVENT_E:
    text = "next_event_e";
    break;
  case PSL_NEXT_EVENT_STRONG:
    text = "next_event!";
    break;
  case PSL_NEXT_EVENT:
    text = "next_event";
    break;
  case PSL_NEXT_A_STRONG:
    text = "next_a!";
    break;
  case PSL_NEXT_E_STRONG:
    text = "next_e!";
    break;
  case PSL_NEXT_A:
    text = "next_a";
    break;
  case PSL_NEXT_E:
    text = "next_e";
    break;
  case PSL_NEXT_STRONG:
    text = "next!";
    break;
  case PSL_NEXT:
    text = "next";
    break;
  case PSL_BEFORE_STRONG:
    text = "before!";
    break;
  case PSL_BEFORE:
    text = "before";
    break;
  case PSL_BEFORE_STRONG_INCL:
    text = "before!_";
    break;
  case PSL_BEFORE_INCL:
    text = "before_";
    break;
  case PSL_UNTIL_STRONG:
    text = "until!";
    break;
  case PSL_UNTIL:
    text = "until";
    break;
  case PSL_UNTIL_STRONG_INCL:
    text = "until!_";
    break;
  case PSL_UNTIL_INCL:
    text = "until_";
    break;
  case PSL_ABORT:
    text = "abort";
    break;
  case PSL_X_STRONG:
    text = "X!";
    break;
  case PSL_X:
    text = "X";
    break;
  case PSL_W:
    text = "W";
    break;
  case PSL_PIPE_PIPE:
    text = "||";
    break;
  case PSL_AMP_AMP:
    text = "&&";
    break;
  case PSL_OR:
    text = "or";
    break;
  case PSL_CARET:
    text = "^";
    break;
  case PSL_REPEAT_STAR:
    text = "[*";
    break;
  case PSL_REPEAT_EQ:
    text = "[=";
    break;
  case PSL_REPEAT_GOTO:
    text = "[->";
    break;
  case PSL_REPEAT_PLUS:
    text = "[+";
    break;
  case PSL_TILDE:
    text = "~";
    break;
  case PSL_EQ_EQ:
    text = "==";
    break;
  case PSL_ITE:
    text = "ITE";
    break;
  default:
    // text is still null on this path, so control must not go on to the fputs below. A node type
    // that can appear in a violation message therefore needs a case in this switch.
    std::fprintf(file, "\n%d\n", type);
    error_unreachable_code();
  }
  std::fputs(text, file);
}

bool is_binary_boolean(int type) {
  // psl_rule, typed_operands and the violation handler share this test. A change of an operator's
  // shape thus reaches its typing, its operand walk and its message together.
  return psl_node_operand_shape(type) == PslShape::Binary;
}

// The three operands of this shape sit in two cells: the first two are the car and cdr of
// car(expr), the third is cdr(expr).
bool is_within(int type) {
  return psl_node_operand_shape(type) == PslShape::Within;
}

// What one rule needs, gathered once per node.
struct Psl {
  // The constructor's initialisers run in the order of these declarations, and later ones read
  // earlier ones: st needs tc, while nodes, error and boolean need env. Moving a dependent field
  // above its source would read an uninitialised pointer.
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  TesselEnv_ptr env;
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  SymbType_ptr error;
  SymbType_ptr boolean;

  explicit Psl(CheckerBase_ptr checker)
      : self(checker), tc(checker_base_get_type_checker(checker)), env(checker->environment),
        st(TypeChecker_get_symb_table(tc)), nodes(TesselEnv_nodes(env)),
        error(SymbTablePkg_error_type(env)), boolean(SymbTablePkg_boolean_type(env)) {}

  // A child in the (unconverted) context: PSL nodes by this checker, the
  // others by the master.
  SymbType_ptr child(node_ptr n, node_ptr context) const {
    // The direct call comes back through checker_psl_check_expr, so a PSL child is looked up in
    // the memo before its rule runs. The context is passed on as received; memo_key converts it
    // for the lookup alone.
    if (NodeWalker_can_handle(self, n)) return self->check_expression(n, context);
    return type_checker_check_expression(tc, n, context);
  }
  // Raises the violation on the expression in its context (the context the
  // operands were typed in, so that the message prints the same types):
  // the error type when it is an error, else the fallback.
  SymbType_ptr violation(TypeSystemViolation v, node_ptr expr, node_ptr context,
                         SymbType_ptr fallback) const {
    node_ptr at = context == Nil ? expr : NodeMgr_find_node(nodes, CONTEXT, context, expr);
    // The handler's answer decides how typing goes on. When the violation is not an error, the
    // rule continues with the fallback as if the operand had been acceptable.
    return checker_base_manage_violation(self, v, at) ? error : fallback;
  }
};

// The bound of an extended next operator satisfies the operator's rule.
bool next_bound_ok(const Psl& c, int op, node_ptr w, SymbType_ptr tw, node_ptr ctx) {
  switch (op) {
  case PSL_NEXT_EVENT_A_STRONG:
  case PSL_NEXT_EVENT_A:
  case PSL_NEXT_EVENT_E_STRONG:
  case PSL_NEXT_EVENT_E:
  case PSL_NEXT_A_STRONG:
  case PSL_NEXT_E_STRONG:
  case PSL_NEXT_A:
  case PSL_NEXT_E: {
    // This test relies on the numeric order of the node types: among the cases above, the next_a
    // and next_e forms must be numbered from PSL_NEXT_A_STRONG up and the next_event forms below
    // it. So next_a[0:3] is accepted, next_event_a[0:3] is refused because 0 is below 1, and
    // next_a[3:2] is refused because the high end is below the low one.
    const int min_low = (op >= PSL_NEXT_A_STRONG) ? 0 : 1;
    // Types are compared by pointer. This works because psl_rule types a range with the same
    // SymbTablePkg_integer_set_type call on the same environment.
    if (!psl_node_is_range(w) || tw != SymbTablePkg_integer_set_type(c.env)) return false;
    node_ptr low = psl_node_range_get_low(w);
    node_ptr high = psl_node_range_get_high(w);
    // Both ends must be literal number nodes, since psl_node_number_get_value is applied to them
    // next. An open range is refused here even though a repetition count may have one.
    if (psl_node_is_infinite(high) || !psl_node_is_number(low) || !psl_node_is_number(high))
      return false;
    const int l = psl_node_number_get_value(low);
    const int h = psl_node_number_get_value(high);
    return l >= min_low && h >= l;
  }
  default: {
    // next_event!, next_event: a number above 0; next!, next, X!, X: at
    // least 0. The number is the bound's constant value.
    const int min_value = (op == PSL_NEXT_EVENT_STRONG || op == PSL_NEXT_EVENT) ? 1 : 0;
    // The type is a first filter and the value decides. A bound of an accepted type still fails if
    // it does not resolve to a number or if its number is too small.
    if (!(SymbType_is_integer(tw) || SymbType_is_pure_int_enum(tw) || SymbType_is_boolean(tw)))
      return false;
    // Resolving in ctx lets a bound be a name that stands for a constant. Such a name can be a
    // replicator identifier, which rule_repl_prop declares as a define of the current value. The
    // node type is tested before node_get_int because other node kinds hold no integer there.
    node_ptr n = CompileFlatten_resolve_number(c.st, w, ctx);
    if (n == Nil || node_get_type(n) != NUMBER) return false;
    return node_get_int(n) >= min_value;
  }
  }
}

SymbType_ptr rule_extended_next(const Psl& c, node_ptr expr, node_ptr ctx) {
  node_ptr e = psl_node_extended_next_get_expr(expr);
  node_ptr w = psl_node_extended_next_get_when(expr);
  node_ptr k = psl_node_extended_next_get_condition(expr);
  // Operand, bound and condition are typed in the order in which typed_operands lists them. The
  // two orders must stay equal, because the bottom-up walk stops at the first error and leaves the
  // remaining decisions to this rule.
  SymbType_ptr te = c.child(e, ctx);
  if (is_err(te)) return c.error;
  SymbType_ptr tw = nullptr;
  if (w != Nil) {
    tw = c.child(w, ctx);
    if (is_err(tw)) return c.error;
  }
  SymbType_ptr tk = nullptr;
  if (k != Nil) {
    tk = c.child(k, ctx);
    if (is_err(tk)) return c.error;
  }
  // The bound is examined last, when the operand and condition are known to be boolean. tw is
  // non-null by then, as an error in it has already returned.
  const bool ok = is_bool(te) && (k == Nil || is_bool(tk)) &&
                  (w == Nil || next_bound_ok(c, node_get_type(expr), w, tw, ctx));
  if (ok) return c.boolean;

  TypeSystemViolation code;
  // The milder code is chosen when each operand present is back-comp; one that is not makes it
  // mandatory. The choice looks at types alone, so a bound refused for its value, such as -1 after
  // next!, gets its code from the types of the operand, the bound and the condition.
  if (!back_comp(te)) {
    code = TC_VIOLATION_TYPE_MANDATORY;
  } else if (w != Nil) {
    code = code_plus(back_comp(tw));
    if (k != Nil && back_comp(tw)) code = code_plus(back_comp(tk));
  } else {
    code = k != Nil ? code_plus(back_comp(tk)) : TC_VIOLATION_TYPE_BACK_COMP;
  }
  return c.violation(code, expr, ctx, c.boolean);
}

SymbType_ptr rule_sere_repeated(const Psl& c, node_ptr expr, node_ptr ctx) {
  // The count is typed and judged before the repeated part. If it is refused, the rule returns at
  // once and the repeated part stays untyped, which is why typed_operands leaves out nodes with a
  // count.
  node_ptr count = psl_node_sere_repeated_get_count(expr);
  if (count != Nil) {
    SymbType_ptr t = c.child(count, ctx);
    if (is_err(t)) return c.error;
    // A range of counts (lo:hi, lo..) is an integer set.
    if (!SymbType_is_integer(t) && !SymbType_is_boolean(t) && !psl_node_is_range(count))
      return c.violation(TC_VIOLATION_TYPE_MANDATORY, expr, ctx, c.boolean);
  }
  node_ptr repeated = psl_node_sere_repeated_get_expr(expr);
  if (repeated != Nil && is_err(c.child(repeated, ctx))) return c.error;
  return c.boolean;
}

SymbType_ptr rule_braced(const Psl& c, node_ptr expr, node_ptr ctx) {
  // The cdr is a single operand beside the list held in the car. It is checked first, and
  // braced_offender repeats that order so that the message names the operand that raised the
  // violation.
  node_ptr r = cdr(expr);
  if (r != Nil) {
    SymbType_ptr t = c.child(r, ctx);
    if (is_err(t)) return c.error;
    // A violation that is not an error does not end the rule here; the list elements are still
    // typed.
    if (!is_bool(t) && is_err(c.violation(code_of(t), expr, ctx, c.boolean))) return c.error;
  }
  for (node_ptr l = car(expr); l != Nil; l = cdr(l)) {
    SymbType_ptr t = c.child(car(l), ctx);
    if (is_err(t)) return c.error;
    if (!is_bool(t)) return c.violation(code_of(t), expr, ctx, c.boolean);
  }
  return c.boolean;
}

// forall i in S : P, typed once per value of S with i a define of the value
// in a temporary layer.
SymbType_ptr rule_repl_prop(const Psl& c, node_ptr expr, node_ptr ctx) {
  node_ptr replicator = psl_node_repl_prop_get_replicator(expr);
  node_ptr property = psl_node_repl_prop_get_property(expr);
  node_ptr id = psl_node_get_replicator_id(replicator);

  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, id, ctx);
  // The define is declared under this resolved name, not under the raw identifier, so that lookups
  // of the identifier in ctx find it.
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  node_ptr values = psl_node_get_replicator_normalized_value_set(c.env, replicator);
  // The list cells are this rule's own; the values are shared nodes.
  struct ListGuard {
    // The destructor frees the list on each way out, including the early returns for an ill-formed
    // or empty set. The list has to outlive the loop and the temporary enum type built from it.
    NodeMgr_ptr nodes;
    node_ptr list;
    ~ListGuard() { free_list(nodes, list); }
  } guard{c.nodes, values};

  if (!psl_node_is_boolean_type(psl_node_get_replicator_value_set(replicator))) {
    // The enum type exists just to run the well-formedness check on the set of values, with the
    // identifier as its name. It is destroyed before the result is tested, so neither outcome
    // leaks it. A boolean value set skips the check.
    SymbType_ptr enum_type = SymbType_create(c.env, SYMB_TYPE_ENUM, values);
    const bool wellformed = TypeChecker_is_type_wellformed(c.tc, enum_type, name);
    SymbType_destroy(enum_type);
    if (!wellformed) return c.error;
  }
  // With no values there is no instance to type: the property is left untyped and the whole
  // expression is boolean.
  if (values == Nil) return c.boolean;

  // The property's types depend on the value, so it is typed with memoizing
  // off: nothing typed under one value may answer for another value, or for
  // the identifier once its define is gone. Declaring the identifier again
  // empties the memo and switches memoizing back on (the table's redeclare
  // trigger); the counter is put back to what it was before the rule, so an
  // enclosing replicated property keeps memoizing off too.
  const int saved_counter = c.tc->memoizing_counter;
  SymbType_ptr result = c.boolean;
  for (node_ptr l = values; l != Nil; l = cdr(l)) {
    // Each value gets its own layer, because the define of the previous value disappears with the
    // layer that held it. Over {1, 2} the property is typed once with the identifier as 1, then,
    // after that layer is removed, once as 2.
    SymbLayer_ptr layer = SymbTable_create_layer(c.st, nullptr, SYMB_LAYER_POS_UNSET);
    if (!SymbLayer_can_declare_define(layer, name)) {
      checker_base_manage_violation(c.self, TC_VIOLATION_AMBIGUOUS_IDENTIFIER, id);
      // This way out leaves the loop before the end of the body, so it has to remove the layer
      // itself. The memoizing counter needs no repair, since this iteration has not yet changed
      // it.
      SymbTable_remove_layer(c.st, layer);
      result = c.error;
      break;
    }
    SymbLayer_declare_define(layer, name, ctx, car(l));
    // This must follow the declaration, which can switch memoizing back on. Starting again from
    // the saved counter also keeps the disabling from piling up over the values.
    c.tc->memoizing_counter = saved_counter;
    type_checker_enable_memoizing(c.tc, false);
    SymbType_ptr t = c.child(property, ctx);
    if (is_err(t)) {
      result = c.error;
    } else if (!is_bool(t) && is_err(c.violation(code_of(t), expr, ctx, c.boolean))) {
      result = c.error;
    }
    SymbTable_remove_layer(c.st, layer);
    // Restoring the counter after the layer is removed overwrites whatever the removal may have
    // done to it.
    c.tc->memoizing_counter = saved_counter;
    // The first value that gives an error ends the loop. If the property fails for the second of
    // three values, the third is not tried and the same mistake is not reported again.
    if (is_err(result)) break;
  }
  return result;
}

SymbType_ptr rule_ite(const Psl& c, node_ptr expr, node_ptr ctx) {
  // The three parts are typed before the first test, so an error in the condition does not keep
  // errors in the branches from being reported.
  SymbType_ptr cond = c.child(psl_node_get_ite_cond(expr), ctx);
  SymbType_ptr then_type = c.child(psl_node_get_ite_then(expr), ctx);
  SymbType_ptr else_type = c.child(psl_node_get_ite_else(expr), ctx);
  if (is_err(cond) || is_err(then_type) || is_err(else_type)) return c.error;
  if (!is_bool(cond) && is_err(c.violation(code_of(cond), expr, ctx, c.boolean))) return c.error;
  SymbType_ptr v = then_type;
  SymbType_ptr w = else_type;
  // If one branch is a set, the other is lifted to a set before the common type is sought. For an
  // integer then-branch and an integer-set else-branch, v becomes the set type and both sides can
  // be compared. A null from either lift means there is no common type.
  if (SymbType_is_set(w)) v = SymbType_make_set_type(v);
  if (v != nullptr && SymbType_is_set(v)) w = SymbType_make_set_type(w);
  SymbType_ptr m = (v != nullptr && w != nullptr) ? SymbType_get_minimal_common(v, w) : nullptr;
  if (m != nullptr) return m;
  // The code is taken from the branch types as written, not from the lifted ones. With no common
  // type to offer, the then-branch's type serves as the fallback.
  return c.violation(code_of(then_type, else_type), expr, ctx, then_type);
}

SymbType_ptr rule_select(const Psl& c, node_ptr expr, node_ptr ctx) {
  node_ptr bounds = cdr(expr);
  // The bounds are resolved before the word is typed, so a selection without constant bounds
  // reports just that. Its fallback is the error type as well, because no result width can be
  // computed.
  node_ptr hi = bounds == Nil ? Nil : CompileFlatten_resolve_number(c.st, car(bounds), ctx);
  node_ptr lo = bounds == Nil ? Nil : CompileFlatten_resolve_number(c.st, cdr(bounds), ctx);
  if (hi == Nil || lo == Nil || node_get_type(hi) != NUMBER || node_get_type(lo) != NUMBER)
    return c.violation(TC_VIOLATION_UNCONSTANT_EXPRESSION, expr, ctx, c.error);
  SymbType_ptr word = c.child(car(expr), ctx);
  if (is_err(word)) return c.error;
  SymbType_ptr fallback = SymbTablePkg_unsigned_word_type(c.env, 1);
  if (!SymbType_is_word(word)) return c.violation(TC_VIOLATION_TYPE_MANDATORY, expr, ctx, fallback);
  const int h = node_get_int(hi);
  const int l = node_get_int(lo);
  // Valid bits run from 0 to width - 1. On an 8-bit word, [5:2] passes and gives 5 - 2 + 1 = 4
  // bits, [8:0] fails because 8 is not below the width, and [2:5] fails because the first index is
  // smaller than the second.
  if (h >= SymbType_get_word_width(word) || h < l || l < 0)
    return c.violation(TC_VIOLATION_OUT_OF_WORD_WIDTH, expr, ctx, fallback);
  return SymbTablePkg_unsigned_word_type(c.env, h - l + 1);
}

SymbType_ptr psl_rule(const Psl& c, node_ptr expr, node_ptr ctx) {
  const int type = node_get_type(expr);
  // Extended next operators are tested first, then the operand shapes, then single node types.
  // typed_operands and the handler test in the same sequence, so a node falls into the same group
  // in each of them.
  if (psl_node_is_extended_next(expr)) return rule_extended_next(c, expr, ctx);
  if (is_binary_boolean(type)) {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    // ~ has a single operand.
    if (cdr(expr) == Nil && type == PSL_TILDE)
      return is_bool(l) ? c.boolean : c.violation(code_of(l), expr, ctx, c.boolean);
    // The right operand is typed after the left one has passed the error test, so an error on the
    // left leaves the right untyped.
    SymbType_ptr r = c.child(cdr(expr), ctx);
    if (is_err(r)) return c.error;
    if (is_bool(l) && is_bool(r)) return c.boolean;
    return c.violation(code_of(l, r), expr, ctx, c.boolean);
  }
  if (is_within(type)) {
    SymbType_ptr a = c.child(car(car(expr)), ctx);
    SymbType_ptr b = c.child(cdr(car(expr)), ctx);
    SymbType_ptr d = c.child(cdr(expr), ctx);
    if (is_err(a) || is_err(b) || is_err(d)) return c.error;
    if (is_bool(a) && is_bool(b) && is_bool(d)) return c.boolean;
    const bool all_back = back_comp(a) && back_comp(b) && back_comp(d);
    return c.violation(code_plus(all_back), expr, ctx, c.boolean);
  }
  switch (type) {
  case PSL_SERE:
  case PSL_SERE_COMPOUND: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    if (is_bool(l)) return c.boolean;
    // The fallback is the operand's own type, not boolean, so a violation that is not an error
    // passes that type on to the enclosing expression.
    return c.violation(code_of(l), expr, ctx, l);
  }
  case PSL_SERE_REPEATED:
    return rule_sere_repeated(c, expr, ctx);
  case PSL_BRACED:
    return rule_braced(c, expr, ctx);
  case PSL_REPL_PROP:
    return rule_repl_prop(c, expr, ctx);
  case PSL_INF:
  case PSL_RANGE:
    // The ends of a range are not typed here. Operators that accept a range inspect its ends
    // themselves, as next_bound_ok does.
    return SymbTablePkg_integer_set_type(c.env);
  case PSL_SUFFIX_IMPL_OVERLAP:
  case PSL_SUFFIX_IMPL_NEXT: {
    node_ptr premise = psl_node_suffix_implication_get_premise(expr);
    node_ptr consequence = psl_node_suffix_implication_get_consequence(expr);
    SymbType_ptr p = c.child(premise, ctx);
    SymbType_ptr q = c.child(consequence, ctx);
    if (is_err(p) || is_err(q)) return c.error;
    if (is_bool(p) && is_bool(q)) return c.boolean;
    return c.violation(code_of(p, q), expr, ctx, c.boolean);
  }
  case PSL_ALWAYS:
  case PSL_NEVER:
  case PSL_EVENTUALLY_STRONG: {
    SymbType_ptr l = c.child(car(expr), ctx);
    if (is_err(l)) return c.error;
    if (is_bool(l)) return c.boolean;
    return c.violation(code_of(l), expr, ctx, c.boolean);
  }
  case PSL_ITE:
    return rule_ite(c, expr, ctx);
  case PSL_SELECT:
    return rule_select(c, expr, ctx);
  default: // replicators, <>->, repetition kinds on their own
    not_supported(c.self);
  }
}

// The first operand of a braced list that is not boolean: its right child,
// then the elements in order.
node_ptr braced_offender(CheckerBase_ptr self, node_ptr expr, node_ptr ctx) {
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  // Operand types are asked for again because the violation carries the whole braced node and not
  // the operand that failed. Nil comes back if each operand turns out boolean.
  if (cdr(expr) != Nil && !is_bool(TypeChecker_get_expression_type(tc, cdr(expr), ctx)))
    return cdr(expr);
  for (node_ptr l = car(expr); l != Nil; l = cdr(l)) {
    if (!is_bool(TypeChecker_get_expression_type(tc, car(l), ctx))) return car(l);
  }
  return Nil;
}

// The operands the rule of a PSL node types first, in the order it types
// them; none for the rules that type their operands under conditions of
// their own (selections, braced lists, replicated properties).
int typed_operands(node_ptr expr, node_ptr out[3]) {
  const int type = node_get_type(expr);
  int k = 0;
  auto add = [&](node_ptr n) {
    // Nil operands are skipped, so the count can be lower than the shape suggests, as for ~ or a
    // next without a bound. No branch adds more than three nodes, which is the size of the
    // caller's array.
    if (n != Nil) out[k++] = n;
  };
  if (psl_node_is_extended_next(expr)) {
    add(psl_node_extended_next_get_expr(expr));
    add(psl_node_extended_next_get_when(expr));
    add(psl_node_extended_next_get_condition(expr));
    return k;
  }
  if (is_binary_boolean(type)) {
    add(car(expr));
    add(cdr(expr));
    return k;
  }
  if (is_within(type)) {
    add(car(car(expr)));
    add(cdr(car(expr)));
    add(cdr(expr));
    return k;
  }
  switch (type) {
  case PSL_SERE:
  case PSL_SERE_COMPOUND:
  case PSL_ALWAYS:
  case PSL_NEVER:
  case PSL_EVENTUALLY_STRONG:
    add(car(expr));
    break;
  case PSL_SERE_REPEATED: // a count is checked before the repeated SERE is typed
    if (psl_node_sere_repeated_get_count(expr) == Nil) add(psl_node_sere_repeated_get_expr(expr));
    break;
  case PSL_SUFFIX_IMPL_OVERLAP:
  case PSL_SUFFIX_IMPL_NEXT:
    add(psl_node_suffix_implication_get_premise(expr));
    add(psl_node_suffix_implication_get_consequence(expr));
    break;
  case PSL_ITE:
    add(psl_node_get_ite_cond(expr));
    add(psl_node_get_ite_then(expr));
    add(psl_node_get_ite_else(expr));
    break;
  default:
    // With zero operands the walk treats such a node as a leaf and lets its own rule type whatever
    // lies below it.
    break;
  }
  return k;
}

// The memo key of a PSL node in a context.
node_ptr memo_key(const Psl& c, node_ptr expr, node_ptr context) {
  // Every lookup and store in this checker builds its key here. A key built from the unconverted
  // context could miss an entry that is already present.
  if (context == Nil) return expr;
  return NodeMgr_find_node(c.nodes, CONTEXT, psl_node_context_to_main_context(c.nodes, context),
                           expr);
}

// Types the PSL descendants of the expression that are not memoised yet in
// post-order (operands in the order the rules type them), so that each rule
// finds its operands in the memo and long chains (next! next! ..., a;a;...)
// do not deepen the stack. Operands of other kinds go to the master as the
// rules would hand them. The walk stops at the first operand typed as an
// error: the rules above it then decide, as they would have, which of its
// siblings still get typed.
void type_operands_bottom_up(const Psl& c, node_ptr expr, node_ptr context) {
  // The walk passes its results to the rules through the memo. With memoizing off, as inside a
  // replicated property, those results would be lost and the operands typed again, so the rules
  // recurse on their own.
  if (!type_checker_is_memoizing_enabled(c.tc)) return;
  node_ptr kids[3];
  const int count = typed_operands(expr, kids);
  bool deep = false;
  for (int i = 0; i < count && !deep; ++i) {
    node_ptr grand[3];
    // The walk is worth starting when an operand is itself a PSL node with operands and has no
    // type yet. For next! p with a plain p it is skipped; for next! next! p it runs. This also
    // bounds the nesting: once the walk has typed a node's operands, the call that types the node
    // finds nothing deep and goes straight to its rule.
    deep = NodeWalker_can_handle(c.self, kids[i]) && typed_operands(kids[i], grand) > 0 &&
           tc_lookup_expr_type(c.tc, memo_key(c, kids[i], context)) == nullptr;
  }
  if (!deep) return;
  std::vector<std::pair<node_ptr, bool>> stack; // (node, operands pushed)
  // Operands are pushed in reverse, so the first one is on top and is typed first, as in the
  // rules.
  for (int i = count - 1; i >= 0; --i)
    stack.emplace_back(kids[i], false);
  while (!stack.empty()) {
    auto& top = stack.back();
    node_ptr n = top.first;
    if (!NodeWalker_can_handle(c.self, n)) {
      stack.pop_back();
      if (is_err(c.child(n, context))) return;
      continue;
    }
    // A node shared by several parents, or typed earlier, is dropped without visiting its operands
    // again.
    if (tc_lookup_expr_type(c.tc, memo_key(c, n, context)) != nullptr) {
      stack.pop_back();
      continue;
    }
    node_ptr sub[3];
    const int k = typed_operands(n, sub);
    // A node is typed on its second visit, or at once if it lists no operands. For next! next! p
    // the inner next! is marked and p is pushed; p is typed by the master, then the inner next!
    // comes up again and finds p done. The outer one is left to the caller.
    if (top.second || k == 0) {
      stack.pop_back();
      if (is_err(c.self->check_expression(n, context))) return;
      continue;
    }
    // The mark is set before the pushes, because emplace_back may reallocate the vector and leave
    // the reference top dangling. For the same reason the node was copied into n.
    top.second = true;
    for (int i = k - 1; i >= 0; --i)
      stack.emplace_back(sub[i], false);
  }
}

} // namespace

CheckerPsl::CheckerPsl(TesselEnv_ptr env)
    : CheckerBase(env, "PSL Type Checker", kPslFirst, kPslCount) {}

Object_ptr CheckerPsl::copy() const {
  // The new object comes from the protected constructor that takes a source, and is then passed
  // with the source to checker_copy.
  return checker_copy(this, new CheckerPsl(this));
}

bool CheckerPsl::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  return checker_psl_viol_handler(this, violation, expr);
}

SymbType_ptr CheckerPsl::check_expression(node_ptr expr, node_ptr context) {
  return checker_psl_check_expr(this, expr, context);
}

CheckerPsl_ptr CheckerPsl_create(TesselEnv_ptr env) {
  // No reference is kept here, so the new checker belongs to the caller.
  return new CheckerPsl(env);
}

SymbType_ptr checker_psl_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context) {
  Psl c(self);
  const int type = node_get_type(expr);
  // The range is tested before the memo is consulted, so an unsupported node stops here whatever
  // the memo holds. Nodes inside the range that have no rule stop later, in the default branch of
  // psl_rule.
  if (type < PSL_SERE || type > PSL_SELECT) not_supported(self);
  node_ptr key = memo_key(c, expr, context);
  SymbType_ptr memo = tc_lookup_expr_type(c.tc, key);
  // A null lookup means not typed yet. A stored type is returned whatever it is, error type
  // included, so the violation behind it is not raised a second time.
  if (memo != nullptr) return memo;
  // This must run before the rule, which would otherwise recurse once per level of a long chain.
  type_operands_bottom_up(c, expr, context);
  SymbType_ptr result = psl_rule(c, expr, context);
  // The result is stored under the key used for the lookup above, error types included.
  return tc_set_expression_type(c.tc, key, result);
}

bool checker_psl_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation, node_ptr expr) {
  TesselEnv_ptr env = self->environment;
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);

  CheckerViolation v;
  // A false from the start call ends the handler with nothing printed, and the raising rule takes
  // its fallback. Otherwise v holds the expression, its context and the severity used below.
  if (!checker_base_violation_start(self, violation, expr, &v)) return false;
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  FILE* err = type_checker_message_file(tc);
  // The argument may be a CONTEXT node built by Psl::violation. From here on expr is the
  // expression itself, and its context is kept apart for printing the operand types.
  expr = v.expr;
  const node_ptr context = v.context;
  const bool is_error = v.is_error;

  auto text = [&](const char* s) { type_checker_message(tc, "%s", s); };
  auto node = [&](node_ptr n) { print_node(wff, err, n); };
  // Types are printed in the context the operands were typed in; another context could give the
  // same operand a different type.
  auto type_of = [&](node_ptr n) { checker_base_print_type(self, err, n, context); };
  auto quoted_op = [&]() {
    text("\"");
    psl_print_operator(err, expr);
    text("\"");
  };

  const int type = node_get_type(expr);
  switch (violation) {
  case TC_VIOLATION_UNCONSTANT_EXPRESSION:
    text("Expected constant expression in '");
    node(expr);
    text("'\n");
    return is_error;
  case TC_VIOLATION_AMBIGUOUS_IDENTIFIER:
    text("identifier '");
    node(expr);
    text("' is ambiguous\n");
    return is_error;
  case TC_VIOLATION_OUT_OF_WORD_WIDTH:
    // rule_select is the one rule here that raises this code, so another node type at this point
    // is an internal inconsistency.
    if (type != PSL_SELECT) error_unreachable_code();
    text("out of Word's width index or first index smaller than the second one ('select' "
         "operator)\n");
    return is_error;

  case TC_VIOLATION_TYPE_MANDATORY:
  case TC_VIOLATION_TYPE_BACK_COMP:
  case TC_VIOLATION_TYPE_WARNING:
    // The severity changes the wording but not the operand list that follows, so the branches
    // below serve errors and warnings alike.
    text(is_error ? "illegal " : "potentially incorrect ");
    if (psl_node_is_extended_next(expr)) {
      node_ptr k = psl_node_extended_next_get_condition(expr);
      node_ptr w = psl_node_extended_next_get_when(expr);
      text("operand types of ");
      quoted_op();
      text(" : ");
      // The parts appear as condition, bound, operand, which differs from the order they are typed
      // in. With all three present the line ends in (condition) [bound] (operand); an absent part
      // leaves out its brackets too.
      if (k != Nil) {
        text(" (");
        type_of(k);
        text(")");
      }
      if (w != Nil) {
        text(" [");
        type_of(w);
        text("]");
      }
      text(" (");
      type_of(psl_node_extended_next_get_expr(expr));
      text(")");
    } else if (is_within(type)) {
      text("operand types of ");
      quoted_op();
      text(" : (");
      type_of(car(car(expr)));
      text(", ");
      type_of(cdr(car(expr)));
      text(") ");
      type_of(cdr(expr));
    } else if (type == PSL_SERE_CONCAT || type == PSL_SERE_FUSION) {
      // Concatenation and fusion have wording of their own, so they are tested ahead of the
      // general binary branch that follows.
      text(type == PSL_SERE_CONCAT ? "operand types of sere concatenation: "
                                   : "operand types of sere fusion: ");
      type_of(car(expr));
      text(" ");
      psl_print_operator(err, expr);
      text(" ");
      type_of(cdr(expr));
    } else if (is_binary_boolean(type)) {
      text("operand types of ");
      quoted_op();
      text(" : ");
      type_of(car(expr));
      // A ~ with one operand has Nil here, and there is no second type to print.
      if (cdr(expr) != Nil) {
        text(" and ");
        type_of(cdr(expr));
      }
    } else {
      switch (type) {
      case PSL_SERE:
      case PSL_SERE_COMPOUND:
        text("sere type of {");
        node(car(expr));
        text("} : ");
        type_of(car(expr));
        break;
      case PSL_SERE_REPEATED: {
        node_ptr repeated = psl_node_sere_repeated_get_expr(expr);
        node_ptr count = psl_node_sere_repeated_get_count(expr);
        text("operand types of sere repeated: ");
        if (repeated != Nil) type_of(repeated);
        // The operator text comes from the repetition kind in car(expr), since the repeated node
        // itself has no entry in psl_print_operator. That text opens a bracket, such as [*, which
        // the closing text after the count completes.
        psl_print_operator(err, car(expr));
        text(" ");
        if (count != Nil) type_of(count);
        text(" ]");
        break;
      }
      case PSL_REPL_PROP:
        text("operand type of ");
        psl_print_operator(err, expr);
        text(" property: ");
        // This types the property again if it is not memoised, so it depends on the replicator's
        // define still being in place when the violation is raised.
        type_of(psl_node_repl_prop_get_property(expr));
        break;
      case PSL_SUFFIX_IMPL_OVERLAP:
      case PSL_SUFFIX_IMPL_NEXT:
        text("operand types of suffix implication: ");
        type_of(psl_node_suffix_implication_get_premise(expr));
        text(" ");
        psl_print_operator(err, expr);
        text(" ");
        type_of(psl_node_suffix_implication_get_consequence(expr));
        break;
      case PSL_ALWAYS:
      case PSL_NEVER:
      case PSL_EVENTUALLY_STRONG:
        text("operand types of ");
        quoted_op();
        text(" : ");
        type_of(car(expr));
        break;
      case PSL_ITE:
        text("operand types of ");
        quoted_op();
        text(" : ");
        type_of(psl_node_get_ite_cond(expr));
        text(" ? ");
        type_of(psl_node_get_ite_then(expr));
        text(" : ");
        type_of(psl_node_get_ite_else(expr));
        break;
      case PSL_BRACED: {
        node_ptr offender = braced_offender(self, expr, context);
        text("operand type of braced expression : ");
        if (offender != Nil) type_of(offender);
        break;
      }
      case PSL_SELECT:
        text("operand type of \"select\" : ");
        type_of(car(expr));
        break;
      default:
        error_unreachable_code();
      }
    }
    text("\n");
    // Psl::violation turns true into the error type and false into the rule's fallback, so this
    // value decides whether typing of the enclosing expression goes on.
    return is_error;

  default:
    error_unreachable_code();
  }
}
