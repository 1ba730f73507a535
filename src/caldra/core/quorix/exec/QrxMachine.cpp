// Machine sections and transition constraint for the SMT executors and
// simulation.
#include "caldra/core/quorix/exec/QrxMachine.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Replaces a missing section by TRUE, the neutral element of a conjunction, so callers can join
// sections without testing for Nil.
node_ptr section(ExprMgr_ptr em, node_ptr s) {
  return s == Nil ? ExprMgr_true(em) : s;
}

} // namespace

QrxMachine QrxMachine_of(SexpFsm_ptr fsm, ExprMgr_ptr em) {
  if (fsm == nullptr) return {ExprMgr_true(em), ExprMgr_true(em), ExprMgr_true(em)};
  return {section(em, SexpFsm_get_init(fsm)), section(em, SexpFsm_get_invar(fsm)),
          section(em, SexpFsm_get_trans(fsm))};
}

// INVAR appears twice, once for the state the transition leaves and once, through next, for the
// state it enters.
node_ptr QrxMachine_transition(const QrxMachine& m, ExprMgr_ptr em, SymbTable_ptr st) {
  return ExprMgr_and(em, ExprMgr_and(em, m.invar, m.trans), ExprMgr_next(em, m.invar, st));
}

node_ptr Qrx_trace_rigid_values(Trace_ptr trace, ExprMgr_ptr em) {
  // Starting from TRUE makes a trace without rigid-function values give a constraint that
  // restricts nothing.
  node_ptr r = ExprMgr_true(em);
  NodeList_ptr values = Trace_rigidfunctions_get_values(trace);
  for (ListIter_ptr i = NodeList_get_first_iter(values); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    r = ExprMgr_and(em, r, NodeList_get_elem_at(values, i));
  // The list was obtained for this call and is released here; the conjunction keeps the
  // expressions.
  NodeList_destroy(values);
  return r;
}
