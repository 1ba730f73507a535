// The future LTL tableau of SMT bounded model checking and the choice of
// loops around it (QrxBmc_Tableau_GetLtlTableau): one rule per operator and
// time on the path 0..k or on the lasso closing at l, memoised in the
// package's table under (f . (t . (k . l))); the loop formulas of each
// request go to the environment's loop vector for the counterexample's
// loopback. The past-time tableau lives in QrxBmcTableauPLTL.cpp.
#include "caldra/core/quorix/bmc/QrxBmcTableau.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcTableauAtoms.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/HeapCall.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/wff/wff.h"

#include <algorithm>

namespace {

TableauLoopVector loop_vector(TesselEnv_ptr env) {
  return static_cast<TableauLoopVector>(TesselEnv_get_value(env, ENV_QRX_BMC_LTL_TABLEAU_LOOPS));
}

// Empties the loop vector and, with n > 0, sizes it to n null entries.
void reset_loops(TesselEnv_ptr env, int n) {
  TableauLoopVector v = loop_vector(env);
  Vector_clear(v);
  if (n > 0) Vector_resize(v, static_cast<std::uint64_t>(n), nullptr);
}

void set_loop(TesselEnv_ptr env, int i, node_ptr f) {
  TableauLoopVector v = loop_vector(env);
  if (i >= 0 && static_cast<std::uint64_t>(i) < v->count) v->data[i] = f;
}

bool use_pltl(TesselEnv_ptr env, node_ptr f) {
  return !Qrx_Bmc_Utils_is_pure_future(f) || opt_bmc_force_pltl_tableau(TesselEnv_options(env));
}

// The rules call one another on the heap (HeapCall), so formulas nested to
// any depth (X X ... X p) cost no call stack.
class FutureTableau {
public:
  FutureTableau(QrxEnc_ptr enc, int k, int l)
      : enc_(enc), env_(enc->environment), em_(TesselEnv_exprs(env_)),
        memo_(static_cast<hash_ptr>(TesselEnv_get_value(env_, ENV_QRX_BMC_TABLEAU_MEMOIZATION))),
        k_(k), l_(l), loop_(!Bmc_Utils_IsNoLoopback(l)) {}

  HeapCall<node_ptr> at(node_ptr f, int t) {
    node_ptr key = qrx_bmc_tableau_memoization_get_key(enc_, f, t, k_, l_);
    node_ptr memo = find_assoc(memo_, key);
    if (memo != Nil) return HeapCall<node_ptr>::ready(memo);
    return computed(f, t, key);
  }

  HeapCall<node_ptr> globally(node_ptr g, int t) {
    if (!loop_) co_return ExprMgr_false(em_);
    node_ptr r = ExprMgr_true(em_);
    for (int i = k_ - 1; i >= std::min(t, l_); --i) {
      node_ptr gi = co_await at(g, i);
      if (ExprMgr_is_false(em_, gi)) co_return gi;
      r = ExprMgr_and(em_, gi, r);
    }
    co_return r;
  }

private:
  int succ(int t) const { return Bmc_Utils_GetSuccTime(t, k_, l_); }
  int steps(int t) const { return loop_ ? k_ - std::min(t, l_) : k_ - t + 1; }

  HeapCall<node_ptr> computed(node_ptr f, int t, node_ptr key) {
    const QrxBmcTableauNode role = qrx_bmc_tableau_node_role(env_, f);
    node_ptr r = Nil;
    bool memoise = true;
    // A connective's operands first (but a negation over an input at the
    // last time, which needs none).
    node_ptr a = Nil, b = Nil;
    const int kind = node_get_type(f);
    if (role == QrxBmcTableauNode::Connective &&
        !(kind == NOT && t == k_ && qrx_bmc_expr_has_input_vars(enc_, f))) {
      // The right operand first, the order this walk has always taken (a
      // refusal names the first unsupported node met).
      if (kind != NOT) b = co_await at(cdr(f), t);
      a = co_await at(car(f), t);
    }
    auto operand = [&](node_ptr g) { return g == car(f) ? a : b; };
    if (qrx_bmc_tableau_value_at(enc_, role, f, t, t == k_, operand, &r, &memoise)) {
      if (memoise) insert_assoc(memo_, key, r);
      co_return r;
    }
    switch (role) {
    case QrxBmcTableauNode::Temporal:
      r = co_await temporal(f, t);
      break;
    default:
      qrx_bmc_tableau_refuse(env_, f);
    }
    insert_assoc(memo_, key, r);
    co_return r;
  }

