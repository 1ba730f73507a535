// Fuzz target of the predicate abstraction's two input files: the input is
// written as a precision file (first byte even) or as a variable order file
// of the hybrid engine (first byte odd), the rest of it being the file, and
// the abstract model is built from it over a model with integer, Boolean
// and range variables. Each input gives an abstract model or a located
// message, and the abstraction is taken apart again. The model is read
// once and kept across runs.
#include "fuzz_support.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/shell/cinit/caldraShell.h"

#include "tessel/shell/cmd/cmd.h"

#include <string>

namespace {

constexpr char kModel[] = "MODULE main\n"
                          "VAR x : integer; b : boolean; k : 0..3; i : integer;\n"
                          "IVAR u : boolean;\n"
                          "INIT x = 0 & b & k = 0\n"
                          "TRANS next(x) = x + 1 & next(b) = !b & next(k) = (k + 1) mod 4 & "
                          "next(i) = i\n"
                          "PRED x < 5;\nPRED x = 0;\nPRED i < x;\nMIRROR b;\nMIRROR k;\n";

TesselEnv_ptr built() {
  static TesselEnv_ptr env = [] {
    fuzz::add_layer(Caldra_Init, Caldra_Quit, Caldra_init_cmd, Caldra_quit_cmd);
    TesselEnv_ptr e = fuzz::read_model("abs.smv", kModel, "go_qrx");
    fuzz::guarded([&] { Cmd_CommandExecute(e, "config_abstraction -a bddarray -b 1"); });
    return e;
  }();
  return env;
}

void run(TesselEnv_ptr env, const std::string& commands) {
  fuzz::guarded([&] { Cmd_CommandExecute(env, commands.c_str()); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TesselEnv_ptr env = built();
  const bool order = (data[0] & 1) != 0;
  const std::string path = fuzz::write_file(order ? "in.ord" : "in.prec", data + 1, size - 1);
  if (order) {
    run(env, "set abstraction.hybrid.inputorderfile " + path);
    run(env, "add_abstraction_preds -a");
    run(env, "build_abstract_model");
    run(env, "unset abstraction.hybrid.inputorderfile");
  } else {
    run(env, "add_abstraction_preds -i " + path);
    run(env, "build_abstract_model");
  }
  run(env, "quit_abstraction");
  return 0;
}
