// Typing of the statement nodes that wrap model sections and specifications.
// A constraint or a property must wrap a boolean (or statement-typed)
// expression; ASSIGN and DEFINE take the type of their body; ATTIME types
// its operand once, refusing nested ATTIME and non-constant times. The
// wrapped expressions are typed by the master (core and PSL checkers); the
// messages of statement violations and the statement keywords they print
// are here too.
#include "tessel/core/compile/type_checking/checkers/CheckerStatement.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

namespace {

// Folds a missing type and the error type into one answer, with the null test first so that
// SymbType_is_error is not handed a null. The rules below use it to give up quietly on an operand
// that has no usable type.
bool is_err(SymbType_ptr t) {
  return t == nullptr || SymbType_is_error(t);
}

// Code 3/4 on one operand type.
TypeSystemViolation code_of(SymbType_ptr t) {
  // The choice matters for severity: the back-compatible code follows option
  // backward_compatibility, so it may end up as a mere warning, while the mandatory code is an
  // error whatever the options say.
  return SymbType_is_back_comp(t) ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
}

// The statements whose operand is a constraint or a property, typed without
// context.
bool is_boolean_statement(int type) {
  // ASSIGN, DEFINE, COMPUTE and ATTIME are left out on purpose: statement_rule gives each its own
  // case. A type added here must also be known to the violation handler and to the keyword
  // printer.
  switch (type) {
  case TRANS:
  case INIT:
  case INVAR:
  case FAIRNESS:
  case JUSTICE:
  case COMPASSION:
  case SPEC:
  case LTLSPEC:
  case PSLSPEC:
  case INVARSPEC:
  case ISA:
  case CONSTRAINT:
  case MODULE:
  case PROCESS:
  case MODTYPE:
  case LAMBDA:
    return true;
  default:
    return false;
  }
}

// Works out the type of one statement that the memo does not hold yet. The key is the memo key of
// statement and context together; it goes to the violation handler for operands typed in that
// context, so that the message can recover it.
SymbType_ptr statement_rule(CheckerStatement_ptr self, node_ptr stmt, node_ptr context,
                            node_ptr key) {
  TesselEnv_ptr env = self->environment;
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  SymbType_ptr error = SymbTablePkg_error_type(env);
  const int type = node_get_type(stmt);
  // The left child is the wrapped expression. For ATTIME the right child is the time.
  node_ptr s = car(stmt);

  if (is_boolean_statement(type)) {
    // Typing goes back through the type checker and not through this object, because the operand
    // is usually a core or PSL expression that another registered checker handles.
    SymbType_ptr t = type_checker_check_expression(tc, s, Nil);
    // The error is passed on without a violation of its own, since the complaint here is about a
    // well-typed operand of the wrong kind.
    if (is_err(t)) return error;
    if (SymbType_is_boolean(t) || SymbType_is_statement(t)) return t;
    // The operand was typed without context: so is the message.
    return checker_base_manage_violation(self, code_of(t), stmt) ? error : t;
  }

  switch (type) {
  case ASSIGN:
  case DEFINE:
    // No check follows: an error type of the body is returned just like a good one, and becomes
    // the type of the statement.
    return type_checker_check_expression(tc, s, Nil);

  case COMPUTE: {
    SymbType_ptr t = type_checker_check_expression(tc, s, context);
    if (is_err(t)) return error;
    // Stricter than the constraint rule above: a statement-typed operand does not pass here. The
    // violation gets the key because the operand was typed in the given context.
    if (SymbType_is_boolean(t)) return t;
    return checker_base_manage_violation(self, code_of(t), key) ? error : t;
  }

  case ATTIME: {
    // The flag was set by an outer ATTIME whose operand is being typed right now. With
    // ATTIME(ATTIME(x, 1), 2), the outer node passes this test and sets the flag, then the inner
    // node finds it set and yields the error type, before its own time is looked at.
    if (self->inside_attime) {
      checker_base_manage_violation(self, TC_VIOLATION_ATTIME_NESTED, key);
      return error;
    }
    node_ptr time = cdr(stmt);
    // Nil is tested first because node_get_type needs a real node. Only a literal NUMBER node
    // passes: a time of 3 is accepted, while a sum of two numbers is refused, since the node is
    // not evaluated.
    if (time == Nil || node_get_type(time) != NUMBER) {
      checker_base_manage_violation(self, TC_VIOLATION_ATTIME_NUM_REQ, key);
      return error;
    }
    // The flag must cover exactly the typing of the operand. Left set, it would make the next,
    // unrelated ATTIME look nested.
    self->inside_attime = true;
    SymbType_ptr t = type_checker_check_expression(tc, s, context);
    self->inside_attime = false;
    return t;
  }

  default: // GOTO, CONSTANTS, URGENT, PRED and the types without statements
    error_unreachable_code();
  }
}

} // namespace

CheckerStatement::CheckerStatement(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : CheckerCore(env, name, low, num) {}

CheckerStatement::CheckerStatement(const CheckerStatement* source)
    : CheckerCore(source), inside_attime(source->inside_attime) {}

Object_ptr CheckerStatement::copy() const {
  return checker_copy(this, new CheckerStatement(this));
}

// This override and the two below replace the core behaviour and only forward to the free
// functions, where the work is done. Change the rules there, not here.
bool CheckerStatement::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  return checker_statement_viol_handler(this, violation, expr);
}

SymbType_ptr CheckerStatement::check_expression(node_ptr expr, node_ptr context) {
  return checker_statement_check_expr(this, expr, context);
}

