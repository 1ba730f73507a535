// The messages of core type errors and warnings: after the start shared by
// the checkers (CheckerBase), the text of each violation, naming the operator
// (CheckerCoreOperators.cpp) and the types of the operands involved.
#include "tessel/core/compile/type_checking/checkers/CheckerCore.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"

namespace {

// The parts of one violation's message, written where the type checker
// takes messages (type_checker_message).
struct ViolationText {
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  MasterPrinter_ptr wff;
  // Expressions and types are printed straight to this stream, while text() goes through
  // type_checker_message. The handler takes the stream from type_checker_message_file of the same
  // tc, because one message is pieced together from both routes in turn.
  FILE* err;
  node_ptr expr;    // the expression, its context wrapper taken off
  node_ptr context; // the context of that wrapper, or Nil

  // The text is passed as an argument to "%s", not as the format itself, so a percent sign in it
  // would be printed and not read as a conversion.
  void text(const char* s) const { type_checker_message(tc, "%s", s); }
  void node(node_ptr n) const { print_node(wff, err, n); }
  // The operands were taken from under the context wrapper, so the context has to be handed over
  // again for their types to be looked up in the right scope.
  void type_of(node_ptr n) const { checker_base_print_type(self, err, n, context); }
  void op() const { checker_base_print_operator(self, err, expr); }
  void quoted_op() const {
    text("\"");
    op();
    text("\"");
  }
  // "operand types of ", the quoted operator and " : ".
  void operator_head() const {
    text("operand types of ");
    quoted_op();
    text(" : ");
  }
  void types_of(node_ptr a, node_ptr b) const {
    type_of(a);
    text(" and ");
    type_of(b);
  }
  // The title, then the types of the operands of (a, (b, c)).
  void three_types(const char* title) const {
    // For a BIT_SELECTION whose operand types print as A, B and C, this gives the title followed
    // by "A, B and C". The expression must have a pair as its cdr, so use it only for node types
    // with three operands.
    text(title);
    type_of(car(expr));
    text(", ");
    types_of(car(cdr(expr)), cdr(cdr(expr)));
  }

  // What an illegal or suspicious typing of an expression of the given
  // node type says after "illegal " or "potentially incorrect ".
  void operand_types(int type) const;
  // The same for the constructs the checker does not support (real
  // constants, uninterpreted functions, timed expressions); false for the
  // other node types.
  bool unsupported(int type) const;
  // Like wordarray_width and call, this writes a whole message with its own newline, whereas
  // operand_types leaves the newline to the handler.
  void word_width(int type) const;
  void wordarray_width(int type) const;
  // A function call or expression with wrong parameters, a range or clock.
  void call(TypeSystemViolation violation) const;
};

// Prints the offending expression itself instead of operand types, as the construct is refused
// whatever its operands are. The result tells operand_types whether the message is already
// complete.
bool ViolationText::unsupported(int type) const {
  switch (type) {
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    text("real constant '");
    node(expr);
    text("': real constants are not supported");
    break;
  case NFUNCTION:
    text("function call '");
    node(expr);
    text("': uninterpreted functions are not supported");
    break;
  case OP_TIMED_NEXT:
  case OP_TIMED_PREC:
  case TIME:
  case TIME_UNTIL:
  case TIME_SINCE:
    text("timed expression '");
    node(expr);
    text("': timed models are not supported");
    break;
  default:
    return false;
  }
  return true;
}

void ViolationText::operand_types(int type) const {
  // This must come first: the node types handled there have no case in the switch below and would
  // run into error_unreachable_code().
  if (unsupported(type)) return;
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
    // With PLUS-like binary nodes the operands are car and cdr. An EQUAL with operand types A and
    // B reads: operand types of "=" : A and B.
    operator_head();
    types_of(car(expr), cdr(expr));
    break;
  case EBU:
  case ABU:
  case BOUNDED_SINCE:
  case BOUNDED_UNTIL:
    operator_head();
    // In bounded operators the two operands sit one level deeper, as the pair in car(expr). The
    // cdr of the expression is left out of the message.
    types_of(car(car(expr)), cdr(car(expr)));
    break;
  case PLUS:
  case MINUS:
  case UMINUS:
    operator_head();
    // UMINUS shares this case with the binary operators. A Nil cdr marks the one-operand form, and
    // then a single type is printed without " and ".
    if (cdr(expr) != Nil)
      types_of(car(expr), cdr(expr));
    else
      type_of(car(expr));
    break;
  case CASE:
    text("types of \"case\" list elements : ");
    // car(expr) is the first branch, a condition paired with its value, and cdr(expr) is the rest
    // of the list. So the value type of this branch is set against the type of everything after
    // it, and the condition is not mentioned.
    types_of(cdr(car(expr)), cdr(expr));
    break;
  case COLON:
    text("left operand type of \":\". It should be boolean, but is ");
    type_of(car(expr));
    break;
  case IFTHENELSE:
    text("types of \"then\" and \"else\" expressions : ");
    // Same shape as CASE: the condition and the "then" value are paired in car(expr), and the
    // "else" value is cdr(expr).
    types_of(cdr(car(expr)), cdr(expr));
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
    three_types("operand types of \"[ : ]\" : ");
    break;
  case WAWRITE:
    three_types("operand types of \"WRITE\" : ");
    break;
  case ARRAY:
    text("operand types of subscript \"[ ]\" : ");
    types_of(car(expr), cdr(expr));
    break;
  case ARRAY_DEF:
    // ARRAY_DEF and COUNT have fixed texts without any operand types.
    text("array define access");
    break;
  case COUNT:
    text("non-boolean expressions for \"count\" operator");
    break;
  default:
    error_unreachable_code();
  }
}

