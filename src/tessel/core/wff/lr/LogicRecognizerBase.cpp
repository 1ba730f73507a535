// The base of logic recogniser walkers: a node walker that does not handle
// null nodes, with the recognize operation that derived recognisers supply.
#include "tessel/core/wff/lr/LogicRecognizerBase.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

LogicRecognizerBase::LogicRecognizerBase(TesselEnv_ptr env, const char* name, int low,
                                         std::size_t num)
    : NodeWalker(env, name, low, num, false) {}

LogicType LogicRecognizerBase::recognize(node_ptr, node_ptr) {
  ErrorMgr_internal_error(TesselEnv_errors(environment), "%s: Pure virtual method\n",
                          "logic_recognizer_base_recognize");
}

LogicType LogicRecognizerBase_recognize(LogicRecognizerBase_ptr self, node_ptr expression,
                                        node_ptr context) {
  return self->recognize(expression, context);
}
