// One SMT-LIB file through the solver's C API in a fresh environment of the
// default configuration: read, asserted, solved, the environment destroyed.
#pragma once

#include "qrx/api/quorix.h"

#include <cstdio>
#include <string>

namespace bench_support {

// The answer on the file: 1 sat, 0 unsat, -1 otherwise (unknown, stopped,
// or the file unread or refused). With `stop`, the search polls it with
// `data` and stops once it answers nonzero; with `why`, an answer of -1
// leaves the solver's message there (its reason to give up, when it had
// one).
inline int solve_smtlib2_file(const std::string& path, int (*stop)(void*) = nullptr,
                              void* data = nullptr, std::string* why = nullptr) {
  qrx_config cfg = qrx_create_config();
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
