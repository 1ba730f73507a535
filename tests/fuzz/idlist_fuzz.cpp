// Fuzz target of the identifier-list reader: the input (up to its first NUL
// byte) is read as a list of identifiers.
#include "fuzz_support.h"

#include "tessel/core/parser/idlist/ParserIdList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  const std::string ids = fuzz::text(data, size);
  ParserIdList_ptr reader = ParserIdList_create(env);
  fuzz::guarded([&] { ParserIdList_parse_from_string(reader, ids.c_str()); });
  ParserIdList_destroy(reader);
  fuzz::reset();
  return 0;
}
