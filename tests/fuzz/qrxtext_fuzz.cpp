// Fuzz target of the reader of the solver's native term text: the input, up
// to its first NUL byte, is read as a formula over a few declared
// variables and functions. A formula the reader takes must write back as a
// text that reads as the same term, unless the writer refuses it or writes
// a rational number (the reader takes no '/').
#include "caldra/core/quorix/enc/qrx_compat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

qrx_env text_env() {
  static qrx_env env = [] {
    qrx_config cfg = qrx_create_config();
    qrx_env e = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_type i = qrx_get_integer_type(e);
    qrx_type r = qrx_get_rational_type(e);
    qrx_type b = qrx_get_bool_type(e);
    qrx_declare_variable(e, "x__AT0", i);
    qrx_declare_variable(e, "y__AT1", i);
    qrx_declare_variable(e, "r", r);
    qrx_declare_variable(e, "p", b);
    qrx_declare_variable(e, "q", b);
    qrx_declare_variable(e, "\"a b\"", i);
    qrx_declare_uif(e, "f", i, 1, &i);
    qrx_type ii[2] = {i, i};
    qrx_declare_uif(e, "g", b, 2, ii);
    return e;
  }();
  return env;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qrx_env env = text_env();
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  qrx_term t = qrx_from_qrx_string(env, text.c_str());
  if (t == QRX_ERROR_TERM) return 0;
  char* written = qrx_term_pretty_repr(env, t);
  if (written == nullptr) return 0;
  const bool readable = std::strchr(written, '/') == nullptr;
  qrx_term back = readable ? qrx_from_qrx_string(env, written) : t;
  std::free(written);
  if (back != t) std::abort();
  return 0;
}
