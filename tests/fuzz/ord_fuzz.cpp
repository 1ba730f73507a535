// Fuzz target of the variable-ordering reader: the input (up to its first
// NUL byte) is read as an ordering text.
#include "fuzz_support.h"

#include "tessel/core/parser/ord/ParserOrd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  const std::string order = fuzz::text(data, size);
  ParserOrd_ptr reader = ParserOrd_create(env);
  fuzz::guarded([&] { ParserOrd_parse_from_string(reader, order.c_str()); });
  ParserOrd_destroy(reader);
  fuzz::reset();
  return 0;
}
