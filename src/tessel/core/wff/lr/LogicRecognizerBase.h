// The base of logic recogniser walkers: a node walker (not handling null
// nodes) with one virtual operation, recognize.
//
//   class MyRecognizer : public LogicRecognizerBase {
//     LogicType recognize(node_ptr e, node_ptr ctx) override { ... }
//   };
//   MasterNodeWalker_register_walker(master, new MyRecognizer(env, ...));
#pragma once

#include "tessel/core/node/NodeWalker.h"
#include "tessel/core/wff/lr/MasterLogicRecognizer.h"

class LogicRecognizerBase;
typedef LogicRecognizerBase* LogicRecognizerBase_ptr;

#define LOGIC_RECOGNIZER_BASE(x) (static_cast<LogicRecognizerBase_ptr>(x))
#define LOGIC_RECOGNIZER_BASE_CHECK_INSTANCE(x) ((void)(x))

class LogicRecognizerBase : public NodeWalker {
public:
  // logic_recognizer_base_init; the destructor is logic_recognizer_base_deinit.
  LogicRecognizerBase(TesselEnv_ptr env, const char* name, int low, std::size_t num);

  // Pure in the base: calling it is the internal error
  // "%s: Pure virtual method\n" with "logic_recognizer_base_recognize".
  virtual LogicType recognize(node_ptr expression, node_ptr context);

protected:
  explicit LogicRecognizerBase(const LogicRecognizerBase* source) : NodeWalker(source) {}
};

// Calls the walker's recognize operation.
LogicType LogicRecognizerBase_recognize(LogicRecognizerBase_ptr self, node_ptr expression,
                                        node_ptr context);
