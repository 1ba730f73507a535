// The checker walker of core expressions ("Core SMV Type Checker", node
// types 133 to 269): constants, identifiers, boolean and temporal operators,
// arithmetic, comparisons, sets, case and if-then-else, next, words and word
// arrays, arrays, casts and type expressions. Extended checkers derive from
// it and pass every node type they do not handle themselves on to the
// checker_core_* functions below.
//
//   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(tc),
//                                    NODE_WALKER(CheckerCore_create(env)));
#pragma once

#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"

class CheckerCore;
typedef CheckerCore* CheckerCore_ptr;

#define CHECKER_CORE(x) (static_cast<CheckerCore_ptr>(x))
#define CHECKER_CORE_CHECK_INSTANCE(x) ((void)(x))

class CheckerCore : public CheckerBase {
public:
  // checker_core_init: a derived checker with the core operations.
  CheckerCore(TesselEnv_ptr env, const char* name, int low, std::size_t num);

  Object_ptr copy() const override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  void print_operator(FILE* file, node_ptr expr) override;

protected:
  explicit CheckerCore(const CheckerCore* source) : CheckerBase(source) {}
};

CheckerCore_ptr CheckerCore_create(TesselEnv_ptr env);
SymbType_ptr checker_core_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context);
bool checker_core_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation, node_ptr expr);
void checker_core_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr);
// True for a null range; otherwise both ends NUMBER nodes forming a
// non-negative subrange.
bool checker_core_check_range(CheckerBase_ptr self, node_ptr range);
