// The base of the walkers that find a sub-expression of a given type inside
// an expression (used to forbid clock-typed expressions in URGENT
// constraints). They live in the type checker's second master walker.
//
//   node_ptr sub = TypeChecker_find_type_in_expr(tc, expr, ctx, SymbTablePkg_clock_type(env));
#pragma once

#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeWalker.h"

#include <cstddef>

class TypeInExprBase;
typedef TypeInExprBase* TypeInExprBase_ptr;

#define TYPE_IN_EXPR_BASE(x) (static_cast<TypeInExprBase_ptr>(x))
#define TYPE_IN_EXPR_BASE_CHECK_INSTANCE(x) ((void)(x))

class TypeInExprBase : public NodeWalker {
public:
  // type_in_expr_base_init.
  TypeInExprBase(TesselEnv_ptr env, TypeChecker_ptr type_checker, const char* name, int low,
                 std::size_t num, bool handle_null);

  Object_ptr copy() const override;
  // Pure in the base (unreachable-code stop): the sub-expression or Nil.
  virtual node_ptr find_type_in_expr(node_ptr expr, node_ptr context, SymbType_ptr type);

  TypeChecker_ptr type_checker = nullptr; // the checker served; not owned

protected:
  explicit TypeInExprBase(const TypeInExprBase* source);
};

node_ptr TypeInExprBase_find_type_in_expr(TypeInExprBase_ptr self, node_ptr expr, node_ptr context,
                                          SymbType_ptr type);
void TypeInExprBase_destroy(TypeInExprBase_ptr self);
void type_in_expr_base_copy_aux(const TypeInExprBase* self, TypeInExprBase_ptr copy);
TypeChecker_ptr type_in_expr_base_get_type_checker(TypeInExprBase_ptr self);
