// An SMT encoder that also owns a theory-combination environment of the
// solver over its own solver environment. Predicates and formulas are
// encoded into terms with the encoder and then registered, assumed and
// checked incrementally through the solver's qrx_tcc_* operations on that
// environment. Words are always encoded through their Boolean bits.
//
//   TCCQrxEnc_ptr enc = TCCQrxEnc_create(bdd_enc, 0);
//   BaseEnc_commit_layer(BASE_ENC(enc), "model");
//   qrx_tcc_env tcc = TCCQrxEnc_get_tcc_environment(enc);
//   qrx_tcc_add_constraint(tcc, TCCQrxEnc_expr_to_term(enc, p));
//   TCCQrxEnc_destroy(enc);   // the TCC environment goes first
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

class TCCQrxEnc : public QrxEnc {
public:
  TCCQrxEnc(BddEnc_ptr bdd_enc, int tcc_option);
  ~TCCQrxEnc() override;

  qrx_tcc_env tcc_env = nullptr; // owned
};
typedef TCCQrxEnc* TCCQrxEnc_ptr;

// tcc_option is passed on to the solver, whose C API does not use it.
TCCQrxEnc_ptr TCCQrxEnc_create(BddEnc_ptr bdd_enc, int tcc_option);
void TCCQrxEnc_destroy(TCCQrxEnc_ptr self);
qrx_tcc_env TCCQrxEnc_get_tcc_environment(const TCCQrxEnc* self);
qrx_env TCCQrxEnc_get_qrx_environment(const TCCQrxEnc* self);
qrx_term TCCQrxEnc_expr_to_term(TCCQrxEnc_ptr self, node_ptr e);
