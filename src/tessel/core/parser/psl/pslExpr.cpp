// Expression makers of the PSL parser: the class check that every semantic
// action applies to its operands, and one maker per kind of PSL expression.
// Each maker checks its operands left to right before it makes anything, so
// the first offending operand is the one reported; node types are always
// taken from the operator table (psl_conv_op) by operator code, and every
// node is a shared node of the node manager.
#include "tessel/core/parser/psl/pslExpr.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/parser/psl/psl_parser.h"
#include "tessel/core/parser/psl/psl_tokens.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"

namespace {

// The string pointer is only cast to fit a child slot. It is not a node, so code that walks the
// tree must not descend into it.
node_ptr intern(TesselEnv_ptr env, const char* text) {
  auto* strings = TesselEnv_strings(env);
  return NODE_PTR(UStringMgr_find_string(strings, text));
}

// The shared node T(op)(left, right), T being the PSL node type of the code.
PslNode_ptr make(TesselEnv_ptr env, int op, PslNode_ptr left, PslNode_ptr right) {
  // `op` is a token code (TK...), not a node type; passing a PSL_ constant here would convert it a
  // second time.
  return psl_new_node(TesselEnv_nodes(env), psl_conv_op(env, TOK2PSL, op), left, right);
}

// Pairs a class with a node without comparing them, so a maker has to run its checks before
// calling this.
PslExpr value(int cl, PslNode_ptr node) {
  PslExpr e;
  e.expr_class = cl;
  e.node = node;
  return e;
}

// Looks at the node, not the class. A null node is no number and gives false, so an empty
// expression cannot pass as a literal.
bool is_literal_zero_or_one(PslNode_ptr node) {
  if (!psl_node_is_number(node)) return false;
  const int v = psl_node_number_get_value(node);
  return v == 0 || v == 1;
}

// Classes accepted, besides the required one itself, for each required
// class (bit i set: class i accepted), and whether a literal 0 or 1 is.
struct Acceptance {
  // One bit per SC_ class code, tested with bit().
  unsigned classes;
  // Lets the numbers 0 and 1 stand for Boolean constants although their class is Numeric.
  bool literal;
};

// Needs a code from 0 to 31. A negative shift count is undefined, which is why class_accepted
// tests the range of `actual` before calling this.
constexpr unsigned bit(int cl) {
  return 1u << cl;
}

// The three property classes, which rows taking Boolean operands accept as a group; it lets a
// formula already classed as a property be an operand of a Boolean connective.
constexpr unsigned kPropertyish = bit(SC_PROPERTY) | bit(SC_FL_PROPERTY) | bit(SC_OBE_PROPERTY);

// Indexed directly by the required class, so the rows must follow the numeric order of the SC_
// codes and a new class needs its row at the matching place. Acceptance is neither symmetric nor
// transitive: a Sequence is accepted as an FL Property and an FL Property as a Property, yet a
// Sequence is refused where a Property is required.
constexpr Acceptance kAcceptance[] = {
    /* SC_NUM_EXPR */ {bit(SC_IDENTIFIER), false},
    /* SC_BOOL_EXPR */
    {bit(SC_IDENTIFIER) | bit(SC_NUM_BOOL_WORD_EXPR) | bit(SC_NUM_BOOL_EXPR) |
         bit(SC_BOOL_WORD_EXPR) | kPropertyish,
     true},
    /* SC_WORD_EXPR */ {bit(SC_IDENTIFIER) | bit(SC_NUM_WORD_EXPR), false},
    /* SC_IDENTIFIER */ {0, false},
    /* SC_NUM_BOOL_WORD_EXPR: every class from 0 to 10 */ {(1u << 11) - 1, true},
    /* SC_NUM_BOOL_EXPR */
    {bit(SC_NUM_EXPR) | bit(SC_BOOL_EXPR) | bit(SC_IDENTIFIER) | bit(SC_NUM_BOOL_WORD_EXPR) |
         bit(SC_BOOL_WORD_EXPR) | kPropertyish,
     true},
    /* SC_BOOL_WORD_EXPR */
    {bit(SC_BOOL_EXPR) | bit(SC_WORD_EXPR) | bit(SC_IDENTIFIER) | bit(SC_NUM_BOOL_WORD_EXPR) |
         bit(SC_NUM_BOOL_EXPR) | bit(SC_NUM_WORD_EXPR) | kPropertyish,
     true},
    /* SC_NUM_WORD_EXPR */
    {bit(SC_NUM_EXPR) | bit(SC_WORD_EXPR) | bit(SC_IDENTIFIER) | bit(SC_BOOL_WORD_EXPR), false},
    /* SC_PROPERTY */
    {bit(SC_BOOL_EXPR) | bit(SC_IDENTIFIER) | bit(SC_BOOL_WORD_EXPR) | bit(SC_FL_PROPERTY) |
         bit(SC_OBE_PROPERTY),
     false},
    /* SC_FL_PROPERTY */
    {bit(SC_BOOL_EXPR) | bit(SC_IDENTIFIER) | bit(SC_BOOL_WORD_EXPR) | bit(SC_SEQUENCE), false},
    /* SC_OBE_PROPERTY */ {bit(SC_BOOL_EXPR) | bit(SC_IDENTIFIER) | bit(SC_BOOL_WORD_EXPR), false},
    /* SC_SEQUENCE: propositional operands of these classes */
    {bit(SC_BOOL_EXPR) | bit(SC_IDENTIFIER) | bit(SC_NUM_BOOL_WORD_EXPR) | bit(SC_NUM_BOOL_EXPR) |
         bit(SC_BOOL_WORD_EXPR) | kPropertyish,
     true},
    /* SC_REPLICATOR */ {0, false},
    /* SC_NONE */ {0, false},
    /* SC_RANGE */ {0, false},
    /* SC_LIST */ {0, false},
    /* SC_NUM_RANGE */ {bit(SC_NUM_EXPR) | bit(SC_IDENTIFIER) | bit(SC_RANGE), false},
};

// Decides by class first, then by the literal rule. With Boolean required, the number 1 has class
// Numeric, whose bit is absent from the row, but passes as a literal; the number 2 fails both
// tests. With Property required even 1 is refused, since that row has no literal rule.
bool class_accepted(int actual, PslNode_ptr node, int required) {
  // Keeps the table index below within bounds; an unknown required class accepts nothing.
  if (required < 0 || required > SC_NUM_RANGE) return false;
  // Must come before the equality test, which would otherwise let an empty expression satisfy
  // SC_NONE.
  if (required == SC_NONE) return false; // not even None
  // A real Sequence leaves here, so the propositional test at the end applies only to operands of
  // other classes.
  if (actual == required) return true;
  const Acceptance& a = kAcceptance[required];
  const bool by_class = actual >= 0 && actual <= SC_NUM_RANGE && (a.classes & bit(actual)) != 0;
  const bool ok = by_class || (a.literal && is_literal_zero_or_one(node));
  // The class alone is not enough for a Sequence: a property class may cover temporal operators,
  // so the node itself must be propositional to serve as a one-cycle element.
  if (required == SC_SEQUENCE) return ok && PslNode_is_propositional(node);
  return ok;
}

// Control comes back only when the operand is accepted, so the makers test no result and can build
// right after their checks.
void check(TesselEnv_ptr env, const PslExpr& e, int required) {
  psl_expr_require_class(env, e.expr_class, e.node, required);
}

// Tells an optional operand that was supplied from one made by psl_expr_make_empty. It looks at
// the class only, so the boolean type node, also of class SC_NONE, counts as not given.
bool given(const PslExpr& e) {
  return e.expr_class != SC_NONE;
}

// The operands are copies and `res` is written last, so `res` may point to the variable an operand
// was passed from.
void make_binary(TesselEnv_ptr env, PslExpr* res, PslExpr left, int op_id, PslExpr right,
                 int left_in_type, int right_in_type, int out_type) {
  check(env, left, left_in_type);
  check(env, right, right_in_type);
  // The class check lets an FL property through wherever Boolean operands are accepted, so the
  // equality operators need this separate refusal. It looks at the operands' own classes, not at
  // the classes required of them.
  if ((op_id == TKEQEQ || op_id == TKBANGEQ || op_id == TKEQ) &&
      (left.expr_class == SC_FL_PROPERTY || right.expr_class == SC_FL_PROPERTY)) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "\nType error: unexpected expression type '%s', "
                          "used with operator '=' or '!=' or '=='.",
                          psl_expr_print_class(SC_FL_PROPERTY));
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  *res = value(out_type, make(env, op_id, left.node, right.node));
}

} // namespace

