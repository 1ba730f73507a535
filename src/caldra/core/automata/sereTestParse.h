// The parse record shared by the scanner and the parser of SERE test files
// (templates of SEREs whose leaves are ~pattern~ names).
#pragma once

#include "tessel/core/node/node.h"

#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

namespace seretest {

struct Parse {
  TesselEnv_ptr env = nullptr;
  void* scanner = nullptr;
  node_ptr result = Nil;
  bool failed = false;
  std::string last_text; // the text of the current token, for messages
};

} // namespace seretest
