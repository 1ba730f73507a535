// The bounded semantics of LTL for SMT bounded model checking: a formula in
// negation normal form becomes an expression with explicit times that holds
// exactly on the paths of bound k (no loop, a loop back from k - 1 to l, or
// any such loop) on which the formula holds at time 0. Future formulas use
// one rule per operator and time; formulas with past operators (or all,
// under bmc_force_pltl_tableau) use positions of the lasso unrolled as often
// as their past depth needs. Both memoise in the package's tables
// (QrxBmcUtils.h).
//
//   node_ptr f = qrx_bmc_make_nnf(st, ExprMgr_not(em, prop_expr));
//   node_ptr t = QrxBmc_Tableau_GetLtlTableau(fsm, enc, f, 4, Bmc_Utils_GetAllLoopbacks());
//   // the loop vector now holds, per loopback i, the disjunct of loop i
//
// Every tableau request rewrites the environment's TableauLoopVector
// ("env_qrx_bmc_ltl_tableau_loops"): emptied without a loop, entry l alone
// for a single loopback, one entry per loopback taking part for all of them.
// A temporal operator the tableau does not know is a user error (message,
// unwinding with status 1); a non-temporal node it does not know (a Boolean
// case, xor, ...) is an atom at its time.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/utils/Vector.h"

// The per-loopback loop formulas of the last LTL tableau (null entries for
// loopbacks that take no part).
typedef Vector_ptr TableauLoopVector;

// ---- the future tableau ------------------------------------------------------
// The tableau for bound k and loopback l (an absolute loopback, the
// no-loopback marker or the all-loopbacks marker).
node_ptr QrxBmc_Tableau_GetLtlTableau(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr f, int k, int l);
// The same without the loop-free path (false for no loopback): the lassos
// alone. On a machine that may deadlock (Bmc_Utils_machine_may_deadlock) a
// loop-free path may end in a state without a successor, so only a lasso is
// a counterexample of an LTL property.
node_ptr QrxBmc_Tableau_GetLassoTableau(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr f, int k, int l);
// Fairness without a loop and the formula at time 0 (false under fairness).
node_ptr QrxBmc_Tableau_GetNoLoop(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k);
// The loop closing at l: loop condition, fairness on the loop, formula.
node_ptr QrxBmc_Tableau_GetSingleLoop(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k, int l);
// The disjunction of the single loops first .. k - 1, each kept in the loop
// vector.
node_ptr QrxBmc_Tableau_GetAllLoops(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k, int first);
// The same for a formula of temporal depth 1 on a machine without justice.
node_ptr QrxBmc_Tableau_GetAllLoopsDepth1(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k);
// The conjunction over the non-frozen state variables of v[l] = v[k].
node_ptr qrx_bmc_tableau_loop_condition(QrxEnc_ptr enc, SexpFsm_ptr fsm, int k, int l);
// The disjunction of the loop conditions of loopbacks 0 .. k - 1, each kept
// in the loop vector (cleared and sized to k first).
node_ptr qrx_bmc_tableau_all_loop_conditions(QrxEnc_ptr enc, SexpFsm_ptr fsm, int k);
// The future tableau of f at time t (t < k, or t = k without a loop).
node_ptr QrxBmcInt_Tableau_GetAtTime(QrxEnc_ptr enc, node_ptr f, int t, int k, int l);
// G g at time t (false without a loop).
node_ptr qrx_bmc_tableauGetGloballyAtTime(QrxEnc_ptr enc, node_ptr g, int t, int k, int l);
// Whether e depends on an input variable.
bool qrx_bmc_expr_has_input_vars(QrxEnc_ptr enc, node_ptr e);
// The memo key (f . (t . (k . l))).
node_ptr qrx_bmc_tableau_memoization_get_key(QrxEnc_ptr enc, node_ptr f, int t, int k, int l);

// ---- the past-time tableau ------------------------------------------------------
// The tableau of f at position 0 of the lasso (k, l) unrolled for f.
node_ptr QrxBmc_TableauPLTL_GetTableau(QrxEnc_ptr enc, node_ptr f, int k, int l);
// f at every position from 0 on a loop back to time 0 (the tableau of G f).
node_ptr QrxBmc_TableauPLTL_GetAllTimeTableau(QrxEnc_ptr enc, node_ptr f, int k);
// The nesting depth of past operators in f.
int qrx_bmc_pltl_past_depth(node_ptr f);
