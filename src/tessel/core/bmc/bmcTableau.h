// The tableau of bounded model checking: an LTL formula in negation normal
// form becomes one circuit that holds exactly on the paths of bound k (with
// the given loopback) that satisfy the formula under the bounded semantics.
// Together with the unrolled model (bmcModel.h) it makes an LTL problem.
//
//   be_ptr t = Bmc_Tableau_GetLtlTableau(fsm, nnf, 3, Bmc_Utils_GetAllLoopbacks());
//   be_ptr pb = Be_And(mgr, t, Bmc_Model_GetPathWithInit(fsm, 3));
//
// Two translations share one memo table, kept in the symbol table under
// "btlh" and emptied whenever symbols are removed: the future one (a rule per
// operator and time) and the past-time one (positions of a lasso unrolled as
// often as the past depth of a formula needs). The past-time one serves
// every formula with a past operator, and every formula when the option
// bmc_force_pltl_tableau is set. For all loopbacks the loop conditions of the
// loopbacks that take part are left in the environment's entry
// ENV_BMC_LOOPBACK (bmcUtils.h), indexed by the loopback.
//
// A loopback here is absolute (0 <= l < k), the no-loopback marker or the
// all-loopbacks marker (bmcUtils.h).
#pragma once

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/be/BeFsm.h"

#include <functional>

// The tableau for bound k and loopback l (a single loopback, no loopback or
// all loopbacks). Resets the environment's loop-condition entry to k nulls
// first; a single loopback's tableau is stored at its place.
be_ptr Bmc_Tableau_GetLtlTableau(const BeFsm* be_fsm, node_ptr wff, int k, int l);
// The same without the loop-free path (false for no loopback): the lassos
// alone. On a machine that may deadlock (Bmc_Utils_machine_may_deadlock) a
// loop-free path may end in a state without a successor, so only a lasso is
// a counterexample of an LTL property.
be_ptr Bmc_Tableau_GetLassoTableau(const BeFsm* be_fsm, node_ptr wff, int k, int l);
// The loop-free tableau (false for a machine with fairness conditions).
be_ptr Bmc_Tableau_GetNoLoop(const BeFsm* be_fsm, node_ptr wff, int k);
// The lasso closing at l: loop condition, fairness on the loop, formula.
be_ptr Bmc_Tableau_GetSingleLoop(const BeFsm* be_fsm, node_ptr wff, int k, int l);
// The disjunction of the single-loop tableaux of loopbacks l_first..k - 1.
be_ptr Bmc_Tableau_GetAllLoops(const BeFsm* be_fsm, node_ptr wff, int k, int l_first);
// The same disjunction, for a formula of temporal depth 1 on a machine
// without fairness conditions, from one instance of the formula (k >= 1).
be_ptr Bmc_Tableau_GetAllLoopsDepth1(const BeFsm* be_fsm, node_ptr wff, int k);

// The conjunction over the state variables, in encoder order, of
// v(l) <-> v(k).
be_ptr Bmc_Tableau_GetLoopCondition(BeEnc_ptr be_enc, int k, int l);

// The circuit of a leaf of a tableau formula at time t (a constant, a
// Boolean variable or its negation, with `variable` giving the circuit of
// v at t); false for any other node. An array must be a declared Boolean
// variable and a negation apply to a declared symbol, else internal errors.
bool Bmc_Tableau_leaf_at_time(BeEnc_ptr enc, node_ptr f, int t,
                              const std::function<be_ptr(node_ptr, int)>& variable, be_ptr* value);

// True when the formula has no past operator.
bool isPureFuture(node_ptr wff);

// The future translation of a formula without past operators at a time
// (time < k, or time = k without a loopback).
be_ptr BmcInt_Tableau_GetAtTime(BeEnc_ptr be_enc, node_ptr wff, int time, int k, int l);
// The past-time translation of the formula at time 0.
be_ptr Bmc_TableauPLTL_GetTableau(BeEnc_ptr be_enc, node_ptr wff, int k, int l);
// The past-time translation of the formula at every position of the loop
// back to 0 (the globally of the formula on that loop), conjoined.
be_ptr Bmc_TableauPLTL_GetAllTimeTableau(BeEnc_ptr be_enc, node_ptr wff, int k);
// The deepest nesting of past operators in the formula.
int bmc_tableauPLTL_GetPastDepth(node_ptr wff);

// The shared memo table; "btlh" is the only name it answers to.
hash_ptr Bmc_Tableau_get_handled_hash(SymbTable_ptr symb_table, const char* name);
node_ptr bmc_tableau_memoization_get_key(NodeMgr_ptr node_mgr, node_ptr wff, int time, int k,
                                         int l);
// Null when absent.
be_ptr bmc_tableau_memoization_lookup(hash_ptr hash, node_ptr key);
void bmc_tableau_memoization_insert(hash_ptr hash, node_ptr key, be_ptr be);
