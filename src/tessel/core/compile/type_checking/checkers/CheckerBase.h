// The base of every checker walker of the type checker: a node walker with
// three operations, the violation handler, the typing of an expression in a
// context and the printing of an operator for messages. The base versions
// are pure (internal errors). The owning master of a registered checker is
// the TypeChecker; checkers reach its memo and symbol table through it.
//
//   class CheckerMine : public CheckerBase {            // or derive CheckerCore
//     SymbType_ptr check_expression(node_ptr e, node_ptr ctx) override;
//     bool viol_handler(TypeSystemViolation v, node_ptr e) override;
//     void print_operator(FILE* f, node_ptr e) override;
//   };
//   SymbType_ptr t = CheckerBase_check_expr(checker, expr, context);
#pragma once

#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeWalker.h"

#include <cstddef>
#include <cstdio>

class CheckerBase;
typedef CheckerBase* CheckerBase_ptr;

#define CHECKER_BASE(x) (static_cast<CheckerBase_ptr>(x))
#define CHECKER_BASE_CHECK_INSTANCE(x) ((void)(x))

class CheckerBase : public NodeWalker {
public:
  // The init of derived checkers (checker_base_init); a checker does not
  // handle null nodes. The destructor is the deinit (checker_base_deinit).
  CheckerBase(TesselEnv_ptr env, const char* name, int low, std::size_t num);

  // A copy of the same class (checker_base_copy_aux).
  Object_ptr copy() const override;

  // True when the violation is an error (it then prints the message).
  virtual bool viol_handler(TypeSystemViolation violation, node_ptr expr);
  // The type of the expression in the context.
  virtual SymbType_ptr check_expression(node_ptr expr, node_ptr context);
  // Writes the operator of the expression, for messages.
  virtual void print_operator(FILE* file, node_ptr expr);

protected:
  explicit CheckerBase(const CheckerBase* source);
};

CheckerBase_ptr CheckerBase_create(TesselEnv_ptr env, const char* name, int low, std::size_t num);
// Runs the transformation chain on the expression, then check_expression.
SymbType_ptr CheckerBase_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context);
// The copy of the node-walker part (the operations come with the class).
void checker_base_copy_aux(const CheckerBase* self, CheckerBase_ptr copy);
// The copy of a checker, made by its class from self, with the node-walker
// part copied (checker_base_copy_aux).
inline Object_ptr checker_copy(const CheckerBase* self, CheckerBase_ptr copy) {
  checker_base_copy_aux(self, copy);
  return copy;
}
// The key of an expression in the type memo: the CONTEXT node of the
// context and the expression, or the expression itself without a context.
node_ptr checker_base_memo_key(CheckerBase_ptr self, node_ptr expr, node_ptr context);
bool checker_base_manage_violation(CheckerBase_ptr self, TypeSystemViolation violation,
                                   node_ptr expr);
void checker_base_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr);
// Prints the type of the expression in the context (memoised through the
// owning checker) with SymbType_print; no type is an internal error.
void checker_base_print_type(CheckerBase_ptr self, FILE* file, node_ptr expr, node_ptr context);
// The owning type checker.
TypeChecker_ptr checker_base_get_type_checker(CheckerBase_ptr self);

// What a checker's violation handler reports on.
struct CheckerViolation {
  node_ptr expr;    // the expression, its CONTEXT wrapper taken off
  node_ptr context; // the context of that wrapper, or Nil
  bool is_error;    // an error, else a warning
};
// The start shared by the checkers' violation handlers: takes the CONTEXT
// wrapper off the expression, decides from the options whether the
// violation is an error, a warning or nothing to report (backward
// compatibility and duplicate constants are warnings under option
// backward_compatibility, warnings need type_checking_warning_on), stops on
// an invalid violation (an internal error) and prints the message header.
// False when nothing is to be reported (the handler then answers false).
bool checker_base_violation_start(CheckerBase_ptr self, TypeSystemViolation violation,
                                  node_ptr expr, CheckerViolation* out);
