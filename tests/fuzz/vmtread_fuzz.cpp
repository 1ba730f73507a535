// Fuzz target of reading VMT-LIB files as models of the checker: the input
// gives a model or an "ERROR: " message, and after a refusal the
// environment must still read a valid file.
#include "fuzz_support.h"

#include "caldra/core/ic3/ic3_smt.h"

#include <cstdio>
#include <string>

namespace {

const char VALID[] = "(declare-fun x () Int) (declare-fun x.n () Int)\n"
                     "(define-fun s () Int (! x :next x.n))\n"
                     "(define-fun i () Bool (! (= x 0) :init))\n"
                     "(define-fun t () Bool (! (= x.n (+ x 1)) :trans))\n"
                     "(define-fun p () Bool (! (< x 3) :invar-property 0))\n";

int read(TesselEnv_ptr env, const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_file("model.vmt", data, size);
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 1;
  int result = 1;
  if (fuzz::guarded([&] { result = Ic3_smt_read_vmt(env, f, path.c_str()); }) != 0) result = 1;
  std::fclose(f);
  return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  if (read(env, data, size) == 0) {
    fuzz::reset();
    return 0;
  }
  if (read(env, reinterpret_cast<const uint8_t*>(VALID), sizeof VALID - 1) != 0) __builtin_trap();
  fuzz::reset();
  return 0;
}
