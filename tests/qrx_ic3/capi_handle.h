// A solver environment with an SMT IC3 handle over it, both released at
// the end of the scope: the base of the C interface's test fixtures.
#pragma once

#include "qrx/ic3/api/qrxic3.h"

namespace qrx_ic3_test {

struct CapiHandle {
  CapiHandle() {
    qrx_config cfg = qrx_create_config();
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    h = qrx_create_ic3(env);
  }
  ~CapiHandle() {
    qrx_destroy_ic3(h);
    qrx_destroy_env(env);
  }
  CapiHandle(const CapiHandle&) = delete;
  CapiHandle& operator=(const CapiHandle&) = delete;

  qrx_env env;
  qrx_ic3 h;
};

} // namespace qrx_ic3_test