// Each opening text ends in "('" and the shared ending closes it, so a new case must leave the
// quote and parenthesis open. For LSHIFT the result is: word shift is out of range [0..width]
// ('<<' operator).
void ViolationText::word_width(int type) const {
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
    // The upper limit is asked from WordNumber at run time, so the message follows the width the
    // word package supports. This needs a format argument, which text() cannot take.
    type_checker_message(tc, "word width is out of range [1..%d] ('", WordNumber_max_width());
    break;
  default:
    error_unreachable_code();
  }
  op();
  text("' operator)\n");
}

void ViolationText::wordarray_width(int type) const {
  if (type == WAWRITE) {
    text("in WRITE expression the width of address or value operands is not consistent with "
         "word-array operand\n");
  } else if (type == WAREAD) {
    text("in READ operator the width of address operand is not consistent with word-array "
         "operand\n");
  } else {
    error_unreachable_code();
  }
}

void ViolationText::call(TypeSystemViolation violation) const {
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
  // The handler sends five violations here and four have their own case, so the default stands for
  // TC_VIOLATION_CLOCK_NOT_ALLOWED. Another violation added to that group without a case here
  // would be reported as a clock error.
  default:
    text("Clock type not allowed in '");
    break;
  }
  node(expr);
  text("'\n");
}

} // namespace

bool checker_core_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation, node_ptr expr) {
  TesselEnv_ptr env = self->environment;
  TypeChecker_ptr tc = checker_base_get_type_checker(self);

  CheckerViolation v;
  // v is filled in by this call and read only after it returns true. On false no text is added
  // here and the caller gets false, the same result as for a warning.
  if (!checker_base_violation_start(self, violation, expr, &v)) return false;
  // The initializers have to keep the order in which the fields are declared, as C++ requires. The
  // expression and context come from v, not from the parameter, since v holds them already
  // separated.
  const ViolationText out{.self = self,
                          .tc = tc,
                          .wff = TesselEnv_wff_printer(env),
                          .err = type_checker_message_file(tc),
                          .expr = v.expr,
                          .context = v.context};
  // The expression may be Nil, in which case no node type is read and 0 is used. The identifier
  // messages and call() do not use this value.
  const int type = v.expr != Nil ? node_get_type(v.expr) : 0;
  switch (violation) {
  case TC_VIOLATION_UNDEF_IDENTIFIER:
    out.text("undefined identifier '");
    out.node(v.expr);
    out.text("'\n");
    break;
  case TC_VIOLATION_AMBIGUOUS_IDENTIFIER:
    out.text("identifier '");
    out.node(v.expr);
    out.text("' is ambiguous\n");
    break;
  case TC_VIOLATION_TYPE_MANDATORY:
  case TC_VIOLATION_TYPE_BACK_COMP:
  case TC_VIOLATION_TYPE_WARNING:
    // The same violation can be an error or a warning, as decided by checker_base_violation_start,
    // and only this opening differs.
    out.text(v.is_error ? "illegal " : "potentially incorrect ");
    out.operand_types(type);
    out.text("\n");
    break;
  case TC_VIOLATION_OUT_OF_WORD_WIDTH:
    out.word_width(type);
    break;
  case TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH:
    out.wordarray_width(type);
    break;
  case TC_VIOLATION_PARAMS_NUM_ERROR:
  case TC_VIOLATION_PARAMS_TYPE_ERROR:
  case TC_VIOLATION_UNCONSTANT_EXPRESSION:
  case TC_VIOLATION_INVALID_RANGE:
  case TC_VIOLATION_CLOCK_NOT_ALLOWED:
    out.call(violation);
    break;
  default:
    error_unreachable_code();
  }
  // True means the violation counts as an error, so a warning is printed and still yields false.
  return v.is_error;
}
