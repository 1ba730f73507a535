// The batch run: read, flatten, encode, build and check the model given on
// the command line. Each step joins as the package that performs it is built;
// until the model reader exists a run with an input file stops with a clear
// message.
#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/cinit/cinit.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void abort_batch() {
  std::fprintf(stderr, "\nAborting batch mode\n");
  std::fflush(nullptr);
  std::exit(1);
}

} // namespace

void CInit_batch_run(TesselEnv_ptr env, bool (*)(TesselEnv_ptr)) {
  const char* input_file = static_cast<const char*>(TesselEnv_get_value(env, "input_file"));
  if (input_file == nullptr) {
    std::fprintf(stderr, "Input file is (null). You must set the input file before.\n");
    abort_batch();
  }
  std::fprintf(stderr, "%s: cannot read \"%s\": this version cannot read models yet.\n",
               TesselCore_get_tool_name(), input_file);
  abort_batch();
}

void CInit_batch_main(TesselEnv_ptr env) {
  CInit_batch_run(env, nullptr);
}
