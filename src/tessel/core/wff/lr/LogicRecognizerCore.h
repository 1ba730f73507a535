// The recogniser of core expressions (node types 133 to 269), named
// "Core WFF Logic Recognizer": temporal operators decide the kind at once,
// other operators merge the kinds of their operands.
//
//   MasterNodeWalker_register_walker(master, LogicRecognizerCore_create(env));
#pragma once

#include "tessel/core/wff/lr/LogicRecognizerBase.h"

class LogicRecognizerCore;
typedef LogicRecognizerCore* LogicRecognizerCore_ptr;

#define LOGIC_RECOGNIZER_CORE(x) (static_cast<LogicRecognizerCore_ptr>(x))
#define LOGIC_RECOGNIZER_CORE_CHECK_INSTANCE(x) ((void)(x))

class LogicRecognizerCore : public LogicRecognizerBase {
public:
  // logic_recognizer_core_init; the destructor is logic_recognizer_core_deinit.
  LogicRecognizerCore(TesselEnv_ptr env, const char* name, int low, std::size_t num);

  LogicType recognize(node_ptr expression, node_ptr context) override;
  Object_ptr copy() const override;

protected:
  explicit LogicRecognizerCore(const LogicRecognizerCore* source) : LogicRecognizerBase(source) {}
};

LogicRecognizerCore_ptr LogicRecognizerCore_create(TesselEnv_ptr env);
