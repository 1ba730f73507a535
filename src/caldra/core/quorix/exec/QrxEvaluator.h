// The evaluator of defines on trace steps over the SMT encoding: operator
// nodes whose operands are constants are rebuilt by the expression manager
// and, unless that already gives a constant, reduced to one by the SMT
// encoder's normaliser, so that defines over integers, reals and the
// extended operators evaluate where the framework's evaluator cannot.
//
//   TraceMgr_register_evaluator(tm, BASE_EVALUATOR(QrxEvaluator_create(enc)));
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/trace/exec/BaseEvaluator.h"

class QrxEvaluator : public BaseEvaluator {
public:
  void finalize(void* arg) override;
  node_ptr resolve(node_ptr expr) override;

  QrxEnc_ptr enc = nullptr; // not owned
};
typedef QrxEvaluator* QrxEvaluator_ptr;

#define QRX_EVALUATOR(x) (static_cast<QrxEvaluator_ptr>(x))

QrxEvaluator_ptr QrxEvaluator_create(QrxEnc_ptr enc);
void QrxEvaluator_destroy(QrxEvaluator_ptr self);
void qrx_evaluator_init(QrxEvaluator_ptr self, QrxEnc_ptr enc);
void qrx_evaluator_deinit(QrxEvaluator_ptr self);
