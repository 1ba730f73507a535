// Fuzz target of the model reader and the flattener: the input is one or
// more model texts separated by NUL bytes; each is read with `read_model`,
// flattened with `flatten_hierarchy` and thrown away with a reset, in turn,
// so that state one model leaves behind meets the next.
#include "fuzz_support.h"

#include "tessel/shell/cmd/cmd.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  const uint8_t* end = data + size;
  for (int model = 0; model < 3 && data <= end; ++model) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, end - data));
    const uint8_t* stop = nul != nullptr ? nul : end;
    const std::string read = "read_model -i " + fuzz::write_file("model.smv", data, stop - data);
    fuzz::guarded([&] {
      if (Cmd_CommandExecute(env, read.c_str()) == 0) Cmd_CommandExecute(env, "flatten_hierarchy");
    });
    fuzz::reset();
    data = stop + 1;
  }
  return 0;
}
