// The type checking of timed models: three walkers that take the place of
// the extended checker's expression checker, statement checker and
// type-in-expression walker inside a type checker. They type `clock`,
// `time`, `time_until`, `time_since`, X~, Y~, the bounded temporal
// operators with time bounds, a clock modulo an integer, and URGENT, and
// hand every other node to the extended walker they derive.
//
//   TimedTypeCheckingPkg_init(env);   // the environment's symbol table
//   TimedCheckerPkg_register_walkers(SymbTable_get_type_checker(other_st));
//
// In an untimed model (time domain 1) the timed operators are violation
// TIMED_VIOLATION_UNTIMED_MODEL: "illegal expression in untimed model".
#pragma once

#include "caldra/core/compile/CaldraChecker.h"

#define TIMED_CHECKER_EXPR_NAME "Timed expr SMV Type Checker"
#define TIMED_CHECKER_STATEMENT_NAME "Timed statement SMV Type Checker"
#define TIMED_TYPE_IN_EXPR_NAME "Timed Type In Expr"

// The violations of timed models beyond the framework's (1 to 17).
constexpr int TIMED_VIOLATION_UNTIMED_MODEL = 19; // a timed construct in an untimed model
constexpr int TIMED_VIOLATION_TIME_UNTIL = 20;    // an invalid use of time_until, time_since

// Whether the code names a violation of timed type checking (1 to 20).
bool TimedTypeSystemViolation_is_valid(int code);

class TimedCheckerExpr : public CaldraCheckerExpr {
public:
  explicit TimedCheckerExpr(TesselEnv_ptr env);
  Object_ptr copy() const override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  void print_operator(FILE* file, node_ptr expr) override;

protected:
  explicit TimedCheckerExpr(const TimedCheckerExpr* source) : CaldraCheckerExpr(source) {}
};
typedef TimedCheckerExpr* TimedCheckerExpr_ptr;

class TimedCheckerStatement : public CaldraCheckerStatement {
public:
  explicit TimedCheckerStatement(TesselEnv_ptr env);
  Object_ptr copy() const override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  void print_operator(FILE* file, node_ptr expr) override;

protected:
  explicit TimedCheckerStatement(const TimedCheckerStatement* source)
      : CaldraCheckerStatement(source) {}
};
typedef TimedCheckerStatement* TimedCheckerStatement_ptr;

class TimedTypeInExpr : public CaldraTypeInExpr {
public:
  explicit TimedTypeInExpr(TypeChecker_ptr type_checker);
  Object_ptr copy() const override;
  node_ptr find_type_in_expr(node_ptr expr, node_ptr context, SymbType_ptr type) override;

protected:
  explicit TimedTypeInExpr(const TimedTypeInExpr* source) : CaldraTypeInExpr(source) {}
};
typedef TimedTypeInExpr* TimedTypeInExpr_ptr;

TimedCheckerExpr_ptr TimedCheckerExpr_create(TesselEnv_ptr env);
void TimedCheckerExpr_destroy(TimedCheckerExpr_ptr self);
TimedCheckerStatement_ptr TimedCheckerStatement_create(TesselEnv_ptr env);
void TimedCheckerStatement_destroy(TimedCheckerStatement_ptr self);
TimedTypeInExpr_ptr TimedTypeInExpr_create(TypeChecker_ptr type_checker);
void TimedTypeInExpr_destroy(TimedTypeInExpr_ptr self);

// Replace the extended expression and statement checkers of the type
// checker by the timed ones (the extended ones are destroyed).
void TimedCheckerPkg_register_walkers(TypeChecker_ptr type_checker);
void TimedCheckerPkg_init(TesselEnv_ptr env);
void TimedCheckerPkg_quit(TesselEnv_ptr env);
// Replaces "Caldra Type In Expr" of the type checker by the timed walker.
void TimedTypeInExprWalkerPkg_register_walkers(TypeChecker_ptr type_checker);
void TimedTypeInExprWalkerPkg_init(TesselEnv_ptr env);
void TimedTypeInExprWalkerPkg_quit(TesselEnv_ptr env);
// Both of the above on the environment's symbol table; the quits take the
// timed walkers out of it again, so that a later start finds their place
// free.
void TimedTypeCheckingPkg_init(TesselEnv_ptr env);
void TimedTypeCheckingPkg_quit(TesselEnv_ptr env);