  HeapCall<node_ptr> temporal(node_ptr f, int t) {
    node_ptr g = car(f);
    switch (node_get_type(f)) {
    case OP_NEXT: {
      const int s = succ(t);
      if (Bmc_Utils_IsNoLoopback(s)) co_return ExprMgr_false(em_);
      co_return co_await at(g, s);
    }
    case OP_GLOBAL:
      co_return co_await globally(g, t);
    case OP_FUTURE: {
      const int last = loop_ ? k_ - 1 : k_;
      const int first = loop_ ? std::min(t, l_) : t;
      node_ptr r = ExprMgr_false(em_);
      for (int i = last; i >= first; --i) {
        node_ptr gi = co_await at(g, i);
        if (ExprMgr_is_true(em_, gi)) co_return gi;
        r = ExprMgr_or(em_, gi, r);
      }
      co_return r;
    }
    case UNTIL:
      co_return co_await until(g, cdr(f), t, steps(t));
    case RELEASES:
      co_return co_await releases(g, cdr(f), t, steps(t));
    default:
      qrx_bmc_tableau_refuse(env_, f);
    }
  }

  // The unfoldings over the n positions reachable from t, folded from the
  // last position back.
  HeapCall<node_ptr> until(node_ptr g1, node_ptr g2, int t, int n) {
    std::vector<int> times{t};
    for (int i = 1; i < n; ++i)
      times.push_back(succ(times.back()));
    node_ptr r = co_await at(g2, times.back());
    for (int i = n - 1; i-- > 0;) {
      node_ptr h1 = co_await at(g1, times[i]);
      node_ptr h2 = co_await at(g2, times[i]);
      r = ExprMgr_or(em_, h2, ExprMgr_and(em_, h1, r));
    }
    co_return r;
  }
  HeapCall<node_ptr> releases(node_ptr g1, node_ptr g2, int t, int n) {
    std::vector<int> times{t};
    for (int i = 1; i < n; ++i)
      times.push_back(succ(times.back()));
    const int e = times.back();
    node_ptr r = Nil;
    if (loop_) {
      r = co_await at(g2, e);
    } else {
      node_ptr h2 = co_await at(g2, e);
      node_ptr h1 = co_await at(g1, e);
      r = ExprMgr_and(em_, h1, h2);
    }
    for (int i = n - 1; i-- > 0;) {
      node_ptr h1 = co_await at(g1, times[i]);
      node_ptr h2 = co_await at(g2, times[i]);
      r = ExprMgr_and(em_, h2, ExprMgr_or(em_, h1, r));
    }
    co_return r;
  }

  QrxEnc_ptr enc_;
  TesselEnv_ptr env_;
  ExprMgr_ptr em_;
  hash_ptr memo_;
  int k_, l_;
  bool loop_;
};

node_ptr fairness(QrxEnc_ptr enc, SexpFsm_ptr fsm, int k, int l) {
  return QrxBmc_Model_GetFairness(BOOL_ENC_CLIENT(enc), fsm, k, l);
}

bool has_justice(TesselEnv_ptr env, SexpFsm_ptr fsm) {
  return Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm)) != Nil;
}

} // namespace

node_ptr qrx_bmc_tableau_memoization_get_key(QrxEnc_ptr enc, node_ptr f, int t, int k, int l) {
  NodeMgr_ptr nm = TesselEnv_nodes(enc->environment);
  node_ptr kl = NodeMgr_find_node(nm, CONS, NODE_FROM_INT(k), NODE_FROM_INT(l));
  return NodeMgr_find_node(nm, CONS, f, NodeMgr_find_node(nm, CONS, NODE_FROM_INT(t), kl));
}

bool qrx_bmc_expr_has_input_vars(QrxEnc_ptr enc, node_ptr e) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  Set_t deps = Formula_GetDependencies(st, e, Nil);
  NodeList_ptr list = Set_Set2List(deps);
  const bool r = SymbTable_list_contains_input_var(st, list);
  Set_ReleaseSet(deps);
  return r;
}

node_ptr QrxBmcInt_Tableau_GetAtTime(QrxEnc_ptr enc, node_ptr f, int t, int k, int l) {
  return HeapCall_run(FutureTableau(enc, k, l).at(f, t));
}

