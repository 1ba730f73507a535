// Machine sections, transition constraint and initial condition for the SMT
// executors and simulation.
#include "caldra/core/quorix/exec/QrxMachine.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

node_ptr section(ExprMgr_ptr em, node_ptr s) {
  return s == Nil ? ExprMgr_true(em) : s;
}

// A finite variable held by the Boolean encoder as a scalar: its bits can
// take codes that name no value.
bool has_mask(QrxEnc_ptr enc, node_ptr var) {
  SymbType_ptr type = SymbTable_get_var_type(enc->symb_table, var);
  return !SymbType_is_infinite_precision(type) && !SymbType_is_intarray(type) &&
         !SymbType_is_wordarray(type) && BoolEnc_is_var_scalar(enc->bool_enc, var);
}

} // namespace

QrxMachine QrxMachine_of(SexpFsm_ptr fsm, ExprMgr_ptr em) {
  if (fsm == nullptr) return {ExprMgr_true(em), ExprMgr_true(em), ExprMgr_true(em)};
  return {section(em, SexpFsm_get_init(fsm)), section(em, SexpFsm_get_invar(fsm)),
          section(em, SexpFsm_get_trans(fsm))};
}

node_ptr QrxMachine_transition(const QrxMachine& m, ExprMgr_ptr em, SymbTable_ptr st) {
  return ExprMgr_and(em, ExprMgr_and(em, m.invar, m.trans), ExprMgr_next(em, m.invar, st));
}

node_ptr QrxMachine_initial_at_0(QrxEnc_ptr enc, SexpFsm_ptr fsm) {
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  SymbTable_ptr st = enc->symb_table;
  const QrxMachine m = QrxMachine_of(fsm, em);
  node_ptr masks = ExprMgr_true(em);
  if (fsm != nullptr) {
    NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
    for (ListIter_ptr i = NodeList_get_first_iter(vars); !ListIter_is_end(i);
         i = ListIter_get_next(i)) {
      node_ptr v = NodeList_get_elem_at(vars, i);
      if (SymbTable_is_symbol_state_frozen_var(st, v) && has_mask(enc, v))
        masks = ExprMgr_and(em, masks, BoolEnc_get_var_mask(enc->bool_enc, v));
    }
  }
  return ExprMgr_attime(em, ExprMgr_and(em, m.init, ExprMgr_and(em, masks, m.invar)), 0, st);
}

node_ptr Qrx_trace_rigid_values(Trace_ptr trace, ExprMgr_ptr em) {
  node_ptr r = ExprMgr_true(em);
  NodeList_ptr values = Trace_rigidfunctions_get_values(trace);
  for (ListIter_ptr i = NodeList_get_first_iter(values); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    r = ExprMgr_and(em, r, NodeList_get_elem_at(values, i));
  NodeList_destroy(values);
  return r;
}
