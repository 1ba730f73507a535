// The checker walker of statements ("Statements SMV Type Checker", node
// types 100 to 131): the nodes that wrap model sections and specifications
// (INIT, TRANS, INVAR, ASSIGN, FAIRNESS, JUSTICE, COMPASSION, SPEC, LTLSPEC,
// PSLSPEC, INVARSPEC, COMPUTE, DEFINE, ATTIME ...). It requires the wrapped
// expression to be boolean where a constraint or a property is meant; ASSIGN
// and DEFINE take their body's type whatever it is. The wrapped expression
// is typed by the master (core and PSL checkers).
//
//   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(tc),
//                                    NODE_WALKER(CheckerStatement_create(env)));
//   TypeChecker_is_specification_wellformed(tc, NodeMgr_find_node(nm, INIT, b, Nil));
//
// Statements are typed without context, except COMPUTE and ATTIME which type
// their operand in the context given. Nested ATTIME (violation 11) and an
// ATTIME whose time is not a NUMBER (violation 12) are always errors.
#pragma once

#include "tessel/core/compile/type_checking/checkers/CheckerCore.h"

class CheckerStatement;
typedef CheckerStatement* CheckerStatement_ptr;

#define CHECKER_STATEMENT(x) (static_cast<CheckerStatement_ptr>(x))
#define CHECKER_STATEMENT_CHECK_INSTANCE(x) ((void)(x))

class CheckerStatement : public CheckerCore {
public:
  // checker_statement_init: the core operations replaced by the statement
  // ones; the inside-ATTIME flag starts false. The destructor is the deinit.
  CheckerStatement(TesselEnv_ptr env, const char* name, int low, std::size_t num);

  // A copy with the same inside-ATTIME flag.
  Object_ptr copy() const override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  void print_operator(FILE* file, node_ptr expr) override;

  bool inside_attime = false; // set only while the operand of an ATTIME is typed

protected:
  explicit CheckerStatement(const CheckerStatement* source);
};

// A new checker named "Statements SMV Type Checker" for node types 100-131.
CheckerStatement_ptr CheckerStatement_create(TesselEnv_ptr env);
// The type of the statement (or CONTEXT(context, statement)), memoised.
SymbType_ptr checker_statement_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context);
// Prints the message of the violation (after the type-error header); true
// when it is an error. Codes 4 and 10 follow option backward_compatibility,
// code 5 is a warning or silently accepted, every other code is an error.
bool checker_statement_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation,
                                    node_ptr expr);
// Writes the keyword of the statement ("INIT", "\n(DEFINE ", ...); an
// unknown statement writes "\n%d\n" with its node type and stops.
void checker_statement_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr);
