// Fuzz target of the abstraction-problem reader: the input bytes are read as
// a ".aprob" file and, up to their first NUL byte, as a text. Every input
// gives a problem record or a located error, never a crash.
#include "fuzz_support.h"

#include "caldra/core/qe/utils/ParserAprob.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  static uint8_t nothing = 0; // the buffer of an empty input
  FILE* f = fmemopen(size == 0 ? &nothing : const_cast<uint8_t*>(data), size, "r");
  node_ptr problem = Nil;
  fuzz::guarded([&] {
    if (ParserAprob_parse_from_file(env, &problem, f) == 0 && problem == Nil) std::abort();
  });
  std::fclose(f);
  const std::string text = fuzz::text(data, size);
  problem = Nil;
  fuzz::guarded([&] {
    if (ParserAProb_parse_from_string(env, &problem, text.c_str()) == 0 && problem == Nil)
      std::abort();
  });
  fuzz::reset();
  return 0;
}
