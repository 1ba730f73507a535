// Fuzz target of the PSL reader: the input (up to its first NUL byte) is
// read as one property from a string.
#include "fuzz_support.h"

#include "tessel/core/parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  const std::string property = fuzz::text(data, size);
  const char* words[] = {property.c_str()};
  fuzz::guarded([&] {
    node_ptr result = Nil;
    Parser_read_psl_from_string(env, 1, words, &result);
  });
  fuzz::reset();
  return 0;
}
