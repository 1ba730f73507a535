// The evaluator of defines on trace steps that the trace manager holds: the
// base class, which later evaluators derive from and the manager owns once
// registered.
#pragma once

#include "tessel/core/utils/object.h"

class BaseEvaluator : public Object {
public:
  void finalize(void* arg) override;
};
typedef BaseEvaluator* BaseEvaluator_ptr;

BaseEvaluator_ptr BaseEvaluator_create();
void BaseEvaluator_destroy(BaseEvaluator_ptr self);
