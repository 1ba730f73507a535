// How the LTL tableaux of SMT bounded model checking read a formula's
// nodes (QrxBmcTableauAtoms.h).
#include "caldra/core/quorix/bmc/QrxBmcTableauAtoms.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcTableau.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <unordered_set>
#include <vector>

namespace {

// The future operators are listed here, while the past ones come from
// qrx_bmc_tableau_is_past_operator, so a past kind added to that function counts as temporal here
// too.
bool is_temporal(int kind) {
  switch (kind) {
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_FUTURE:
  case UNTIL:
  case RELEASES:
    return true;
  default:
    return qrx_bmc_tableau_is_past_operator(kind);
  }
}

// ATOM is grouped with the path operators, so a bare ATOM given to qrx_bmc_tableau_node_role is an
// internal error. mentions_time has to exempt it, because a name inside a comparison is no sign of
// time.
bool is_ctl(int kind) {
  switch (kind) {
  case ATOM:
  case EX:
  case AX:
  case EF:
  case AF:
  case EG:
  case AG:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case EU:
  case AU:
  case EBU:
  case ABU:
    return true;
  default:
    return false;
  }
}

// Whether a temporal or path operator occurs in f (names and constants are
// not looked into).
bool mentions_time(node_ptr f) {
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{f};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    // The leaf test has to come before the children are pushed, because the fields of a leaf are
    // not child nodes. The seen set keeps a shared subformula from being walked twice.
    if (n == Nil || node_is_leaf(n) || !seen.insert(n).second) continue;
    const int kind = node_get_type(n);
    if (is_temporal(kind) || (is_ctl(kind) && kind != ATOM)) return true;
    if (kind == DOT || kind == ARRAY || kind == BIT || kind == ATOM) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

} // namespace

QrxBmcTableauNode qrx_bmc_tableau_node_role(TesselEnv_ptr env, node_ptr f) {
  const int kind = node_get_type(f);
  switch (kind) {
  case FALSEEXP:
  case TRUEEXP:
    return QrxBmcTableauNode::Constant;
  case ARRAY:
    return QrxBmcTableauNode::Variable;
  case IMPLIES:
    ErrorMgr_internal_error(TesselEnv_errors(env), "'Implies' should had been nnf-ed away!\n");
  case IFF:
  case OR:
  case AND:
  case NOT:
    return QrxBmcTableauNode::Connective;
  default:
    break;
  }
  // This test precedes the leaf test below, so an ATOM is rejected here and cannot pass as a
  // constant.
  if (is_ctl(kind))
    ErrorMgr_internal_error(TesselEnv_errors(env), "Unexpected CTL operator, node type %d\n", kind);
  if (is_temporal(kind)) return QrxBmcTableauNode::Temporal;
  if (node_is_leaf(f)) return QrxBmcTableauNode::Constant;
  // Comparisons, bits, casts and every other non-temporal Boolean node
  // (case, xor, ...) are atoms at their time.
  return mentions_time(f) ? QrxBmcTableauNode::Unknown : QrxBmcTableauNode::Atom;
}

bool qrx_bmc_tableau_is_past_operator(int kind) {
  switch (kind) {
  case SINCE:
  case TRIGGERED:
  case OP_PREC:
  case OP_NOTPRECNOT:
  case OP_HISTORICAL:
  case OP_ONCE:
    return true;
  default:
    return false;
  }
}

bool qrx_bmc_tableau_value_at(QrxEnc_ptr enc, QrxBmcTableauNode role, node_ptr f, int t,
                              bool last_time, const std::function<node_ptr(node_ptr)>& operand,
                              node_ptr* value, bool* memoise) {
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  const int kind = node_get_type(f);
  const bool timed = role == QrxBmcTableauNode::Variable || role == QrxBmcTableauNode::Atom ||
                     (role == QrxBmcTableauNode::Connective && kind == NOT);
  *memoise = false;
  // Negation is tested as a whole, before its operand is translated. For an input i at the last
  // time, both i and its negation become false; going through the operand would give not(false),
  // which is true. IFF, OR and AND need no such test, as each operand meets it on its own.
  if (timed && last_time && qrx_bmc_expr_has_input_vars(enc, f)) {
    *value = ExprMgr_false(em);
    return true;
  }
  switch (role) {
  case QrxBmcTableauNode::Constant:
    *value = f;
    return true;
  case QrxBmcTableauNode::Variable:
    *value = QrxBmc_untimed_expr_to_time(em, f, t);
    return true;
  case QrxBmcTableauNode::Atom:
    *value = QrxBmc_untimed_expr_to_time(em, f, t);
    *memoise = true;
    return true;
  // The operand callback re-enters the calling tableau at the same time or position, so this
  // function needs no knowledge of loops. NOT reads car alone.
  case QrxBmcTableauNode::Connective:
    *value = kind == NOT ? ExprMgr_not(em, operand(car(f)))
                         : qrx_bmc_tableau_connective(em, kind, operand(car(f)), operand(cdr(f)));
    *memoise = true;
    return true;
  default:
    return false;
  }
}

// NOT is handled by the caller, which leaves AND as the one connective that reaches the default
// branch.
node_ptr qrx_bmc_tableau_connective(ExprMgr_ptr em, int kind, node_ptr a, node_ptr b) {
  switch (kind) {
  case IFF:
    return ExprMgr_iff(em, a, b);
  case OR:
    return ExprMgr_or(em, a, b);
  default:
    return ExprMgr_and(em, a, b);
  }
}

void qrx_bmc_tableau_refuse(TesselEnv_ptr env, node_ptr f) {
  StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                         "unsupported node: %N\n", f);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}