// Names for the type error messages. The strings are literals that nobody frees, and a code
// outside the list still gives a printable text.
const char* psl_expr_print_class(int cl) {
  switch (cl) {
  case SC_NUM_EXPR:
    return "Numeric";
  case SC_BOOL_EXPR:
    return "Boolean";
  case SC_WORD_EXPR:
    return "Word";
  case SC_IDENTIFIER:
    return "Identifier";
  case SC_NUM_BOOL_WORD_EXPR:
    return "Numeric or Boolean or Word";
  case SC_NUM_BOOL_EXPR:
    return "Numeric or Boolean";
  case SC_BOOL_WORD_EXPR:
    return "Boolean or Word";
  case SC_NUM_WORD_EXPR:
    return "Numeric or Word";
  case SC_PROPERTY:
    return "Property";
  case SC_FL_PROPERTY:
    return "FL Property";
  case SC_OBE_PROPERTY:
    return "OBE Property";
  case SC_SEQUENCE:
    return "Sequence";
  case SC_REPLICATOR:
    return "Replicator";
  case SC_NONE:
    return "None";
  case SC_RANGE:
    return "Range";
  case SC_LIST:
    return "List";
  case SC_NUM_RANGE:
    return "Numeric or Range";
  default:
    return "Unknown";
  }
}

