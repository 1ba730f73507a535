// The base of the checker walkers: the three pure operations, the calls
// through which the type checker and derived checkers reach them, and the
// printing of an operand's type in messages.
#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

// Gives derived checkers a common way to reach the type checker that owns them, and stops with an
// internal error if one of the three virtual operations is not overridden. A rule that finds a bad
// type passes the memo key to checker_base_manage_violation, which goes through the type checker
// to the checker's own handler. That handler can begin with checker_base_violation_start, which
// splits the key again and settles the severity.
CheckerBase::CheckerBase(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : NodeWalker(env, name, low, num, false) {}

CheckerBase::CheckerBase(const CheckerBase* source) : NodeWalker(source) {}

// A derived class needs its own override, since this one builds a plain CheckerBase whose three
// operations stop.
Object_ptr CheckerBase::copy() const {
  return checker_copy(this, new CheckerBase(this));
}

bool CheckerBase::viol_handler(TypeSystemViolation, node_ptr) {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "CheckerBase: Pure virtual method viol_handler not implemented\n");
}

SymbType_ptr CheckerBase::check_expression(node_ptr, node_ptr) {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "CheckerBase: Pure virtual method check_expression not implemented\n");
}

void CheckerBase::print_operator(FILE*, node_ptr) {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "CheckerBase: Pure virtual method print_operator not implemented\n");
}

CheckerBase_ptr CheckerBase_create(TesselEnv_ptr env, const char* name, int low, std::size_t num) {
  return new CheckerBase(env, name, low, num);
}

SymbType_ptr CheckerBase_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context) {
  // The context is not transformed, so check_expression gets the chain's result with the caller's
  // original context.
  node_ptr e = node_walker_run_transformation_chain(self, expr);
  return self->check_expression(e, context);
}

void checker_base_copy_aux(const CheckerBase* self, CheckerBase_ptr copy) {
  node_walker_copy_aux(self, copy);
}

node_ptr checker_base_memo_key(CheckerBase_ptr self, node_ptr expr, node_ptr context) {
  // With a context, car of the key is the context and cdr the expression, the layout
  // checker_base_violation_start relies on.
  if (context == Nil) return expr;
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), CONTEXT, context, expr);
}

bool checker_base_manage_violation(CheckerBase_ptr self, TypeSystemViolation violation,
                                   node_ptr expr) {
  // The closure refers to this call's parameters, so it must run before the call returns and must
  // not be stored.
  return type_checker_report_violation(checker_base_get_type_checker(self),
                                       [&] { return self->viol_handler(violation, expr); });
}

void checker_base_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr) {
  self->print_operator(file, expr);
}

void checker_base_print_type(CheckerBase_ptr self, FILE* file, node_ptr expr, node_ptr context) {
  SymbType_ptr type =
      TypeChecker_get_expression_type(checker_base_get_type_checker(self), expr, context);
  // Only a null type stops here; the error type is not null and gets printed.
  if (type == nullptr) {
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "check_base_print_type: the type checker was not able \n"
                            "to retrieve the given expression type");
  }
  SymbType_print(type, TesselEnv_wff_printer(self->environment), file);
}

TypeChecker_ptr checker_base_get_type_checker(CheckerBase_ptr self) {
  return TYPE_CHECKER(self->master);
}

bool checker_base_violation_start(CheckerBase_ptr self, TypeSystemViolation violation,
                                  node_ptr expr, CheckerViolation* out) {
  auto* opts = TesselEnv_options(self->environment);

  node_ptr context = Nil;
  // Nil is tested first because it has no node type to read. Just one wrapper is removed.
  if (expr != Nil && node_get_type(expr) == CONTEXT) {
    context = car(expr);
    expr = cdr(expr);
  }

  bool is_error = true;
  switch (violation) {
  case TC_VIOLATION_TYPE_BACK_COMP:
  case TC_VIOLATION_DUPLICATE_CONSTANTS:
    // With backward compatibility on, a duplicate constant is a warning, or silent if warnings are
    // off; with it off, it stays an error whatever the warning option says.
    if (opt_backward_comp(opts)) {
      // Returning here leaves out unfilled, so callers must not read it after false.
      if (!opt_type_checking_warning_on(opts)) return false;
      is_error = false;
    }
    break;
  case TC_VIOLATION_TYPE_WARNING:
    if (!opt_type_checking_warning_on(opts)) return false;
    is_error = false;
    break;
  default:
    // Every other valid violation stays an error, whatever the options.
    if (!TypeSystemViolation_is_valid(violation)) error_unreachable_code();
    break;
  }

  type_checker_print_error_message(checker_base_get_type_checker(self), expr, is_error);
  *out = {expr, context, is_error};
  // True also covers warnings, so the handler must take its answer from is_error.
  return true;
}
