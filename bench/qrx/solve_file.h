// One SMT-LIB file through the solver's C API in a fresh environment of the
// default configuration: read, asserted, solved, the environment destroyed.
#pragma once

#include "qrx/api/quorix.h"

#include <cstdio>
#include <string>
#include <vector>

namespace bench_support {

// The answer on the file: 1 sat, 0 unsat, -1 otherwise (unknown, stopped,
// or the file unread or refused). With `stop`, the search polls it with
// `data` and stops once it answers nonzero; with `why`, an answer of -1
// leaves the solver's message there (its reason to give up, when it had
// one). Each of `options` ("name=value") is set on the configuration
// first; one the solver refuses answers -1 with its name in `why`.
inline int solve_smtlib2_file(const std::string& path, int (*stop)(void*) = nullptr,
                              void* data = nullptr, std::string* why = nullptr,
                              const std::vector<std::string>& options = {}) {
  qrx_config cfg = qrx_create_config();
  for (const std::string& o : options) {
    const std::size_t eq = o.find('=');
    if (eq == std::string::npos ||
        qrx_set_option(cfg, o.substr(0, eq).c_str(), o.substr(eq + 1).c_str()) != 0) {
      if (why != nullptr) *why = "option refused: " + o;
      qrx_destroy_config(cfg);
      return -1;
    }
  }
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  if (stop != nullptr) qrx_set_termination_test(env, stop, data);
  int answer = -1;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    qrx_term t = qrx_from_smtlib2_file(env, f);
    std::fclose(f);
    if (t != nullptr && qrx_assert_formula(env, t) == 0) answer = qrx_solve(env);
  }
  if (answer < 0 && why != nullptr) *why = qrx_last_error_message(env);
  qrx_destroy_env(env);
  return answer;
}

} // namespace bench_support
