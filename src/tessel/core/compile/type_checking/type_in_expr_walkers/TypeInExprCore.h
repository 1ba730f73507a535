// The type-in-expression walker of core expressions ("Type In Expr Core",
// node types 100 to 270 and null nodes), with a memo of answers that is
// cleared whenever the searched type changes.
//
//   TypeInExprCore_ptr w = TypeInExprCore_create(tc);
//   MasterNodeWalker_register_walker(type_checker_get_type_in_expr_walkers(tc),
//                                    NODE_WALKER(w));
#pragma once

#include "tessel/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase.h"
#include "tessel/core/utils/assoc.h"

class TypeInExprCore;
typedef TypeInExprCore* TypeInExprCore_ptr;

#define TYPE_IN_EXPR_CORE(x) (static_cast<TypeInExprCore_ptr>(x))
#define TYPE_IN_EXPR_CORE_CHECK_INSTANCE(x) ((void)(x))

class TypeInExprCore : public TypeInExprBase {
public:
  // type_in_expr_core_init.
  TypeInExprCore(TesselEnv_ptr env, TypeChecker_ptr type_checker, const char* name, int low,
                 std::size_t num, bool handle_null);
  // type_in_expr_core_deinit: frees the memo and the marker.
  ~TypeInExprCore() override;

  Object_ptr copy() const override;
  node_ptr find_type_in_expr(node_ptr expr, node_ptr context, SymbType_ptr type) override;

  hash_ptr memo = nullptr;          // key -> sub-expression found, or the marker
  SymbType_ptr last_type = nullptr; // the type last searched for
  node_ptr marker = nullptr;        // private unshared CONS(Nil, Nil), line -1

protected:
  explicit TypeInExprCore(const TypeInExprCore* source);
};

TypeInExprCore_ptr TypeInExprCore_create(TypeChecker_ptr type_checker);
void TypeInExprCore_destroy(TypeInExprCore_ptr self);
void type_in_expr_core_copy_aux(const TypeInExprCore* self, TypeInExprCore_ptr copy);
// True for the marker or a node equal to it in type, children and line.
bool type_in_expr_core_is_marker(TypeInExprCore_ptr self, node_ptr node);
