// The SMT encoder with a theory-combination environment.
#include "caldra/core/quorix/enc/TCCQrxEnc.h"

#include "caldra/core/quorix/enc/qrx_compat.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {
// The theory that the theory-combination environment is told about (the
// call only answers a fixed value).
constexpr int TCC_THEORY = 4;
} // namespace

// The base constructor runs first and sets up env, from which the theory-combination environment
// is then made. Native word support is switched off and the theory is added after that environment
// is known to exist.
TCCQrxEnc::TCCQrxEnc(BddEnc_ptr bdd_enc, int tcc_option) : QrxEnc(bdd_enc, false, true, nullptr) {
  (void)tcc_option;
  tcc_env = qrx_create_tcc_env(env);
  if (tcc_env == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(environment),
                            "TCCQrxEnc: the solver refused the theory-combination environment");
  QrxEnc_set_native_word_support(this, false);
  qrx_tcc_add_theory(tcc_env, TCC_THEORY);
}

TCCQrxEnc::~TCCQrxEnc() {
  // A derived destructor runs before its base, so tcc_env is destroyed while the base part that
  // holds env is still alive.
  qrx_destroy_tcc_env(tcc_env);
}

TCCQrxEnc_ptr TCCQrxEnc_create(BddEnc_ptr bdd_enc, int tcc_option) {
  return new TCCQrxEnc(bdd_enc, tcc_option);
}

void TCCQrxEnc_destroy(TCCQrxEnc_ptr self) {
  QrxEnc_destroy(self);
}

qrx_tcc_env TCCQrxEnc_get_tcc_environment(const TCCQrxEnc* self) {
  return self->tcc_env;
}

// This is the plain solver environment of the base encoder, distinct from tcc_env.
qrx_env TCCQrxEnc_get_qrx_environment(const TCCQrxEnc* self) {
  return QrxEnc_get_environment(self);
}

qrx_term TCCQrxEnc_expr_to_term(TCCQrxEnc_ptr self, node_ptr e) {
  return QrxEnc_expr_to_term(self, e);
}
