// CTL formulas on a BDD machine: the set of states where a formula holds,
// and the execution that explains why it does not hold in a state.
//
//   bdd_ptr s = eval_ctl_spec(fsm, enc, formula, Nil);     // the caller frees s
//   node_ptr path = explain(fsm, enc, NodeMgr_cons(nm, (node_ptr)s0, Nil), formula, Nil);
//   path = reverse(path);                                  // oldest state first
//   walk_dd(dd, bdd_free, path); free_list(nm, path);
//
// A witness path is a CONS list (NodeMgr_cons cells, not hash-consed) of
// BDDs alternating states and inputs, newest first: (s_k, i_k, ..., i_1,
// s_0), i_j taken on the step from s_(j-1) to s_j. Every BDD in a path is
// a reference the path owns. The explain functions put new cells in front
// of the path they are given (sharing its tail) and return the longer
// path, or Nil, having released whatever they added, when there is
// nothing to show; on return every entry holds a single state or input.
// Universal operators are explained through their existential duals, so
// explaining a formula that fails in the head state finds the existential
// witness of its failure.
#pragma once

#include "tessel/core/fsm/bdd/BddFsm.h"

// The states where the formula holds, in the context (a new reference);
// TRUE for Nil. Propositional parts go to the encoder; temporal operators
// to the fixpoints of mc.h.
bdd_ptr eval_ctl_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context);
// A CONS list of hash-consed BDD nodes (left child the set) with the shape
// of the formula list; free_formula_list releases the sets.
node_ptr eval_formula_list(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr list, node_ptr context);
void free_formula_list(DDMgr_ptr dd, node_ptr list);

// Extends the path, whose head is one state, by a witness of the
// existential structure of the formula; Nil when it gives nothing.
node_ptr explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula, node_ptr context);
// One step from the head into f.
node_ptr ex_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f);
// A shortest path from the head through f into g.
node_ptr eu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g);
// As eu_explain into the states of the pairs g_si, then one step along a
// pair of g_si into c when the input matters.
node_ptr eu_si_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g_si,
                       bdd_ptr c);
// A lasso inside f through every justice condition.
node_ptr eg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f);
// m to n steps through f into g.
node_ptr ebu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g, int m,
                     int n);
// m free steps, then n - m steps inside f.
node_ptr ebg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, int m, int n);
// The conjunction explained by one of its sides.
node_ptr explain_and(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula,
                     node_ptr context);
// The head narrowed to where the formula holds; Nil when it holds nowhere
// there.
node_ptr explain_eval(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula,
                      node_ptr context);
