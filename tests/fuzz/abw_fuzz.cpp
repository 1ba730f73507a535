// Fuzz target of the ABW reader: the input bytes are read as an ABW file,
// once with the errors as data and once through the error manager; a read
// automaton is printed in both forms. Every input gives an automaton or a
// located error.
#include "fuzz_support.h"

#include "caldra/core/sugar/abw.h"

#include <cstdio>
#include <cstdlib>

namespace {

FILE* open_bytes(const uint8_t* data, size_t size) {
  static uint8_t nothing = 0; // the buffer of an empty input
  return fmemopen(size == 0 ? &nothing : const_cast<uint8_t*>(data), size, "r");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  FILE* f = open_bytes(data, size);
  AbwReadResult r = ABW_Read(f);
  std::fclose(f);
  if (r.automaton != nullptr) {
    (void)Sugar_AutomatonToText(r.automaton, 3);
    (void)Sugar_AutomatonToDot(r.automaton);
    Sugar_AutomatonFree(r.automaton);
  } else if (r.message.empty()) {
    std::abort(); // an error must say what it is
  }
  f = open_bytes(data, size);
  SugarAutomaton_ptr a = nullptr;
  fuzz::guarded([&] { a = ABW_ReadFromFile(env, f); });
  std::fclose(f);
  Sugar_AutomatonFree(a);
  fuzz::reset();
  return 0;
}
