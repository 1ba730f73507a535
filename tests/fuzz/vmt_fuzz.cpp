// Fuzz target of the engine's VMT-LIB and Horn-clause reader through its C
// interface: any script gives a model or an error text. A model read is
// written back; what is written must read again, and write again to the
// same text.
#include "qrx/ic3/api/qrxic3.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A model written, or "" when the writer refused it.
std::string written(qrx_ic3 h) {
  char* text = qrx_ic3_to_vmtlib(h);
  if (text == nullptr) return "";
  std::string out = text;
  qrx_free(text);
  return out;
}

struct Engine {
  Engine() {
    qrx_config cfg = qrx_create_config();
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    h = qrx_create_ic3(env);
  }
  ~Engine() {
    qrx_destroy_ic3(h);
    qrx_destroy_env(env);
  }
  qrx_env env;
  qrx_ic3 h;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (script.find('\0') != std::string::npos) return 0;
  Engine first;
  if (qrx_ic3_from_vmtlib(first.h, script.c_str()) != 0) {
    if (qrx_ic3_last_error_message(first.h) == nullptr) std::abort();
    return 0;
  }
  const std::string text = written(first.h);
  if (text.empty()) return 0;
  Engine second;
  if (qrx_ic3_from_vmtlib(second.h, text.c_str()) != 0) std::abort();
  const std::string again = written(second.h);
  Engine third;
  if (qrx_ic3_from_vmtlib(third.h, again.c_str()) != 0 || written(third.h) != again) std::abort();
  return 0;
}
