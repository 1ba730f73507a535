// Fuzz target of the solver on bit-vector scripts with arrays and
// uninterpreted functions: the input's bytes choose a script of the grammar
// of bv_script_grammar.h (an input that starts with '(' is taken as a
// script itself, so that a script that once failed can sit in the
// regression corpus), which is read, asserted and decided through the C
// interface with model generation on. Any answer or error is fine; a crash,
// a sanitizer report or a sat answer whose model has no value for a
// declared constant is a finding.
#include "bv_script_grammar.h"
#include "qrx/api/quorix.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script;
  if (size > 0 && data[0] == '(') {
    script.assign(reinterpret_cast<const char*>(data), size);
    script = script.c_str();
  } else {
    qrx_fuzz::ByteChoices choices(data, size);
    script = qrx_fuzz::bv_script(choices);
  }
  qrx_config cfg = qrx_create_config();
  qrx_set_option(cfg, "model_generation", "true");
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  const qrx_term f = qrx_from_smtlib2(env, script.c_str());
  if (f != QRX_ERROR_TERM && qrx_assert_formula(env, f) == 0 && qrx_solve(env) == QRX_SAT) {
    for (const char* name : {"x1", "x4", "x8", "y8", "p"}) {
      const qrx_decl d = qrx_find_decl(env, name);
      if (d == nullptr) continue;
      if (qrx_get_model_value(env, qrx_make_constant(env, d)) == QRX_ERROR_TERM) __builtin_trap();
    }
  }
  qrx_destroy_env(env);
  return 0;
}
