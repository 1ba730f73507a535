// Fuzz target of the XML trace loader: a small model is built, the input is
// written to a file and read with `read_trace`; a trace that loads is shown
// and executed, so that what the loader accepts meets its users.
#include "fuzz_support.h"

#include "tessel/shell/cmd/cmd.h"

#include <cstring>
#include <string>

namespace {

const char MODEL[] = "MODULE main\n"
                     "IVAR i : boolean;\n"
                     "VAR x : 0..3; b : boolean; w : unsigned word[3];\n"
                     "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
                     "DEFINE d := x = 2;\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  const std::string model =
      fuzz::write_file("model.smv", reinterpret_cast<const uint8_t*>(MODEL), std::strlen(MODEL));
  const std::string trace = fuzz::write_file("trace.xml", data, size);
  fuzz::guarded([&] {
    if (Cmd_CommandExecute(env, ("read_model -i " + model).c_str()) != 0) return;
    if (Cmd_CommandExecute(env, "go") != 0) return;
    if (Cmd_CommandExecute(env, ("read_trace " + trace).c_str()) != 0) return;
    Cmd_CommandExecute(env, "show_traces -a");
    Cmd_CommandExecute(env, "execute_traces -a");
  });
  fuzz::reset();
  return 0;
}
