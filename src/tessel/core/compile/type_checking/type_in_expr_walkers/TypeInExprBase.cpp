// The base of the type-in-expression walkers: the checker they serve and
// the pure search operation.
#include "tessel/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase.h"

#include "tessel/core/utils/error_stops.h"

// Ties a node walker to the type checker it serves and supplies what derived walkers build on:
// virtual dispatch of the search, the copy step and access to the checker. The base cannot search
// by itself.
TypeInExprBase::TypeInExprBase(TesselEnv_ptr env, TypeChecker_ptr checker, const char* name,
                               int low, std::size_t num, bool handle_null)
    : NodeWalker(env, name, low, num, handle_null), type_checker(checker) {}

// Leaves type_checker null; the copy is usable only after type_in_expr_base_copy_aux has run on
// it, as copy() does.
TypeInExprBase::TypeInExprBase(const TypeInExprBase* source) : NodeWalker(source) {}

Object_ptr TypeInExprBase::copy() const {
  auto* copy = new TypeInExprBase(this);
  type_in_expr_base_copy_aux(this, copy);
  return copy;
}

node_ptr TypeInExprBase::find_type_in_expr(node_ptr, node_ptr, SymbType_ptr) {
  // Reached only if a derived walker does not override the search.
  error_unreachable_code();
}

node_ptr TypeInExprBase_find_type_in_expr(TypeInExprBase_ptr self, node_ptr expr, node_ptr context,
                                          SymbType_ptr type) {
  return self->find_type_in_expr(expr, context, type);
}

void TypeInExprBase_destroy(TypeInExprBase_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void type_in_expr_base_copy_aux(const TypeInExprBase* self, TypeInExprBase_ptr copy) {
  // The walker part is copied first, then the checker pointer. Both walkers end up serving the
  // same checker, which neither owns.
  node_walker_copy_aux(self, copy);
  copy->type_checker = self->type_checker;
}

TypeChecker_ptr type_in_expr_base_get_type_checker(TypeInExprBase_ptr self) {
  return self->type_checker;
}