void CheckerStatement::print_operator(FILE* file, node_ptr expr) {
  checker_statement_print_operator(this, file, expr);
}

CheckerStatement_ptr CheckerStatement_create(TesselEnv_ptr env) {
  return new CheckerStatement(env, "Statements SMV Type Checker", TESSEL_CORE_SYMBOL_FIRST,
                              TESSEL_STATEMENTS_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST);
}

// Looks in the type checker's memo, applies statement_rule on a miss and stores the answer under
// the same key. An error type is stored too, so a statement that failed once is answered from the
// memo and its message is not repeated.
SymbType_ptr checker_statement_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context) {
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  node_ptr key = checker_base_memo_key(self, expr, context);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  // The cast is unchecked, and the rule reads inside_attime through it, so self must really be a
  // CheckerStatement.
  SymbType_ptr type = statement_rule(CHECKER_STATEMENT(self), expr, context, key);
  return tc_set_expression_type(tc, key, type);
}

bool checker_statement_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation,
                                    node_ptr expr) {
  TesselEnv_ptr env = self->environment;

  CheckerViolation v;
  // False here means that the violation is dropped without a message; the rule that raised it then
  // goes on with the operand's type.
  if (!checker_base_violation_start(self, violation, expr, &v)) return false;
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  FILE* err = type_checker_message_file(tc);
  // From here on expr is the statement that the start step hands back and its context is held
  // apart. The switch on the node type below needs the statement, not a pair with its context.
  expr = v.expr;
  const node_ptr context = v.context;
  const bool is_error = v.is_error;

  switch (violation) {
  case TC_VIOLATION_ATTIME_NESTED:
    type_checker_message(tc, "Nested ATTIME are not allowed\n");
    return is_error;
  case TC_VIOLATION_ATTIME_NUM_REQ:
    type_checker_message(tc, "ATTIME requires time is a constant integer number\n");
    return is_error;

  case TC_VIOLATION_TYPE_MANDATORY:
  case TC_VIOLATION_TYPE_BACK_COMP:
  case TC_VIOLATION_TYPE_WARNING: {
    auto* sexp = TesselEnv_sexp_printer(env);
    switch (node_get_type(expr)) {
    case TRANS:
    case INIT:
    case INVAR:
    case FAIRNESS:
    case JUSTICE:
    case COMPASSION:
    case SPEC:
    case LTLSPEC:
    case PSLSPEC:
    case INVARSPEC:
    case COMPUTE:
    case CONSTRAINT:
    case PROCESS:
      // Header and severity are settled by now; the line is put together in pieces. For an INIT
      // that is an error it reads "illegal type of INIT expression : " followed by the type of the
      // operand.
      type_checker_message(tc, is_error ? "illegal " : "potentially incorrect ");
      type_checker_message(tc, "type of ");
      checker_base_print_operator(self, err, expr);
      type_checker_message(tc, " expression : ");
      // The type shown is that of the wrapped expression, not of the statement, and it is looked
      // up in the context recovered above.
      checker_base_print_type(self, err, car(expr), context);
      type_checker_message(tc, "\n");
      return is_error;
    case DEFINE:
    case ISA:
    case MODULE:
    case MODTYPE:
    case LAMBDA:
      // The node is written out before the stop, so that the output shows which statement got
      // here.
      print_node(sexp, err, expr);
      error_unreachable_code();
    default: {
      type_checker_message(tc, "\nchecker_statement_viol_handler: expression ");
      print_node(sexp, err, expr);
      auto* errors = TesselEnv_errors(env);
      ErrorMgr_internal_error(errors, "\nUnknown kind of expression");
    }
    }
  }

  default:
    error_unreachable_code();
  }
}

// Writes only the opening keyword. Texts such as "\n(DEFINE " carry a parenthesis that is not
// closed here, and PROCESS prints as 'running' instead of its node name.
void checker_statement_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr) {
  (void)self;
  const int type = node_get_type(expr);
  const char* text = nullptr;
  switch (type) {
  case TRANS:
    text = "TRANS";
    break;
  case INIT:
    text = "INIT";
    break;
  case INVAR:
    text = "INVAR";
    break;
  case ASSIGN:
    text = "ASSIGN";
    break;
  case FAIRNESS:
    text = "FAIRNESS";
    break;
  case JUSTICE:
    text = "JUSTICE";
    break;
  case COMPASSION:
    text = "COMPASSION";
    break;
  case SPEC:
    text = "SPEC";
    break;
  case LTLSPEC:
    text = "LTLSPEC";
    break;
  case PSLSPEC:
    text = "PSLSPEC";
    break;
  case INVARSPEC:
    text = "INVARSPEC";
    break;
  case COMPUTE:
    text = "COMPUTE";
    break;
  case DEFINE:
    text = "\n(DEFINE ";
    break;
  case ISA:
    text = "\n(ISA ";
    break;
  case CONSTRAINT:
    text = "\nCONSTRAINT ";
    break;
  case MODULE:
    text = "\n(MODULE ";
    break;
  case PROCESS:
    text = "'running'";
    break;
  case MODTYPE:
    text = "\n(MODTYPE ";
    break;
  case LAMBDA:
    text = "\n(LAMBDA ";
    break;
  case ATTIME:
    text = "\nATTIME ";
    break;
  default:
    // The number goes out first because the next call does not come back; that is also why text
    // cannot be null at the final write.
    std::fprintf(file, "\n%d\n", type);
    error_unreachable_code();
  }
  std::fputs(text, file);
}
