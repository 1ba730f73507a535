// Time functions and the scalar model unrolled in time, for SMT BMC, the IC3
// front ends and the SMT monitors.
#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace {

ExprMgr_ptr exprs_of(BoolEncClient_ptr enc) {
  return TesselEnv_exprs(enc->environment);
}

// Whether the variable has a finite type whose Boolean codes may fall
// outside its values: not infinite precision, not an array of integers or
// words, and not encoded as a single Boolean.
bool has_code_mask(BoolEnc_ptr bool_enc, SymbTable_ptr st, node_ptr var) {
  // The type tests come first, so the encoding is asked only about variables that pass all three.
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  return !SymbType_is_infinite_precision(type) && !SymbType_is_intarray(type) &&
         !SymbType_is_wordarray(type) && BoolEnc_is_var_scalar(bool_enc, var);
}

// The conjunction, over the symbols of the kinds in `mask`, of what `term`
// gives for each variable that has a code mask; true when there is none.
template <typename Term>
node_ptr conjoin_masks(BoolEncClient_ptr enc, SexpFsm_ptr fsm, unsigned mask, Term term) {
  ExprMgr_ptr em = exprs_of(enc);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(enc);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr res = ExprMgr_true(em);
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, mask) {
    node_ptr var = SymbTable_iter_get_symbol(st, &iter);
    // For example, a variable with three values takes two bits, and one of the four codes stands
    // for no value; without the mask the solver could pick that code. Variables that fail the test
    // add nothing to the conjunction.
    if (has_code_mask(bool_enc, st, var))
      res = ExprMgr_and(em, res, term(var, BoolEnc_get_var_mask(bool_enc, var)));
  }
  return res;
}

// (masks & Invar), untimed.
node_ptr masked_invar(BoolEncClient_ptr enc, SexpFsm_ptr fsm) {
  // Invar may be Nil, which the nil-tolerant conjunction accepts; the masks are then left alone.
  return ExprMgr_and_nil(exprs_of(enc), qrx_bmc_model_get_var_masks(enc, fsm),
                         SexpFsm_get_invar(fsm));
}

// (Init & (masks & Invar)), untimed.
node_ptr init_formula(BoolEncClient_ptr enc, SexpFsm_ptr fsm) {
  return ExprMgr_and_nil(exprs_of(enc), SexpFsm_get_init(fsm), masked_invar(enc, fsm));
}

// ((Trans & Invar) & next(Invar)) & M, untimed.
node_ptr step_formula(BoolEncClient_ptr enc, SexpFsm_ptr fsm) {
  ExprMgr_ptr em = exprs_of(enc);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr invar = SexpFsm_get_invar(fsm);
  node_ptr step = ExprMgr_and_nil(em, SexpFsm_get_trans(fsm), invar);
  // Nil is passed on as it is, since there is no expression to shift. Having Invar on both sides
  // of the step means that a chain of steps constrains its last state too.
  step = ExprMgr_and_nil(em, step, invar == Nil ? Nil : ExprMgr_next(em, invar, st));
  node_ptr m = conjoin_masks(enc, fsm, STT_STATE_VAR | STT_FROZEN_VAR | STT_INPUT_VAR,
                             [&](node_ptr var, node_ptr var_mask) {
                               // An input belongs to the step that leaves the current state, so
                               // only its current copy is masked. State and frozen variables are
                               // masked in both copies, which keeps the codes in range at the far
                               // end of the step.
                               if (SymbTable_is_symbol_input_var(st, var)) return var_mask;
                               return ExprMgr_and(em, var_mask, ExprMgr_next(em, var_mask, st));
                             });
  return ExprMgr_and(em, step, m);
}

} // namespace

node_ptr QrxBmc_untimed_expr_to_time(ExprMgr_ptr mgr, node_ptr e, int t) {
  return ExprMgr_attime(mgr, e, t, nullptr);
}

node_ptr QrxBmc_shift_curr_to_next(ExprMgr_ptr mgr, node_ptr e) {
  return ExprMgr_next(mgr, e, nullptr);
}

// Both ends are included. With a = 0 and b = 2 the result is ((true & e@0) & e@1) & e@2; with a >
// b it is true.
node_ptr QrxBmc_untimed_to_timed_and_interval(ExprMgr_ptr mgr, node_ptr e, int a, int b) {
  node_ptr res = ExprMgr_true(mgr);
  for (int t = a; t <= b; ++t)
    res = ExprMgr_and(mgr, res, QrxBmc_untimed_expr_to_time(mgr, e, t));
  return res;
}

// Both ends are included. With a = 0 and b = 2 the result is e@0 | (e@1 | (e@2 | false)); an empty
// interval gives false, the opposite of the conjunction above.
node_ptr QrxBmc_untimed_to_timed_or_interval(ExprMgr_ptr mgr, node_ptr e, int a, int b) {
  // Built from the innermost disjunct outwards, so long intervals take no
  // stack.
  node_ptr res = ExprMgr_false(mgr);
  for (int t = b; t >= a; --t)
    res = ExprMgr_or(mgr, QrxBmc_untimed_expr_to_time(mgr, e, t), res);
  return res;
}

// Inputs are left out because these masks join Init and Invar, which speak about a single state;
// step_formula adds the input masks itself.
node_ptr qrx_bmc_model_get_var_masks(BoolEncClient_ptr bool_enc, SexpFsm_ptr fsm) {
  return conjoin_masks(bool_enc, fsm, STT_STATE_VAR | STT_FROZEN_VAR,
                       [](node_ptr, node_ptr var_mask) { return var_mask; });
}

