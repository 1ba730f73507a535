// Evaluating defines on trace steps with the SMT encoder's normaliser.
#include "caldra/core/quorix/exec/QrxEvaluator.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnvServices.h"

// The object must come from new, because finalize ends with delete.
QrxEvaluator_ptr QrxEvaluator_create(QrxEnc_ptr enc) {
  auto* self = new QrxEvaluator();
  qrx_evaluator_init(self, enc);
  return self;
}

void QrxEvaluator_destroy(QrxEvaluator_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void qrx_evaluator_init(QrxEvaluator_ptr self, QrxEnc_ptr enc) {
  base_evaluator_init(self);
  self->enc = enc;
}

// Undoes the initialisation in reverse order. The encoder is only forgotten, not destroyed.
void qrx_evaluator_deinit(QrxEvaluator_ptr self) {
  self->enc = nullptr;
  base_evaluator_deinit(self);
}

void QrxEvaluator::finalize(void*) {
  qrx_evaluator_deinit(this);
  delete this;
}

node_ptr QrxEvaluator::resolve(node_ptr expr) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  // The rebuild may already fold constant operands into a constant.
  node_ptr r = ExprMgr_resolve(TesselEnv_exprs(env), st, node_get_type(expr), car(expr), cdr(expr));
  switch (node_get_type(r)) {
  case FALSEEXP:
  case TRUEEXP:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case UNION:
  case UMINUS:
  case DOT:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    // These kinds count as finished and go back unchanged, without involving the solver encoding.
    return r;
  default:
    // Anything else is still an operator over constants, which the normaliser reduces.
    return QrxEnc_normalize_expr(enc, r);
  }
}