node_ptr qrx_bmc_tableauGetGloballyAtTime(QrxEnc_ptr enc, node_ptr g, int t, int k, int l) {
  return HeapCall_run(FutureTableau(enc, k, l).globally(g, t));
}

node_ptr qrx_bmc_tableau_loop_condition(QrxEnc_ptr enc, SexpFsm_ptr fsm, int k, int l) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  NodeList_ptr vars = Qrx_Bmc_Model_GetStateVars(BOOL_ENC_CLIENT(enc), fsm);
  node_ptr r = ExprMgr_true(em);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (SymbTable_is_symbol_frozen_var(st, v)) continue;
    node_ptr vl = QrxBmc_untimed_expr_to_time(em, v, l);
    node_ptr vk = QrxBmc_untimed_expr_to_time(em, v, k);
    r = ExprMgr_and(em, r,
                    SymbTable_is_symbol_bool_var(st, v) ? ExprMgr_iff(em, vl, vk)
                                                        : ExprMgr_equal(em, vl, vk, st));
  }
  NodeList_destroy(vars);
  return r;
}

node_ptr qrx_bmc_tableau_all_loop_conditions(QrxEnc_ptr enc, SexpFsm_ptr fsm, int k) {
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  reset_loops(enc->environment, k);
  node_ptr r = ExprMgr_false(em);
  for (int i = 0; i < k; ++i) {
    node_ptr lc = qrx_bmc_tableau_loop_condition(enc, fsm, k, i);
    set_loop(enc->environment, i, lc);
    r = ExprMgr_or(em, r, lc);
  }
  return r;
}

node_ptr QrxBmc_Tableau_GetNoLoop(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k) {
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  const int no_loop = Bmc_Utils_GetNoLoopback();
  node_ptr fair = fairness(enc, fsm, k, no_loop);
  if (ExprMgr_is_false(em, fair)) return fair;
  if (use_pltl(enc->environment, f)) return QrxBmc_TableauPLTL_GetTableau(enc, f, k, no_loop);
  return ExprMgr_and(em, fair, QrxBmcInt_Tableau_GetAtTime(enc, f, 0, k, no_loop));
}

node_ptr QrxBmc_Tableau_GetSingleLoop(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k, int l) {
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  node_ptr lc = qrx_bmc_tableau_loop_condition(enc, fsm, k, l);
  if (use_pltl(enc->environment, f))
    return ExprMgr_and(
        em, lc,
        ExprMgr_and(em, fairness(enc, fsm, k, l), QrxBmc_TableauPLTL_GetTableau(enc, f, k, l)));
  return ExprMgr_and(
      em, lc,
      ExprMgr_and(em, QrxBmcInt_Tableau_GetAtTime(enc, f, 0, k, l), fairness(enc, fsm, k, l)));
}

node_ptr QrxBmc_Tableau_GetAllLoops(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k, int first) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  reset_loops(env, k);
  const bool pltl = use_pltl(env, f);
  node_ptr r = ExprMgr_false(em);
  for (int i = first; i < k; ++i) {
    node_ptr p;
    if (pltl) {
      p = ExprMgr_and(
          em, qrx_bmc_tableau_loop_condition(enc, fsm, k, i),
          ExprMgr_and(em, fairness(enc, fsm, k, i), QrxBmc_TableauPLTL_GetTableau(enc, f, k, i)));
      if (ExprMgr_is_false(em, p)) continue;
    } else {
      p = ExprMgr_and(
          em,
          ExprMgr_and(em, QrxBmcInt_Tableau_GetAtTime(enc, f, 0, k, i), fairness(enc, fsm, k, i)),
          qrx_bmc_tableau_loop_condition(enc, fsm, k, i));
    }
    r = ExprMgr_or(em, r, p);
    set_loop(env, i, p);
    if (!pltl && ExprMgr_is_true(em, r)) break;
  }
  return r;
}

