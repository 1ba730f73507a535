// The base evaluator of defines on trace steps.
#include "tessel/core/trace/exec/BaseEvaluator.h"

void BaseEvaluator::finalize(void*) {
  delete this;
}

BaseEvaluator_ptr BaseEvaluator_create() {
  return new BaseEvaluator();
}

void BaseEvaluator_destroy(BaseEvaluator_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}
