// The model unrolled in time: initial states, invariants, transitions, whole
// paths and fairness over a loop as timed circuits of the machine's encoder,
// and the invariant problems built from them. Nothing is solved here.
//
//   be_ptr path = Bmc_Model_GetPathWithInit(fsm, 3);   // Init at 0, steps 0..2
//   be_ptr fair = Bmc_Model_GetFairness(fsm, 3, 1);    // each fairness at 1..2
//   be_ptr pb = Bmc_Gen_InvarProblem(fsm, p);          // sat: base or step fails
//
// The step formula S[t] is Trans[t] & Invar[t] & Invar[t + 1].
#pragma once

#include "tessel/core/fsm/be/BeFsm.h"

// (Init & Invar) at time 0 / at time i.
be_ptr Bmc_Model_GetInit0(const BeFsm* fsm);
be_ptr Bmc_Model_GetInitI(const BeFsm* fsm, int i);
be_ptr Bmc_Model_GetInvarAtTime(const BeFsm* fsm, int time);
be_ptr Bmc_Model_GetTransAtTime(const BeFsm* fsm, int time);
// S[j] & ... & S[k - 1]; true when k <= j.
be_ptr Bmc_Model_GetUnrolling(const BeFsm* fsm, int j, int k);
be_ptr Bmc_Model_GetPathNoInit(const BeFsm* fsm, int k);
be_ptr Bmc_Model_GetPathWithInit(const BeFsm* fsm, int k);
// Invar[0] when k is 0, else Trans[k - 1] & Invar[k] & P[k - 1] for the
// untimed circuit P.
be_ptr Bmc_Model_Invar_Dual_forward_unrolling(const BeFsm* fsm, be_ptr invarspec, int k);
// True without fairness; otherwise false without a loop, and for a single
// absolute loopback l the conjunction over the fairness conditions of their
// disjunction at times l..k - 1.
be_ptr Bmc_Model_GetFairness(const BeFsm* fsm, int k, int l);

// ((Init & Invar)[0] & Invar[0]) -> P[0], P the circuit of the Boolean
// expression p.
be_ptr Bmc_Gen_InvarBaseStep(const BeFsm* fsm, node_ptr p);
// (S[0] & P[0]) -> P[1].
be_ptr Bmc_Gen_InvarInductStep(const BeFsm* fsm, node_ptr p);
// !(base step & induction step).
be_ptr Bmc_Gen_InvarProblem(const BeFsm* fsm, node_ptr p);
// (Init & Invar)[0] when i is 0, else Invar[i - 1] & (Trans[i - 1] & Invar[i]).
be_ptr Bmc_Gen_UnrollingFragment(const BeFsm* fsm, int i);