node_ptr QrxBmc_Tableau_GetAllLoopsDepth1(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  reset_loops(env, 0);
  const bool pltl = use_pltl(env, f);
  switch (node_get_type(f)) {
  case UNTIL:
  case OP_FUTURE:
    return ExprMgr_false(em);
  case RELEASES:
    return ExprMgr_and(em, qrx_bmc_tableau_all_loop_conditions(enc, fsm, k),
                       pltl ? QrxBmc_TableauPLTL_GetAllTimeTableau(enc, cdr(f), k)
                            : qrx_bmc_tableauGetGloballyAtTime(enc, cdr(f), 0, k, 0));
  case OP_NEXT:
    if (pltl) {
      if (k > 1) return ExprMgr_false(em);
      return ExprMgr_and(
          em, qrx_bmc_tableau_loop_condition(enc, fsm, k, 0),
          ExprMgr_and(em, fairness(enc, fsm, k, 0), QrxBmc_TableauPLTL_GetTableau(enc, f, k, 0)));
    }
    if (k != 0) return ExprMgr_false(em);
    return ExprMgr_and(em,
                       ExprMgr_and(em, QrxBmcInt_Tableau_GetAtTime(enc, car(f), 0, 0, 0),
                                   fairness(enc, fsm, 0, 0)),
                       qrx_bmc_tableau_loop_condition(enc, fsm, 0, 0));
  case ARRAY:
  case FALSEEXP:
  case TRUEEXP:
  case DOT:
  case BIT:
    if (!pltl)
      ErrorMgr_internal_error(TesselEnv_errors(env),
                              "Unexpected formula with depth zero had been found.\n");
    [[fallthrough]];
  default:
    return ExprMgr_and(em, qrx_bmc_tableau_all_loop_conditions(enc, fsm, k),
                       pltl ? QrxBmc_TableauPLTL_GetTableau(enc, f, k, 0)
                            : QrxBmcInt_Tableau_GetAtTime(enc, f, 0, k, 0));
  }
}

namespace {

// The tableau of QrxBmc_Tableau_GetLtlTableau, without the loop-free path
// when with_no_loop is false.
node_ptr ltl_tableau(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr f, int k, int l, bool with_no_loop) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  // The memos serve one request: what an atom becomes depends on the
  // machine's symbols as they are now (a name that is an input is false at
  // the last time), and a later model or layer may declare the same name
  // otherwise. Every key holds k and l, so no later request of another
  // bound could have used them.
  for (const char* key : {ENV_QRX_BMC_TABLEAU_MEMOIZATION, ENV_QRX_BMC_PLTL_TABLEAU_MEMOIZATION})
    clear_assoc(static_cast<hash_ptr>(TesselEnv_get_value(env, key)));
  if (Bmc_Utils_IsAllLoopbacks(l)) {
    // Emptied first: loop formulas of an earlier request must not give a
    // loop-free counterexample a loopback.
    reset_loops(env, 0);
    node_ptr nl = with_no_loop ? QrxBmc_Tableau_GetNoLoop(enc, fsm, f, k) : ExprMgr_false(em);
    node_ptr ll = ExprMgr_false(em);
    if (k != 0) {
      // The optimised forms leave to the loop-free path what it finds alone
      // (eventualities, formulas of depth 0): for lassos alone, all loops.
      if (with_no_loop && opt_bmc_optimized_tableau(TesselEnv_options(env)) &&
          !has_justice(env, fsm)) {
        const int depth = Wff_get_depth(env, f);
        if (depth == 1)
          ll = QrxBmc_Tableau_GetAllLoopsDepth1(enc, fsm, f, k);
        else if (depth != 0)
          ll = QrxBmc_Tableau_GetAllLoops(enc, fsm, f, k, 0);
      } else {
        ll = QrxBmc_Tableau_GetAllLoops(enc, fsm, f, k, 0);
      }
    }
    return ExprMgr_or(em, nl, ll);
  }
  if (Bmc_Utils_IsNoLoopback(l)) {
    reset_loops(env, 0);
    return with_no_loop ? QrxBmc_Tableau_GetNoLoop(enc, fsm, f, k) : ExprMgr_false(em);
  }
  reset_loops(env, k);
  node_ptr r = QrxBmc_Tableau_GetSingleLoop(enc, fsm, f, k, l);
  set_loop(env, l, r);
  return r;
}

} // namespace

node_ptr QrxBmc_Tableau_GetLtlTableau(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr f, int k, int l) {
  return ltl_tableau(fsm, enc, f, k, l, true);
}

node_ptr QrxBmc_Tableau_GetLassoTableau(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr f, int k, int l) {
  return ltl_tableau(fsm, enc, f, k, l, false);
}
