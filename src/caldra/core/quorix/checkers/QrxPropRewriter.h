// The property rewriter of the SMT checks: like the framework's rewriter it
// replaces the sub-formulae over input variables and next values (and, with
// kind 1, converts LTL safety properties into invariants) by monitor
// variables, but it works on the property's scalar machine only and commits
// the monitor layer to the SMT encodings too, so the SMT encoder can unroll
// the rewritten property.
//
//   QrxPropRewriter_ptr rw = QrxPropRewriter_create(env, prop, 1, 0, enc, nullptr);
//   Prop_ptr p = Prop_Rewriter_rewrite(rw);        // owned by the rewriter
//   ... check p ...
//   Prop_Rewriter_update_original_property(rw);    // status and trace back
//   QrxPropRewriter_destroy(rw);                   // the layer leaves every encoder
//
// Destruction takes the monitor layer out of both SMT encodings, the BDD
// encoding, the Boolean encodings and the symbol table.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/prob/prop/Prop_Rewriter.h"

class QrxPropRewriter : public Prop_Rewriter {
public:
  QrxPropRewriter(TesselEnv_ptr env, Prop_ptr prop, int method, int kind, QrxEnc_ptr enc,
                  QrxEnc_ptr enc2);
  // qrx_prop_rewriter_deinit.
  ~QrxPropRewriter() override;

  Prop_ptr rewrite() override;

  QrxEnc_ptr qrx_enc;  // not owned
  QrxEnc_ptr qrx_enc2; // a second encoding that also gets the layer, or null; not owned
};
typedef QrxPropRewriter* QrxPropRewriter_ptr;

// kind: 0 the standard rewriting, 1 LTL properties into invariants where
// possible. The base works over the BDD encoding of enc.
QrxPropRewriter_ptr QrxPropRewriter_create(TesselEnv_ptr env, Prop_ptr prop, int method, int kind,
                                           QrxEnc_ptr enc, QrxEnc_ptr enc2);
void qrx_prop_rewriter_init(QrxPropRewriter_ptr self, QrxEnc_ptr enc, QrxEnc_ptr enc2);
void qrx_prop_rewriter_deinit(QrxPropRewriter_ptr self);
// Destroys the rewriter and, when it made one, removes its layer from the
// symbol table.
void QrxPropRewriter_destroy(QrxPropRewriter_ptr self);
