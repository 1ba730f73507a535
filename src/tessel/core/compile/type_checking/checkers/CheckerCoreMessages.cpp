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

bool checker_core_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation, node_ptr expr) {
  TesselEnv_ptr env = self->environment;
  auto* streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  FILE* err = StreamMgr_get_error_stream(streams);

  CheckerViolation v;
  if (!checker_base_violation_start(self, violation, expr, &v)) return false;
  expr = v.expr;
  const node_ptr context = v.context;
  const bool is_error = v.is_error;

  auto text = [&](const char* s) { StreamMgr_print_error(streams, "%s", s); };
  auto node = [&](node_ptr n) { print_node(wff, err, n); };
  auto type_of = [&](node_ptr n) { checker_base_print_type(self, err, n, context); };
  auto op = [&]() { checker_base_print_operator(self, err, expr); };
  auto quoted_op = [&]() {
    text("\"");
    op();
    text("\"");
  };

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
