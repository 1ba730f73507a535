// One SMT-LIB file through the solver's C API in a fresh environment of the
// default configuration: read, asserted, solved, the environment destroyed.
#pragma once

#include "qrx/api/quorix.h"

#include <cstdio>
#include <string>

namespace bench_support {

// The answer on the file: 1 sat, 0 unsat, -1 otherwise (unknown, or the
// file unread or refused).
inline int solve_smtlib2_file(const std::string& path) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  int answer = -1;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    qrx_term t = qrx_from_smtlib2_file(env, f);
    std::fclose(f);
    if (t != nullptr && qrx_assert_formula(env, t) == 0) answer = qrx_solve(env);
  }
  qrx_destroy_env(env);
  return answer;
}

} // namespace bench_support
