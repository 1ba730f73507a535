// BDD model checking of CTL: the symbolic fixpoint operators on a BDD
// machine. Each takes sets of states (the _si ones sets of state-input
// pairs) and returns a new set; none consumes its arguments.
//
//   bdd_ptr y = eu(fsm, f, g);             // E[f U g] under the machine's fairness
//   bdd_ptr z = eg(fsm, g);                // EG g: a fair path with g everywhere
//   int n = minu(fsm, f, g);               // shortest fair path from f to g, or -1
//   bdd_free(dd, y); bdd_free(dd, z);
//
// Successors count only when they are fair states (paths on which every
// justice condition holds infinitely often). While the option
// use_reachable_states is on, arguments and results are kept within the
// reachable states; minu and maxu always are. The universal operators AX,
// AF, AG, ABF and ABG are the negations of ex, eg, ef, ebg and ebf. The
// operator logs name the formula recorded in the error manager
// (ErrorMgr_set_the_node) by whoever evaluates it.
#pragma once

#include "tessel/core/fsm/bdd/BddFsm.h"

// EX g: the states with a fair successor in g.
bdd_ptr ex(BddFsm_ptr fsm, bdd_ptr g);
// E[f U g]: the least fixpoint of g or (f and EX Y), computed by frontiers.
bdd_ptr eu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g);
// EF g = E[TRUE U g].
bdd_ptr ef(BddFsm_ptr fsm, bdd_ptr g);
// EG g under the machine's justice conditions; EG TRUE is the fair states.
bdd_ptr eg(BddFsm_ptr fsm, bdd_ptr g);
// A[f U g] = not (E[not g U (not f and not g)] or EG not g).
bdd_ptr au(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g);

// The pairs with a transition into a state of the pairs g.
bdd_ptr ex_si(BddFsm_ptr fsm, bdd_ptr g);
// E[f U g] over state-input pairs, without fairness.
bdd_ptr eu_si(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g);
// The fair greatest fixpoint of g over state-input pairs: one inner until
// per justice condition.
bdd_ptr eg_si(BddFsm_ptr fsm, bdd_ptr g);

// E[f BU inf..sup g]: a path reaching g after inf to sup steps through f.
// FALSE when sup < inf or inf < 0.
bdd_ptr ebu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup);
// EBF inf..sup g = E[TRUE BU inf..sup g].
bdd_ptr ebf(BddFsm_ptr fsm, bdd_ptr g, int inf, int sup);
// EBG inf..sup g: a path with g at every step from inf to sup. TRUE when
// sup < inf or inf < 0.
bdd_ptr ebg(BddFsm_ptr fsm, bdd_ptr g, int inf, int sup);
// A[f BU inf..sup g], with AX Y = not EX not Y. FALSE for a bad range.
bdd_ptr abu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g, int inf, int sup);

// The length of the shortest fair path from an f-state to a g-state; -1
// when there is none.
int minu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g);
// The length of the longest fair path from an f-state staying outside g;
// -1 when unbounded, -2 (after a warning on the error stream) when there is
// no reachable f-state or no reachable g-state.
int maxu(BddFsm_ptr fsm, bdd_ptr f, bdd_ptr g);
