// The scalar machine as the SMT executors and the SMT simulation read it:
// its sections (a missing section, or a missing machine, is TRUE), the
// transition constraint (INVAR and TRANS) and next(INVAR), and the
// rigid-function values a trace carries.
//
//   QrxMachine m = QrxMachine_of(fsm, em);
//   QrxEnc_assert_expr(enc, QrxMachine_transition(m, em, st));
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/trace/Trace.h"

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;

struct QrxMachine {
  node_ptr init;
  node_ptr invar;
  node_ptr trans;
};

QrxMachine QrxMachine_of(SexpFsm_ptr fsm, ExprMgr_ptr em);
// (INVAR and TRANS) and next(INVAR).
node_ptr QrxMachine_transition(const QrxMachine& m, ExprMgr_ptr em, SymbTable_ptr st);
// The conjunction of the trace's rigid-function equalities, in list order.
node_ptr Qrx_trace_rigid_values(Trace_ptr trace, ExprMgr_ptr em);
