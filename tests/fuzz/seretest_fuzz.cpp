// Fuzz target of the SERE test-file reader: the input bytes are read as a
// template file, which gives a list of templates (each element a SERE node)
// or a reported parse error, never a crash.
#include "fuzz_support.h"

#include "caldra/core/automata/AutomataTest.h"

#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  static uint8_t nothing = 0; // the buffer of an empty input
  FILE* f = fmemopen(size == 0 ? &nothing : const_cast<uint8_t*>(data), size, "r");
  node_ptr list = Nil;
  fuzz::guarded([&] { list = automata_sere_test_util_parse_test_sere_file(env, f); });
  std::fclose(f);
  for (node_ptr l = list; l != Nil; l = cdr(l))
    if (car(l) == Nil) std::abort(); // every template is a SERE

  fuzz::reset();
  return 0;
}
