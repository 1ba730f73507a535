// Fuzz target of the shell: the input is a script of command lines, run by
// `source` from the scratch directory, where it is kept as in.cmd (so that a
// script may source itself) beside a small model, m.smv. Inputs that name paths outside the
// scratch directory ('/' or '~') are skipped: a script must not reach the
// rest of the file system. No process is launched (see fuzz_support.h).
// The extended checker's packages and commands are started as the tool
// starts them.
#include "fuzz_support.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/shell/cinit/caldraShell.h"

#include "tessel/shell/cmd/cmd.h"

#include <cstring>

namespace {

const char kModel[] = "MODULE main\n"
                      "VAR\n"
                      "  reset : boolean;\n"
                      "  b0 : boolean;\n"
                      "  b1 : boolean;\n"
                      "ASSIGN\n"
                      "  init(b0) := FALSE;\n"
                      "  init(b1) := FALSE;\n"
                      "  next(b0) := reset ? FALSE : !b0;\n"
                      "  next(b1) := reset ? FALSE : (b1 xor b0);\n"
                      "DEFINE\n"
                      "  full := b0 & b1;\n"
                      "LTLSPEC G (reset -> X !full)\n"
                      "INVARSPEC !(b1 & !b0 & reset & full)\n"
                      "PSLSPEC always (full -> next !full);\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (std::memchr(data, '/', size) != nullptr || std::memchr(data, '~', size) != nullptr) return 0;
  static const bool extended =
      (fuzz::add_layer(Caldra_Init, Caldra_Quit, Caldra_init_cmd, Caldra_quit_cmd), true);
  (void)extended;
  TesselEnv_ptr env = fuzz::env();
  fuzz::write_file("m.smv", reinterpret_cast<const uint8_t*>(kModel), sizeof(kModel) - 1);
  fuzz::write_file("in.cmd", data, size);
  fuzz::guarded_in_scratch_dir([&] { Cmd_CommandExecute(env, "source in.cmd"); });
  fuzz::reset_shell();
  return 0;
}
