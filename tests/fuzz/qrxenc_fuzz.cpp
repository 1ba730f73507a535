// Fuzz target of the SMT encoder's formula reader: the first byte picks the
// format (even: SMT-LIB 2, odd: SMT-LIB 1), the rest is the file read by
// QrxEnc_read_smt_formula over a small fixed model, whose solver variables
// (b__AT0, i__AT1, w__AT0, "a[1]__AT0", ...) the input may use. Any input
// gives a formula or an error, never a crash.
#include "fuzz_support.h"

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <string>

namespace {

const char MODEL[] = "MODULE main\n"
                     "VAR b : boolean; i : integer; x : real; r : 0..3; e : {red, green};\n"
                     "    w : unsigned word[4]; s : signed word[4]; a : array 0..1 of boolean;\n"
                     "    m : array word[2] of unsigned word[4];\n"
                     "FROZENVAR f : boolean;\n";

// The encoder over the fixed model, made on the first call.
QrxEnc_ptr encoder() {
  static QrxEnc_ptr enc = [] {
    TesselEnv_ptr env = fuzz::env();
    const std::string path =
        fuzz::write_file("model.smv", reinterpret_cast<const uint8_t*>(MODEL), sizeof MODEL - 1);
    const std::string cmd = "read_model -i " + path + "; flatten_hierarchy; encode_variables";
    if (Cmd_CommandExecute(env, cmd.c_str()) != 0) __builtin_trap();
    Quorix_init_opt(env);
    QrxEnc_ptr e =
        QrxEnc_create(static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER)), true);
    BaseEnc_commit_layer(BASE_ENC(e), "model");
    return e;
  }();
  return enc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  QrxEnc_ptr enc = encoder();
  const bool smtlib2 = data[0] % 2 == 0;
  const std::string path = fuzz::write_file("formula.smt", data + 1, size - 1);
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return 0;
  fuzz::guarded([&] { QrxEnc_read_smt_formula(enc, file, smtlib2); });
  std::fclose(file);
  return 0;
}
