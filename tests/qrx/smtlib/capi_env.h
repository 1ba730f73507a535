// Shared by the SMT-LIB reader tests: an environment of the C interface
// made from a fresh configuration (with model generation on request), and
// the text of a malloc'd C string, freed.
#pragma once

#include "qrx/api/quorix.h"

#include <string>

namespace qrx_test {

struct CApiEnv {
  qrx_env env;
  explicit CApiEnv(bool models = false) {
    qrx_config cfg = qrx_create_config();
    if (models) qrx_set_option(cfg, "model_generation", "true");
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
  }
  ~CApiEnv() { qrx_destroy_env(env); }
  CApiEnv(const CApiEnv&) = delete;
  CApiEnv& operator=(const CApiEnv&) = delete;
};

// The text, or "" for null; the text is freed.
inline std::string take(char* text) {
  std::string s = text == nullptr ? "" : text;
  qrx_free(text);
  return s;
}

} // namespace qrx_test
