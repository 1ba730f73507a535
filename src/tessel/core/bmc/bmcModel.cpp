// Timed circuits of the BE machine's parts and the invariant problems.
#include "tessel/core/bmc/bmcModel.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cassert>

namespace {

// Turns the machine's untimed init, invariant and transition circuits into circuits about numbered
// time steps, by shifting them through the machine's encoder. An unrolling joins such pieces over
// a range of steps, and the path and induction builders are made from it. The functions keep no
// state of their own and build in the one manager that belongs to the encoder, so their results
// can be joined with each other.
Be_Manager_ptr manager(const BeFsm* fsm) {
  return BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
}

be_ptr at(const BeFsm* fsm, be_ptr e, int time) {
  return BeEnc_untimed_expr_to_timed(BeFsm_get_be_encoding(fsm), e, time);
}

// The disjunction of one fairness condition over the loop l..k - 1.
be_ptr fair_in_loop(const BeFsm* fsm, be_ptr f, int k, int l) {
  return BeEnc_untimed_to_timed_or_interval(BeFsm_get_be_encoding(fsm), f, l, k - 1);
}

} // namespace

be_ptr Bmc_Model_GetInit0(const BeFsm* fsm) {
  return Bmc_Model_GetInitI(fsm, 0);
}

be_ptr Bmc_Model_GetInitI(const BeFsm* fsm, int i) {
  be_ptr init = Be_And(manager(fsm), BeFsm_get_init(fsm), BeFsm_get_invar(fsm));
  return at(fsm, init, i);
}

be_ptr Bmc_Model_GetInvarAtTime(const BeFsm* fsm, int time) {
  return at(fsm, BeFsm_get_invar(fsm), time);
}

be_ptr Bmc_Model_GetTransAtTime(const BeFsm* fsm, int time) {
  return at(fsm, BeFsm_get_trans(fsm), time);
}

be_ptr Bmc_Model_GetUnrolling(const BeFsm* fsm, int j, int k) {
  Be_Manager_ptr be = manager(fsm);
  if (k <= j) return Be_Truth(be);
  ErrorMgr_ptr errors = TesselEnv_errors(BeFsm_get_be_encoding(fsm)->environment);
  // Invar[j] goes in once, and each step then adds only Trans[t] and Invar[t + 1], which also
  // serves as the next step's Invar[t]. For j = 0 and k = 2 this gives Invar[0] & Trans[0] &
  // Invar[1] & Trans[1] & Invar[2].
  be_ptr res = Bmc_Model_GetInvarAtTime(fsm, j);
  for (int t = j; t < k; ++t) {
    ErrorMgr_poll(errors);
    be_ptr step =
        Be_And(be, Bmc_Model_GetTransAtTime(fsm, t), Bmc_Model_GetInvarAtTime(fsm, t + 1));
    res = Be_And(be, res, step);
  }
  return res;
}

be_ptr Bmc_Model_GetPathNoInit(const BeFsm* fsm, int k) {
  return Bmc_Model_GetUnrolling(fsm, 0, k);
}

be_ptr Bmc_Model_GetPathWithInit(const BeFsm* fsm, int k) {
  return Be_And(manager(fsm), Bmc_Model_GetPathNoInit(fsm, k), Bmc_Model_GetInit0(fsm));
}

be_ptr Bmc_Model_Invar_Dual_forward_unrolling(const BeFsm* fsm, be_ptr invarspec, int k) {
  // No transition leads into time 0, and k - 1 would be -1 here.
  if (k == 0) return Bmc_Model_GetInvarAtTime(fsm, 0);
  Be_Manager_ptr be = manager(fsm);
  be_ptr res = Be_And(be, Bmc_Model_GetTransAtTime(fsm, k - 1), Bmc_Model_GetInvarAtTime(fsm, k));
  return Be_And(be, res, at(fsm, invarspec, k - 1));
}

be_ptr Bmc_Model_GetFairness(const BeFsm* fsm, int k, int l) {
  Be_Manager_ptr be = manager(fsm);
  node_ptr list = BeFsm_get_fairness_list(fsm);
  // This test comes before the one on the loop, so a machine without fairness gets truth even when
  // there is no loopback.
  if (list == Nil) return Be_Truth(be);
  if (Bmc_Utils_IsNoLoopback(l)) return Be_Falsity(be);
  assert(Bmc_Utils_IsSingleLoopback(l));
  be_ptr res = Be_Truth(be);
  for (node_ptr p = list; p != Nil; p = cdr(p))
    res = Be_And(be, res, fair_in_loop(fsm, reinterpret_cast<be_ptr>(car(p)), k, l));
  return res;
}

be_ptr Bmc_Gen_InvarBaseStep(const BeFsm* fsm, node_ptr p) {
  Be_Manager_ptr be = manager(fsm);
  be_ptr prop = Bmc_Conv_Bexp2Be(BeFsm_get_be_encoding(fsm), p);
  be_ptr init = Be_And(be, Bmc_Model_GetInit0(fsm), Bmc_Model_GetInvarAtTime(fsm, 0));
  return Be_Implies(be, init, at(fsm, prop, 0));
}

be_ptr Bmc_Gen_InvarInductStep(const BeFsm* fsm, node_ptr p) {
  Be_Manager_ptr be = manager(fsm);
  be_ptr prop = Bmc_Conv_Bexp2Be(BeFsm_get_be_encoding(fsm), p);
  be_ptr pre = Be_And(be, Bmc_Model_GetPathNoInit(fsm, 1), at(fsm, prop, 0));
  return Be_Implies(be, pre, at(fsm, prop, 1));
}

be_ptr Bmc_Gen_InvarProblem(const BeFsm* fsm, node_ptr p) {
  Be_Manager_ptr be = manager(fsm);
  // If the result is unsatisfiable, p is proved by induction. A model may break only the induction
  // step, from a state that cannot be reached, so it does not show that p is false.
  return Be_Not(be, Be_And(be, Bmc_Gen_InvarBaseStep(fsm, p), Bmc_Gen_InvarInductStep(fsm, p)));
}

be_ptr Bmc_Gen_UnrollingFragment(const BeFsm* fsm, int i) {
  if (i == 0) return Bmc_Model_GetInit0(fsm);
  Be_Manager_ptr be = manager(fsm);
  be_ptr step = Be_And(be, Bmc_Model_GetTransAtTime(fsm, i - 1), Bmc_Model_GetInvarAtTime(fsm, i));
  return Be_And(be, Bmc_Model_GetInvarAtTime(fsm, i - 1), step);
}
