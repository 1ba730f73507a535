// Shared by the SMT-LIB reader tests: an environment of the C interface
// made from a fresh configuration (with model generation on request), and
// the text of a malloc'd C string, freed.
#pragma once

#include "qrx/api/quorix.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// The answer of a script read into a fresh environment with model
// generation and the options given (name, value): 1, 0, -1, or -2 when the
// script is refused; *error gets the message of any answer but 1 and 0.
// on_sat, when given, reads the environment after a sat answer.
inline int solve_script(const std::string& script,
                        const std::vector<std::pair<const char*, const char*>>& options,
                        std::string* error, const std::function<void(qrx_env)>& on_sat = nullptr) {
  qrx_config cfg = qrx_create_config();
  qrx_set_option(cfg, "model_generation", "true");
  for (const auto& [name, value] : options)
    qrx_set_option(cfg, name, value);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  const qrx_term f = qrx_from_smtlib2(env, script.c_str());
  int r = -2;
  if (f != QRX_ERROR_TERM && qrx_assert_formula(env, f) == 0) r = qrx_solve(env);
  if (r < 0) *error = qrx_last_error_message(env);
  if (r == 1 && on_sat) on_sat(env);
  qrx_destroy_env(env);
  return r;
}

} // namespace qrx_test
