// Fuzz target of reading AIGER files as models: the first byte chooses the
// flags of read_aiger_model (bit 0: -r, bit 1: -m), the rest is one or two
// AIGER files separated by a NUL byte, each read in turn and thrown away
// with a reset. A file gives a model or a message; after a refusal the
// environment must read a valid file.
#include "fuzz_support.h"

#include "caldra/core/aig/aig.h"
#include "caldra/shell/aig/aigCmd.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstring>
#include <string>

namespace {

const char VALID[] = "aag 3 1 1 1 1\n2\n4 6\n4\n6 2 5\n";

int read(TesselEnv_ptr env, const std::string& command) {
  int result = 1;
  if (fuzz::guarded([&] { result = Cmd_CommandExecute(env, command.c_str()); }) != 0) return 1;
  return result;
}

void throw_away(TesselEnv_ptr env) {
  Aig_quit(env);
  fuzz::reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  static const bool started = [&] {
    Aig_init(env);
    Aig_init_cmd(env);
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  std::string flags;
  if (data[0] & 1) flags += "-r ";
  if (data[0] & 2) flags += "-m ";
  const uint8_t* end = data + size;
  data += 1;
  for (int file = 0; file < 2 && data <= end; ++file) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, end - data));
    const uint8_t* stop = nul != nullptr ? nul : end;
    const std::string path = fuzz::write_file("model.aag", data, stop - data);
    if (read(env, "read_aiger_model " + flags + "-i " + path) != 0) {
      const std::string valid =
          fuzz::write_file("valid.aag", reinterpret_cast<const uint8_t*>(VALID), sizeof VALID - 1);
      if (read(env, "read_aiger_model " + flags + "-i " + valid) != 0) __builtin_trap();
    }
    throw_away(env);
    data = stop + 1;
  }
  return 0;
}