node_ptr qrx_bmc_model_get_all_var_masks(BoolEncClient_ptr bool_enc, SexpFsm_ptr fsm) {
  return conjoin_masks(bool_enc, fsm, STT_VAR,
                       [](node_ptr, node_ptr var_mask) { return var_mask; });
}

node_ptr QrxBmc_Model_GetInit0(BoolEncClient_ptr enc, SexpFsm_ptr fsm) {
  return QrxBmc_Model_GetInitI(enc, fsm, 0);
}

node_ptr QrxBmc_Model_GetInitI(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int i) {
  return QrxBmc_untimed_expr_to_time(exprs_of(enc), init_formula(enc, fsm), i);
}

// Carries the state and frozen masks along with Invar, but no input masks.
node_ptr QrxBmc_Model_GetInvarAtTime(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int t) {
  return QrxBmc_untimed_expr_to_time(exprs_of(enc), masked_invar(enc, fsm), t);
}

// Gives Trans alone, without the Invar and masks that the steps of an unrolling contain. A caller
// building a path from it has to add them, for instance with the invariant at t and at t + 1. A
// Nil relation becomes true, so there is always an expression to time.
node_ptr QrxBmc_Model_GetTransAtTime(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int t) {
  ExprMgr_ptr em = exprs_of(enc);
  node_ptr trans = SexpFsm_get_trans(fsm);
  return QrxBmc_untimed_expr_to_time(em, trans == Nil ? ExprMgr_true(em) : trans, t);
}

node_ptr QrxBmc_Model_GetUnrolling(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int a, int b) {
  ExprMgr_ptr em = exprs_of(enc);
  // No step fits in the interval, so nothing is constrained, not even the state at time a.
  if (b <= a) return ExprMgr_true(em);
  // The step at time t relates t to t + 1, so the last one starts at b - 1. With a = 0 and b = 2
  // the steps at 0 and 1 cover the states 0, 1 and 2.
  return QrxBmc_untimed_to_timed_and_interval(em, step_formula(enc, fsm), a, b - 1);
}

node_ptr QrxBmc_Model_GetPathNoInit(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int k) {
  return QrxBmc_Model_GetUnrolling(enc, fsm, 0, k);
}

// With k = 0 the unrolling is true, and what remains is Init with Invar and the masks at time 0.
node_ptr QrxBmc_Model_GetPathWithInit(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int k) {
  return ExprMgr_and(exprs_of(enc), QrxBmc_Model_GetUnrolling(enc, fsm, 0, k),
                     QrxBmc_Model_GetInit0(enc, fsm));
}

node_ptr QrxBmc_Model_GetFairness(BoolEncClient_ptr enc, SexpFsm_ptr fsm, int k, int l) {
  ExprMgr_ptr em = exprs_of(enc);
  node_ptr justice =
      Bmc_CheckFairnessListForPropositionalFormulae(enc->environment, SexpFsm_get_justice(fsm));
  if (justice == Nil) return ExprMgr_true(em);
  // A justice condition has to hold infinitely often, which a finite path without a loop cannot
  // show.
  if (Bmc_Utils_IsNoLoopback(l)) return ExprMgr_false(em);
  std::vector<node_ptr> each;
  // Each condition must hold somewhere on the loop. Time k is left out because there the path is
  // back in the state of time l: with k = 4 and l = 1 the disjunction ranges over times 1, 2 and
  // 3. With l = k it would be empty, hence false.
  for (node_ptr j = justice; j != Nil; j = cdr(j))
    each.push_back(QrxBmc_untimed_to_timed_or_interval(em, car(j), l, k - 1));
  free_list(TesselEnv_nodes(enc->environment), justice);
  // j1 & (j2 & ( ... & true)), built from the end.
  node_ptr res = ExprMgr_true(em);
  for (auto it = each.rbegin(); it != each.rend(); ++it)
    res = ExprMgr_and(em, *it, res);
  return res;
}

// Builds a new list in the order of the machine's own variable list, which is only read. Frozen
// and input variables are not state variables and are dropped.
NodeList_ptr Qrx_Bmc_Model_GetStateVars(BoolEncClient_ptr, SexpFsm_ptr fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  NodeList_ptr res = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(vars, it);
    if (SymbTable_is_symbol_state_var(st, var)) NodeList_append(res, var);
  }
  return res;
}

// States that the listed variables have the same values at times a and b, which closes a loop
// between them. A variable missing from the list may differ unnoticed, and an empty list gives
// true.
node_ptr QrxBmc_GetLoopCondition(SymbTable_ptr symb_table, NodeList_ptr vars, int a, int b) {
  ExprMgr_ptr em = TesselEnv_exprs(SymbTable_get_environment(symb_table));
  node_ptr res = ExprMgr_true(em);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(vars, it);
    node_ptr va = QrxBmc_untimed_expr_to_time(em, var, a);
    node_ptr vb = QrxBmc_untimed_expr_to_time(em, var, b);
    // A BIT node is Boolean, so equivalence serves; other variables go through equality, which
    // also receives the symbol table.
    res = ExprMgr_and(em, res,
                      node_get_type(var) == BIT ? ExprMgr_iff(em, va, vb)
                                                : ExprMgr_equal(em, va, vb, symb_table));
  }
  return res;
}
