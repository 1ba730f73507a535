// The totality of the SMT machine shown by the form of its transition
// relation and invariants and the queries that form leaves to the solver.
#include "caldra/core/quorix/bmc/QrxBmcDeadlock.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "tessel/core/bmc/bmcTotality.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// One query of the totality check: whether the expression is satisfiable,
// unsatisfiable, or left undecided (which proves nothing).
qrx_result solve(TesselEnv_ptr env, QrxEnc_ptr enc, node_ptr e) {
  QrxEnc_push_backtrack_point(enc);
  QrxEnc_assert_expr(enc, e);
  const qrx_result r = qrx_solve(QrxEnc_get_environment(enc));
  QrxEnc_pop_backtrack_point(enc);
  if (r != QRX_SAT && r != QRX_UNSAT && ErrorMgr_interrupt_pending())
    ErrorMgr_poll(TesselEnv_errors(env));
  return r;
}

} // namespace

bool qrx_bmc_machine_may_deadlock(TesselEnv_ptr env, QrxEnc_ptr enc, SexpFsm_ptr fsm) {
  const Bmc_TotalityForm form = Bmc_totality_of(env, fsm);
  if (form.known_total) return false;
  if (!form.shown) return true;
  node_ptr invar = SexpFsm_get_invar(fsm);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  BoolEncClient_ptr client = BOOL_ENC_CLIENT(enc);
  auto at = [em](node_ptr e, int t) { return QrxBmc_untimed_expr_to_time(em, e, t); };
  // Valid codes of the finite scalar variables, inputs included.
  node_ptr masks0 = at(qrx_bmc_model_get_all_var_masks(client, fsm), 0);
  // Some inputs meet the relation's conjuncts over inputs alone.
  node_ptr inputs0 = ExprMgr_and(em, masks0, at(form.inputs, 0));
  if (!ExprMgr_is_true(em, form.inputs) && solve(env, enc, inputs0) != QRX_SAT) return true;
  // Every value the relation gives lies in its variable's domain.
  node_ptr invar0 = QrxBmc_Model_GetInvarAtTime(client, fsm, 0);
  if (!ExprMgr_is_true(em, form.values) &&
      solve(env, enc,
            ExprMgr_and(em, ExprMgr_and(em, invar0, inputs0),
                        ExprMgr_not(em, at(form.values, 0)))) != QRX_UNSAT)
    return true;
  if (invar == Nil || ExprMgr_is_true(em, invar)) return false;
  // Every successor of a state meeting the invariants, with the defined
  // variables set by their definitions, meets them. The successors asked
  // about are those whose finite variables have valid codes: the relation's
  // values lie in their domains (the query above), so each has such a
  // code, whatever the number of values. Undecided (a non-linear
  // invariant, say) is no proof.
  node_ptr kept = ExprMgr_and(
      em, at(form.def_values, 1),
      ExprMgr_implies(em, at(form.defs, 1), QrxBmc_Model_GetInvarAtTime(client, fsm, 1)));
  node_ptr step = ExprMgr_and(em, QrxBmc_Model_GetTransAtTime(client, fsm, 0),
                              at(qrx_bmc_model_get_var_masks(client, fsm), 1));
  node_ptr broken = ExprMgr_and(em, ExprMgr_and(em, invar0, masks0),
                                ExprMgr_and(em, step, ExprMgr_not(em, kept)));
  return solve(env, enc, broken) != QRX_UNSAT;
}
