// The totality of the SMT machine shown by the form of its transition
// relation and one solver query on its invariants.
#include "caldra/core/quorix/bmc/QrxBmcDeadlock.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "tessel/core/node/conjuncts.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <unordered_set>
#include <vector>

namespace {

class TotalByForm {
public:
  explicit TotalByForm(SymbTable_ptr st) : st_(st) {}

  // Whether every conjunct of the relation binds a next-state variable of
  // its own in a way every current state and input can meet.
  bool relation(node_ptr trans) {
    for (node_ptr n : Node_conjuncts(trans))
      if (node_get_type(n) != TRUEEXP && !conjunct(n)) return false;
    return true;
  }

private:
  bool conjunct(node_ptr n) {
    const int op = node_get_type(n);
    switch (op) {
    case EQDEF:
    case EQUAL:
    case IFF:
    case LT:
    case LE:
    case GT:
    case GE:
      break;
    default:
      return false;
    }
    // next(v) on one side, the current state and inputs on the other.
    node_ptr bound = car(n);
    node_ptr other = cdr(n);
    if (op != EQDEF && (bound == Nil || node_get_type(bound) != NEXT)) std::swap(bound, other);
    if (bound == Nil || node_get_type(bound) != NEXT) return false;
    node_ptr var = car(bound);
    if (var == Nil || !SymbTable_is_symbol_state_var(st_, var) ||
        SymbTable_is_symbol_frozen_var(st_, var))
      return false;
    if (!bound_vars_.insert(var).second || mentions_next(other)) return false;
    // The variable's type must hold every value of the other side: a range
    // or an enumeration may not (x : 0..3 with next(x) = x + 1).
    SymbType_ptr t = SymbTable_get_var_type(st_, var);
    if (SymbType_is_infinite_precision(t)) return true;
    return (op == EQDEF || op == EQUAL || op == IFF) &&
           (SymbType_is_boolean(t) || SymbType_is_word(t));
  }

  // Whether the expression (through the defines it names) holds a next.
  bool mentions_next(node_ptr e) {
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil || node_is_leaf(n) || !seen_.insert(n).second) continue;
      const int t = node_get_type(n);
      if (t == NEXT) return true;
      if (Node_is_symbol(n)) {
        if (SymbTable_is_symbol_define(st_, n))
          todo.push_back(SymbTable_get_define_flatten_body(st_, n));
        if (t != ARRAY) continue;
      }
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    }
    return false;
  }

  SymbTable_ptr st_;
  std::unordered_set<node_ptr> bound_vars_;
  std::unordered_set<node_ptr> seen_;
};

} // namespace

bool qrx_bmc_machine_may_deadlock(TesselEnv_ptr env, QrxEnc_ptr enc, SexpFsm_ptr fsm) {
  if (!Bmc_Utils_machine_may_deadlock(env)) return false;
  if (TesselEnv_get_flag(env, BMC_LASSO_COUNTEREXAMPLES_ONLY) || fsm == nullptr) return true;
  if (!TotalByForm(SexpFsm_get_symb_table(fsm)).relation(SexpFsm_get_trans(fsm))) return true;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr invar = SexpFsm_get_invar(fsm);
  if (invar == Nil || ExprMgr_is_true(em, invar)) return false;
  // Every successor of a state meeting the invariants meets them.
  BoolEncClient_ptr client = BOOL_ENC_CLIENT(enc);
  node_ptr broken = ExprMgr_and(em,
                                ExprMgr_and(em, QrxBmc_Model_GetInvarAtTime(client, fsm, 0),
                                            QrxBmc_Model_GetTransAtTime(client, fsm, 0)),
                                ExprMgr_not(em, QrxBmc_Model_GetInvarAtTime(client, fsm, 1)));
  QrxEnc_push_backtrack_point(enc);
  QrxEnc_assert_expr(enc, broken);
  // Undecided (a non-linear invariant, say) is no proof.
  const qrx_result r = qrx_solve(QrxEnc_get_environment(enc));
  QrxEnc_pop_backtrack_point(enc);
  if (r != QRX_SAT && r != QRX_UNSAT && ErrorMgr_interrupt_pending())
    ErrorMgr_poll(TesselEnv_errors(env));
  return r != QRX_UNSAT;
}
