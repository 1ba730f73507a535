// The checker walker of PSL expressions ("PSL Type Checker", node types 1000
// to 1061): SEREs and their repetitions, suffix implications, PSL's temporal
// operators, the extended next operators with their bounds, replicated
// properties (forall i in S : p, typed once per value of S), the PSL
// if-then-else and bit selection. The plain sub-expressions of a PSL node
// are handed back to the master and typed by the core rules.
//
//   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(tc),
//                                    NODE_WALKER(CheckerPsl_create(env)));
//   SymbType_ptr t = type_checker_check_expression(tc, psl_formula, context);
//
// Node types outside 1001-1061, and the nodes that never stand on their own
// (forall/forany replicators, the diamond suffix implication, repetition
// kinds), stop with the internal error "checker_psl_check_expr: not
// supported type". Type errors give the error type and never stop.
#pragma once

#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"

class CheckerPsl;
typedef CheckerPsl* CheckerPsl_ptr;

#define CHECKER_PSL(x) (static_cast<CheckerPsl_ptr>(x))
#define CHECKER_PSL_CHECK_INSTANCE(x) ((void)(x))

class CheckerPsl : public CheckerBase {
public:
  // checker_psl_init: named "PSL Type Checker", node types 1000 to 1061. The
  // destructor is the deinit.
  explicit CheckerPsl(TesselEnv_ptr env);

  Object_ptr copy() const override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  // print_operator keeps the pure base version: messages print the PSL
  // operators with the function of CheckerPsl.cpp directly.

protected:
  explicit CheckerPsl(const CheckerPsl* source) : CheckerBase(source) {}
};

CheckerPsl_ptr CheckerPsl_create(TesselEnv_ptr env);
// The type of the PSL expression in the context, memoised under the
// expression or CONTEXT(context in the framework's form, expression).
SymbType_ptr checker_psl_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context);
// Prints the message of the violation (after the type-error header); true
// when it is an error. Codes 4 and 5 follow the options
// backward_compatibility and type_checking_warning_on; every other code is
// an error.
bool checker_psl_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation, node_ptr expr);
