// The type checking of the extended model language: three walkers that take
// the place of the framework's core expression checker, statement checker
// and type-in-expression walker inside a type checker. They type the kinds
// the framework does not know (the type keywords "integer" and "real", real
// literals, applications of uninterpreted functions, floor, and the
// sampling operators "@F~" and "@O~") and hand every other kind to the
// framework's core function of the same role.
//
//   CaldraTypeCheckingPkg_init(env);                // the env's symbol table
//   SymbTable_ptr st = CaldraSymbTable_create(env); // a table of its own
//   SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
//
// Derived checkers (the timed language's) derive CaldraCheckerExpr and reach
// the extended rules through the caldra_checker_expr_* functions.
#pragma once

#include "tessel/core/compile/type_checking/checkers/CheckerCore.h"
#include "tessel/core/compile/type_checking/checkers/CheckerStatement.h"
#include "tessel/core/compile/type_checking/type_in_expr_walkers/TypeInExprCore.h"

#include <cstddef>
#include <cstdio>

class CaldraCheckerExpr;
typedef CaldraCheckerExpr* CaldraCheckerExpr_ptr;
class CaldraCheckerStatement;
typedef CaldraCheckerStatement* CaldraCheckerStatement_ptr;
class CaldraTypeInExpr;
typedef CaldraTypeInExpr* CaldraTypeInExpr_ptr;

#define CALDRA_CHECKER_EXPR_NAME "Caldra expr SMV Type Checker"
#define CALDRA_CHECKER_STATEMENT_NAME "Caldra statement SMV Type Checker"
#define CALDRA_TYPE_IN_EXPR_NAME "Caldra Type In Expr"

// The extended expression checker (node types 133 to 274).
class CaldraCheckerExpr : public CheckerCore {
public:
  // caldra_checker_expr_init: name and range from the caller.
  CaldraCheckerExpr(TesselEnv_ptr env, const char* name, int low, std::size_t num);

  Object_ptr copy() const override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  void print_operator(FILE* file, node_ptr expr) override;

protected:
  explicit CaldraCheckerExpr(const CaldraCheckerExpr* source) : CheckerCore(source) {}
};

// The extended statement checker: the framework's statement rules under the
// name "Caldra statement SMV Type Checker" (node types 100 to 131).
class CaldraCheckerStatement : public CheckerStatement {
public:
  CaldraCheckerStatement(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  Object_ptr copy() const override;

protected:
  explicit CaldraCheckerStatement(const CaldraCheckerStatement* source)
      : CheckerStatement(source) {}
};

// The extended type-in-expression walker (node types 100 to 274 and null).
class CaldraTypeInExpr : public TypeInExprCore {
public:
  // caldra_type_in_expr_init.
  CaldraTypeInExpr(TesselEnv_ptr env, TypeChecker_ptr type_checker, const char* name, int low,
                   std::size_t num, bool handle_null);

  Object_ptr copy() const override;
  node_ptr find_type_in_expr(node_ptr expr, node_ptr context, SymbType_ptr type) override;

protected:
  explicit CaldraTypeInExpr(const CaldraTypeInExpr* source) : TypeInExprCore(source) {}
};

CaldraCheckerExpr_ptr CaldraCheckerExpr_create(TesselEnv_ptr env);
void CaldraCheckerExpr_destroy(CaldraCheckerExpr_ptr self);
// The type of the expression in the context (null context allowed),
// memoised in the owning type checker.
SymbType_ptr caldra_checker_expr_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context);
// Reports a violation; true when it is an error.
bool caldra_checker_expr_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation,
                                      node_ptr expr);
// Writes the operator text of the expression ("@F~", "@O~", or the core's).
void caldra_checker_expr_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr);

CaldraCheckerStatement_ptr CaldraCheckerStatement_create(TesselEnv_ptr env);
void CaldraCheckerStatement_destroy(CaldraCheckerStatement_ptr self);
// The framework's statement functions, for walkers deriving from it.
SymbType_ptr caldra_checker_statement_check_expr(CheckerBase_ptr self, node_ptr expr,
                                                 node_ptr context);
bool caldra_checker_statement_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation,
                                           node_ptr expr);
void caldra_checker_statement_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr);

CaldraTypeInExpr_ptr CaldraTypeInExpr_create(TypeChecker_ptr type_checker);
void CaldraTypeInExpr_destroy(CaldraTypeInExpr_ptr self);
void caldra_type_in_expr_copy_aux(const CaldraTypeInExpr* self, CaldraTypeInExpr_ptr copy);
// The first sub-expression (the expression itself first) whose type is the
// given one, or Nil.
node_ptr caldra_type_in_expr_find_type_in_expr(CaldraTypeInExpr_ptr self, node_ptr expr,
                                               node_ptr context, SymbType_ptr type);

// Replace the core expression and statement checkers of the type checker
// by the extended ones (the core ones are destroyed).
void CaldraCheckerPkg_register_walkers(TypeChecker_ptr type_checker);
void CaldraCheckerPkg_init(TesselEnv_ptr env);
void CaldraCheckerPkg_quit(TesselEnv_ptr env);
// Replaces "Type In Expr Core" of the type checker by the extended walker.
void CaldraTypeInExprWalkerPkg_register_walkers(TypeChecker_ptr type_checker);
void CaldraTypeInExprWalkerPkg_init(TesselEnv_ptr env);
void CaldraTypeInExprWalkerPkg_quit();
// Both of the above on the environment's symbol table. The quit leaves the
// extended walkers where they are (they die with their type checker).
void CaldraTypeCheckingPkg_init(TesselEnv_ptr env);
void CaldraTypeCheckingPkg_quit(TesselEnv_ptr env);

class SymbTable;
typedef SymbTable* SymbTable_ptr;
// A symbol table whose type checker carries the extended walkers.
SymbTable_ptr CaldraSymbTable_create(TesselEnv_ptr env);
void CaldraSymbTable_destroy(SymbTable_ptr self);
