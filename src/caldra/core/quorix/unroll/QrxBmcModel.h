// The scalar model unrolled in time, the formulas that SMT bounded model
// checking, the IC3 front ends and the SMT monitors build their problems
// from: each bounded problem is an expression whose variables carry
// explicit times (ATTIME(e, t), written e[t]), which the SMT encoder turns
// into terms over its timed solver variables. Connectives are built with the expression
// manager's simplifying constructors, so a conjunction with true or a
// disjunction with false folds and callers may test for the constants.
//
//   node_ptr path = QrxBmc_Model_GetPathWithInit(enc, fsm, 3); // Init at 0, steps 0..2
//   node_ptr fair = QrxBmc_Model_GetFairness(enc, fsm, 3, 1);  // each justice at 1..2
//   QrxEnc_assert_expr(enc, ExprMgr_and(em, path, fair));
//
// The step at time t is ((Trans & Invar) & next(Invar)) & M at t, where M
// keeps the Boolean codes of every finite scalar variable valid: an input
// variable at the current time of the step, a state or frozen variable at
// both ends. The bound k counts transitions (states 0..k); loopbacks are
// absolute or one of the framework's markers.
#pragma once

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"

class BoolEncClient;
typedef BoolEncClient* BoolEncClient_ptr;
class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

// ---- time ----------------------------------------------------------------
// e[t].
node_ptr QrxBmc_untimed_expr_to_time(ExprMgr_ptr mgr, node_ptr e, int t);
// next(e).
node_ptr QrxBmc_shift_curr_to_next(ExprMgr_ptr mgr, node_ptr e);
// e[a] & ... & e[b]; true when b < a.
node_ptr QrxBmc_untimed_to_timed_and_interval(ExprMgr_ptr mgr, node_ptr e, int a, int b);
// e[a] | (e[a + 1] | ( ... | false)); false when b < a.
node_ptr QrxBmc_untimed_to_timed_or_interval(ExprMgr_ptr mgr, node_ptr e, int a, int b);

// ---- the model in time ----------------------------------------------------
// The first argument is any client of the environment's Boolean encoding
// (in practice the SMT encoder of the check).
//
// The conjunction of the code masks of the finite scalar state and frozen
// variables (untimed); true when there is none.
node_ptr qrx_bmc_model_get_var_masks(BoolEncClient_ptr bool_enc, SexpFsm_ptr fsm);
// The same over the input variables too.
node_ptr qrx_bmc_model_get_all_var_masks(BoolEncClient_ptr bool_enc, SexpFsm_ptr fsm);
// (Init & (masks & Invar)) at time 0 / at time i.
node_ptr QrxBmc_Model_GetInit0(BoolEncClient_ptr enc, SexpFsm_ptr fsm);
node_ptr QrxBmc_Model_GetInitI(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int i);
// (masks & Invar) at time t.
node_ptr QrxBmc_Model_GetInvarAtTime(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int t);
// Trans at time t, without invariants or masks.
node_ptr QrxBmc_Model_GetTransAtTime(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int t);
// The steps at times a .. b - 1; true when b <= a.
node_ptr QrxBmc_Model_GetUnrolling(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int a, int b);
node_ptr QrxBmc_Model_GetPathNoInit(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int k);
// The steps 0 .. k - 1 and the initial formula at time 0.
node_ptr QrxBmc_Model_GetPathWithInit(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int k);
// True without (propositional) justice constraints; otherwise false without a
// loop, and for an absolute loopback l the conjunction over the constraints
// of their disjunction at times l .. k - 1.
node_ptr QrxBmc_Model_GetFairness(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int k, int l);
// A new list of the machine's state variables in its own order; the caller
// destroys it.
NodeList_ptr Qrx_Bmc_Model_GetStateVars(BoolEncClient_ptr enc, SexpFsm_ptr fsm);
// The conjunction over vars of v[a] <-> v[b] (a bit) or v[a] = v[b]; true
// for an empty list.
node_ptr QrxBmc_GetLoopCondition(SymbTable_ptr symb_table, NodeList_ptr vars, int a, int b);