// Returns silently on acceptance. Otherwise it prints both class names, lets the parser add its
// own error message, and leaves through the error manager with status 1. The node matters only for
// the literal and propositional rules and is not printed.
void psl_expr_require_class(TesselEnv_ptr env, int actual, PslNode_ptr node, int required) {
  if (class_accepted(actual, node, required)) return;
  StreamMgr_print_error(TesselEnv_streams(env), "\nType error: expected '%s', got '%s' instead.\n",
                        psl_expr_print_class(required), psl_expr_print_class(actual));
  psl_yyerror("wrong type.");
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// The result gets `out_type` in both branches, so a unary plus can change the class of an
// expression while keeping its node.
void psl_expr_make_unary_op(TesselEnv_ptr env, PslExpr* res, PslExpr right, int op_id, int in_type,
                            int out_type) {
  check(env, right, in_type);
  if (op_id == TKPLUS) {
    *res = value(out_type, right.node); // a unary plus builds nothing
  } else {
    // The scanner's minus code also serves subtraction, so it is mapped to the unary code first:
    // -x becomes the TKUMINUS node over (x, nil), not a subtraction lacking an operand.
    const int op = op_id == TKMINUS ? TKUMINUS : op_id;
    *res = value(out_type, make(env, op, right.node, Nil));
  }
}

// Both operands must satisfy the same class; use the mixed form when the two sides differ.
void psl_expr_make_binary_op(TesselEnv_ptr env, PslExpr* res, PslExpr left, int op_id,
                             PslExpr right, int in_type, int out_type) {
  make_binary(env, res, left, op_id, right, in_type, in_type, out_type);
}

// Each side has its own required class, and the left one is still checked and reported first.
void psl_expr_make_binary_mixed_op(TesselEnv_ptr env, PslExpr* res, PslExpr left, int op_id,
                                   PslExpr right, int left_in_type, int right_in_type,
                                   int out_type) {
  make_binary(env, res, left, op_id, right, left_in_type, right_in_type, out_type);
}

// Only the condition is checked here; the property and the bound are taken as they come. The
// result keeps the class of the property operand.
void psl_expr_make_extended_next_op(TesselEnv_ptr env, int op_id, PslExpr fl_property, PslExpr when,
                                    PslExpr bool_expr, PslExpr* res) {
  // The condition is optional, and an empty expression would fail the class check, hence the
  // guard.
  if (given(bool_expr)) check(env, bool_expr, SC_BOOL_EXPR);
  *res = value(fl_property.expr_class,
               make(env, op_id, fl_property.node, make(env, TKCOLON, when.node, bool_expr.node)));
}

// Stands for an omitted operand. No row of the acceptance table admits SC_NONE, so handing this to
// a checked operand is a type error; makers with optional operands must ask given() first.
PslExpr psl_expr_make_empty() {
  return value(SC_NONE, Nil);
}

// Checks nothing itself. The range and the value set share one TKIN node, with nil on its left
// when the identifier has no range.
PslExpr psl_expr_make_replicator(TesselEnv_ptr env, int op_id, PslExpr id, PslExpr range,
                                 PslExpr value_set) {
  return value(SC_REPLICATOR,
               make(env, op_id, id.node, make(env, TKIN, range.node, value_set.node)));
}

// The result keeps the property's own class, so a replicated OBE property is still accepted by the
// OBE makers. A bare Sequence is refused, because the Property row does not list it.
PslExpr psl_expr_make_replicated_property(TesselEnv_ptr env, PslExpr replicator, PslExpr expr) {
  check(env, replicator, SC_REPLICATOR);
  check(env, expr, SC_PROPERTY);
  return value(expr.expr_class, make(env, TKREPLPROP, replicator.node, expr.node));
}

PslExpr psl_expr_make_atom(TesselEnv_ptr env, const char* str) {
  return value(SC_IDENTIFIER, make(env, TKATOM, intern(env, str), Nil));
}

PslExpr psl_expr_make_id(TesselEnv_ptr env, PslExpr left, PslExpr right) {
  return value(SC_IDENTIFIER, make(env, TKDOT, left.node, right.node));
}

// The index may be a number, a word or an identifier; a Boolean or a range is refused.
PslExpr psl_expr_make_id_array(TesselEnv_ptr env, PslExpr id, PslExpr index) {
  check(env, id, SC_IDENTIFIER);
  check(env, index, SC_NUM_WORD_EXPR);
  return value(SC_IDENTIFIER, make(env, TKARRAY, id.node, index.node));
}

// The context is first rewritten to hang from the main context, so a plain atom a becomes DOT(nil,
// a). `node` is not checked, and the result is classed as an Identifier whatever it holds.
PslExpr psl_expr_make_context(TesselEnv_ptr env, PslExpr ctx, PslExpr node) {
  check(env, ctx, SC_IDENTIFIER);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  return value(SC_IDENTIFIER,
               PslNode_new_context(nm, psl_node_context_to_main_context(nm, ctx.node), node.node));
}

PslExpr psl_expr_make_true(TesselEnv_ptr env) {
  return value(SC_BOOL_EXPR, make(env, TKTRUE, Nil, Nil));
}

PslExpr psl_expr_make_false(TesselEnv_ptr env) {
  return value(SC_BOOL_EXPR, make(env, TKFALSE, Nil, Nil));
}

// Every non-zero value gives TRUE, not just 1.
PslExpr psl_expr_make_boolean_value(TesselEnv_ptr env, int val) {
  return value(SC_BOOL_EXPR, make(env, val ? TKTRUE : TKFALSE, Nil, Nil));
}

// Classed as Numeric so that it passes the check on the bounds of psl_expr_make_range.
PslExpr psl_expr_make_inf(TesselEnv_ptr env) {
  return value(SC_NUM_EXPR, make(env, TKINF, Nil, Nil));
}

// Class SC_NONE makes every class check refuse the type as an operand. It can travel only through
// makers that do not check, such as the value set of a replicator.
PslExpr psl_expr_make_boolean_type(TesselEnv_ptr env) {
  return value(SC_NONE, make(env, TKBOOLEAN, Nil, Nil));
}

// Building the node reports nothing. The Boolean class lets it stand as an operand wherever a
// Boolean expression is accepted.
PslExpr psl_expr_make_failure(TesselEnv_ptr env, const char* msg, int kind) {
  return value(SC_BOOL_EXPR, psl_node_make_failure(TesselEnv_nodes(env), msg, kind));
}

PslExpr psl_expr_make_number(TesselEnv_ptr env, int val) {
  return value(SC_NUM_EXPR, psl_node_make_number(TesselEnv_nodes(env), val));
}

PslExpr psl_expr_make_real_number(TesselEnv_ptr env, const char* fval) {
  return value(SC_NUM_EXPR, make(env, TKREALNUMBER, intern(env, fval), Nil));
}

// Keeps the digits as text, so the size of an int sets no limit.
PslExpr psl_expr_make_big_number(TesselEnv_ptr env, const char* digits) {
  // Drops leading zeros so that equal values get equal texts: 0012 becomes 12. The test on the
  // next character keeps the last digit, so 000 becomes 0. Only the local pointer moves; the
  // caller's text is unchanged.
  while (digits[0] == '0' && digits[1] != '\0')
    ++digits;
  return value(
      SC_NUM_EXPR,
      make(env, TKBIGNUMBER, NODE_PTR(NodeMgr_numeral_text(TesselEnv_nodes(env), digits)), Nil));
}

// The left child of the node is the parsed word number cast to a node pointer, not a node to
// descend into.
PslExpr psl_expr_make_word_number(TesselEnv_ptr env, const char* wval) {
  auto* words = TesselEnv_words(env);
  const char* err = nullptr;
  WordNumber_ptr w = WordNumberMgr_parsed_string_to_word_number(words, wval, &err);
  // Reporting unwinds, so `w` is not null below. The message goes through "%s" so that a percent
  // sign in it is not read as a format, and the empty text replaces a null pointer, which "%s" may
  // not take.
  if (w == nullptr) ErrorMgr_rpterr(TesselEnv_errors(env), "%s", err != nullptr ? err : "");
  // The second character tells the signedness: a literal beginning 0s is signed, any other is
  // unsigned. Reading it is fine here because the text has already parsed as a word.
  const int op = wval[1] == 's' ? TKSIGNEDWORDNUMBER : TKUNSIGNEDWORDNUMBER;
  return value(SC_WORD_EXPR, make(env, op, NODE_PTR(w), Nil));
}

// Identifiers pass as bounds too. The result has its own class, which the Numeric or Range check
// on a repetition count accepts but plain numeric operands do not.
PslExpr psl_expr_make_range(TesselEnv_ptr env, PslExpr low, PslExpr high) {
  check(env, low, SC_NUM_EXPR);
  check(env, high, SC_NUM_EXPR);
  return value(SC_RANGE, make(env, TKRANGE, low.node, high.node));
}

// The class of the whole case is that of this branch; `_list`, the remaining branches, is neither
// checked nor consulted.
PslExpr psl_expr_make_case(TesselEnv_ptr env, PslExpr cond, PslExpr _then, PslExpr _list) {
  check(env, cond, SC_BOOL_EXPR);
  check(env, _then, SC_NUM_BOOL_WORD_EXPR);
  return value(_then.expr_class,
               psl_node_make_case(TesselEnv_nodes(env), cond.node, _then.node, _list.node));
}

// Each branch is checked against the widest expression class but not against the other branch; the
// result takes the class of the then branch.
PslExpr psl_expr_make_ite(TesselEnv_ptr env, PslExpr cond, PslExpr _then, PslExpr _else) {
  check(env, cond, SC_BOOL_EXPR);
  check(env, _then, SC_NUM_BOOL_WORD_EXPR);
  check(env, _else, SC_NUM_BOOL_WORD_EXPR);
  return value(_then.expr_class,
               make(env, TKITE, make(env, TKCOLON, cond.node, _then.node), _else.node));
}

// The premise may be a propositional Boolean, and the consequence may itself be a Sequence, since
// the FL Property row accepts one.
PslExpr psl_expr_make_suffix_implication_weak(TesselEnv_ptr env, PslExpr seq, int op,
                                              PslExpr expr) {
  check(env, seq, SC_SEQUENCE);
  check(env, expr, SC_FL_PROPERTY);
  return value(SC_FL_PROPERTY, make(env, op, make(env, TKCOLON, seq.node, expr.node), Nil));
}

// Uses the same operator code and left pair as the weak form, so only the right child tells the
// two apart; a rewrite that drops it turns strong into weak.
PslExpr psl_expr_make_suffix_implication_strong(TesselEnv_ptr env, PslExpr seq, int op,
                                                PslExpr expr) {
  check(env, seq, SC_SEQUENCE);
  check(env, expr, SC_FL_PROPERTY);
  // the bare NOT on the right marks the strong form
  return value(SC_FL_PROPERTY,
               make(env, op, make(env, TKCOLON, seq.node, expr.node), make(env, TKBANG, Nil, Nil)));
}

// The start and end are paired by a TKCOMMA node, not the TKCOLON used by the other paired
// operands, so code that matches on the pair's type must expect it.
PslExpr psl_expr_make_within(TesselEnv_ptr env, int op, PslExpr begin, PslExpr end, PslExpr seq) {
  check(env, begin, SC_SEQUENCE);
  check(env, end, SC_BOOL_EXPR);
  check(env, seq, SC_SEQUENCE);
  return value(SC_FL_PROPERTY, make(env, op, make(env, TKCOMMA, begin.node, end.node), seq.node));
}

PslExpr psl_expr_make_whilenot(TesselEnv_ptr env, int op, PslExpr expr, PslExpr seq) {
  check(env, expr, SC_BOOL_EXPR);
  check(env, seq, SC_SEQUENCE);
  return value(SC_FL_PROPERTY, make(env, op, expr.node, seq.node));
}

// The aborted property may also be a Boolean or a Sequence; the condition must be acceptable as a
// Boolean.
PslExpr psl_expr_make_abort(TesselEnv_ptr env, PslExpr fl_prop, PslExpr cond) {
  check(env, fl_prop, SC_FL_PROPERTY);
  check(env, cond, SC_BOOL_EXPR);
  return value(SC_FL_PROPERTY, make(env, TKABORT, fl_prop.node, cond.node));
}

// After bracing, the operand has class Sequence, so later Sequence checks pass on class equality
// without the propositional test.
PslExpr psl_expr_make_sere(TesselEnv_ptr env, PslExpr expr) {
  check(env, expr, SC_SEQUENCE);
  return value(SC_SEQUENCE, make(env, TKSERE, expr.node, Nil));
}

// Joins exactly two operands and does not flatten, so a longer chain nests in the order in which
// the parser reduces it.
PslExpr psl_expr_make_sere_concat(TesselEnv_ptr env, PslExpr seq1, PslExpr seq2) {
  check(env, seq1, SC_SEQUENCE);
  check(env, seq2, SC_SEQUENCE);
  return value(SC_SEQUENCE, make(env, TKSERECONCAT, seq1.node, seq2.node));
}

PslExpr psl_expr_make_sere_fusion(TesselEnv_ptr env, PslExpr seq1, PslExpr seq2) {
  check(env, seq1, SC_SEQUENCE);
  check(env, seq2, SC_SEQUENCE);
  return value(SC_SEQUENCE, make(env, TKSEREFUSION, seq1.node, seq2.node));
}

// The operator is converted here because the node constructor takes a node type, whereas make()
// would convert the token code itself.
PslExpr psl_expr_make_sere_compound_binary_op(TesselEnv_ptr env, PslExpr seq1, int op,
                                              PslExpr seq2) {
  check(env, seq1, SC_SEQUENCE);
  check(env, seq2, SC_SEQUENCE);
  return value(SC_SEQUENCE, psl_node_make_sere_compound(TesselEnv_nodes(env), seq1.node,
                                                        psl_conv_op(env, TOK2PSL, op), seq2.node));
}

// Both operands are optional. A repetition of a with count 3 gives (op(a, nil), 3); a standalone
// one without a count gives (op(nil, nil), nil). The count may be a number, an identifier or a
// range.
PslExpr psl_expr_make_repeated_sere(TesselEnv_ptr env, int op, PslExpr sere, PslExpr count) {
  if (given(sere)) check(env, sere, SC_SEQUENCE);
  if (given(count)) check(env, count, SC_NUM_RANGE);
  return value(SC_SEQUENCE, make(env, TKSEREREPEATED, make(env, op, sere.node, Nil), count.node));
}

// Neither the element nor the tail is checked; a nil tail ends the list. The node is shared, so it
// must not be changed in place.
PslExpr psl_expr_make_cons(TesselEnv_ptr env, PslExpr a, PslExpr b) {
  return value(SC_LIST, psl_node_make_cons(TesselEnv_nodes(env), a.node, b.node));
}

// Gives a fresh node on each call, which is what psl_node_cons_reverse needs, since it overwrites
// the links of the list in place.
PslExpr psl_expr_make_cons_new(TesselEnv_ptr env, PslExpr a, PslExpr b) {
  return value(SC_LIST, psl_node_make_cons_new(TesselEnv_nodes(env), a.node, b.node));
}

PslExpr psl_expr_make_concatenation(TesselEnv_ptr env, PslExpr expr_list) {
  check(env, expr_list, SC_LIST);
  return value(SC_LIST, make(env, TKCONCATENATION, expr_list.node, Nil));
}

// The multiplier goes on the right, where the plain concatenation has nil, and is not checked
// here.
PslExpr psl_expr_make_multiple_concatenation(TesselEnv_ptr env, PslExpr expr, PslExpr expr_list) {
  check(env, expr_list, SC_LIST);
  return value(SC_LIST, make(env, TKCONCATENATION, expr_list.node, expr.node));
}

// The operand may be Boolean or OBE; an FL property is refused, which keeps the two temporal
// styles from being mixed under an OBE operator.
PslExpr psl_expr_make_obe_unary(TesselEnv_ptr env, int op, PslExpr expr) {
  check(env, expr, SC_OBE_PROPERTY);
  return value(SC_OBE_PROPERTY, make(env, op, expr.node, Nil));
}

PslExpr psl_expr_make_obe_binary(TesselEnv_ptr env, PslExpr left, int op, PslExpr right) {
  check(env, left, SC_OBE_PROPERTY);
  check(env, right, SC_OBE_PROPERTY);
  return value(SC_OBE_PROPERTY, make(env, op, left.node, right.node));
}

// The two bounds share a TKCOLON pair on the right. A plain number is refused as the word operand
// but accepted as a bound.
PslExpr psl_expr_make_bit_selection(TesselEnv_ptr env, PslExpr word_expr, PslExpr left,
                                    PslExpr right) {
  check(env, word_expr, SC_WORD_EXPR);
  check(env, left, SC_NUM_WORD_EXPR);
  check(env, right, SC_NUM_WORD_EXPR);
  return value(SC_WORD_EXPR,
               make(env, TKSELECT, word_expr.node, make(env, TKCOLON, left.node, right.node)));
}

// Makes the same node type as the list concatenations, but the left child is a word operand
// instead of a list and the class is Word, so the result can be selected from or concatenated
// again.
PslExpr psl_expr_make_word_concatenation(TesselEnv_ptr env, PslExpr left, PslExpr right) {
  check(env, left, SC_WORD_EXPR);
  check(env, right, SC_NUM_WORD_EXPR);
  return value(SC_WORD_EXPR, make(env, TKCONCATENATION, left.node, right.node));
}
