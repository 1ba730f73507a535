// The type checker of the pattern kinds: the formulas P and S Boolean, the
// bounds Boolean or integer, a delayed event a Boolean event with an integer
// delay; a pattern that keeps these rules is Boolean.
#pragma once

#include "tessel/core/compile/type_checking/checkers/CheckerBase.h"

class CheckerPatterns : public CheckerBase {
public:
  explicit CheckerPatterns(TesselEnv_ptr env);
  Object_ptr copy() const override;
  SymbType_ptr check_expression(node_ptr expr, node_ptr context) override;
  bool viol_handler(TypeSystemViolation violation, node_ptr expr) override;
  void print_operator(FILE* file, node_ptr expr) override;

protected:
  explicit CheckerPatterns(const CheckerPatterns* source) : CheckerBase(source) {}
};

CheckerBase_ptr CheckerPatterns_create(TesselEnv_ptr env);
