// The tableau's loop translations: the choice between the future and the
// past-time translation, the loop condition, fairness on the loop, and the
// loop conditions left in the environment for the counterexample's loop.
#include "tessel/core/bmc/bmcTableau.h"

#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/Vector.h"
#include "tessel/core/wff/wff.h"

#include <algorithm>

namespace {

// Builds the formula half of a bounded problem by conjoining, for a chosen loopback, the loop
// condition, the fairness circuit and one of the two translations. The two public entry points go
// through tableau_with_loop_entries, which empties the environment's shared vector, lets
// ltl_tableau dispatch on the loopback, and then brings the vector to k entries. The per-loop
// builders write into that vector as they go, so calling Bmc_Tableau_GetAllLoops or its depth-1
// form directly adds to whatever an earlier call left there.
BeEnc_ptr encoder(const BeFsm* fsm) {
  return BeFsm_get_be_encoding(fsm);
}
Be_Manager_ptr manager(const BeFsm* fsm) {
  return BeEnc_get_be_manager(encoder(fsm));
}
TesselEnv_ptr environment(const BeFsm* fsm) {
  return encoder(fsm)->environment;
}

bool use_pltl(const BeFsm* fsm, node_ptr wff) {
  // The future walk has no rule for past operators, so a formula holding one must go to the
  // past-time translation whatever the option says.
  return !isPureFuture(wff) || OptsHandler_get_bool_option_value(
                                   TesselEnv_options(environment(fsm)), "bmc_force_pltl_tableau");
}

bool has_fairness(const BeFsm* fsm) {
  return BeFsm_get_fairness_list(fsm) != Nil;
}

// The environment's loop conditions, created when missing.
Vector_ptr loop_entry(TesselEnv_ptr env) {
  auto* v = static_cast<Vector_ptr>(TesselEnv_get_value(env, ENV_BMC_LOOPBACK));
  if (v == nullptr) {
    v = Vector_create();
    // Registered at once, so that set_loop_entry, which looks the vector up again by environment,
    // writes to the same one that tableau_with_loop_entries holds.
    TesselEnv_set_value(env, ENV_BMC_LOOPBACK, v);
  }
  return v;
}

// Grows with the loops met, so that a large bound costs nothing up front.
void set_loop_entry(const BeFsm* fsm, int i, be_ptr e) {
  Vector_ptr v = loop_entry(environment(fsm));
  const auto n = static_cast<std::uint64_t>(i) + 1;
  // Skipped positions are filled with null. With count 2 and capacity 2, storing at i = 4 gives n
  // = 5, reserves max(5, 4) = 5 places and nulls entries 2 to 4 before the write. Doubling keeps a
  // run of increasing loopbacks from reserving at each step.
  if (n > v->count) {
    if (n > v->capacity) Vector_reserve(v, std::max(n, 2 * v->capacity));
    Vector_resize(v, n, nullptr);
  }
  v->data[i] = e;
}

} // namespace

be_ptr Bmc_Tableau_GetLoopCondition(BeEnc_ptr be_enc, int k, int l) {
  ErrorMgr_poll(TesselEnv_errors(be_enc->environment));
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  be_ptr res = Be_Truth(be);
  // Inputs are left out, so they may differ between l and k. Without state variables the condition
  // stays true.
  for (int i = BeEnc_get_first_untimed_var_index(be_enc, BE_VAR_TYPE_CURR); i != -1;
       i = BeEnc_get_next_var_index(be_enc, i, BE_VAR_TYPE_CURR)) {
    res =
        Be_And(be, res,
               Be_Iff(be, BeEnc_index_to_timed(be_enc, i, l), BeEnc_index_to_timed(be_enc, i, k)));
  }
  return res;
}

namespace {

// The tableau of Bmc_Tableau_GetLtlTableau (of Bmc_Tableau_GetLassoTableau
// without the loop-free path), leaving the loop conditions met.
be_ptr ltl_tableau(const BeFsm* be_fsm, node_ptr wff, int k, int l, bool with_no_loop) {
  TesselEnv_ptr env = environment(be_fsm);
  Be_Manager_ptr be = manager(be_fsm);

  if (Bmc_Utils_IsAllLoopbacks(l)) {
    be_ptr no_loop = with_no_loop ? Bmc_Tableau_GetNoLoop(be_fsm, wff, k) : Be_Falsity(be);
    be_ptr loop = Be_Falsity(be);
    // Bound 0 has no loopback, since l must lie below k.
    if (k > 0) {
      // The optimised forms leave to the loop-free path what it finds alone
      // (eventualities, formulas of depth 0): for lassos alone, all loops.
      if (with_no_loop &&
          OptsHandler_get_bool_option_value(TesselEnv_options(env), "bmc_optimized_tableau") &&
          !has_fairness(be_fsm)) {
        // Depth 0 matches neither branch and leaves the loop part false. Fairness must be absent
        // here, because it makes the loop-free tableau false and nothing would then cover what
        // these forms leave out.
        const int depth = Wff_get_depth(env, wff);
        if (depth == 1)
          loop = Bmc_Tableau_GetAllLoopsDepth1(be_fsm, wff, k);
        else if (depth != 0)
          loop = Bmc_Tableau_GetAllLoops(be_fsm, wff, k, 0);
      } else {
        loop = Bmc_Tableau_GetAllLoops(be_fsm, wff, k, 0);
      }
    }
    return Be_Or(be, no_loop, loop);
  }
  if (Bmc_Utils_IsNoLoopback(l))
    return with_no_loop ? Bmc_Tableau_GetNoLoop(be_fsm, wff, k) : Be_Falsity(be);
  be_ptr r = Bmc_Tableau_GetSingleLoop(be_fsm, wff, k, l);
  // Unlike the depth-1 form, this stores the whole conjunction and not just the loop condition.
  set_loop_entry(be_fsm, l, r);
  return r;
}

} // namespace

namespace {

be_ptr tableau_with_loop_entries(const BeFsm* be_fsm, node_ptr wff, int k, int l,
                                 bool with_no_loop) {
  Vector_ptr loops = loop_entry(environment(be_fsm));
  // Without this, entries of an earlier tableau would survive at loopbacks that the new one never
  // writes.
  Vector_clear(loops);
  be_ptr r = ltl_tableau(be_fsm, wff, k, l, with_no_loop);
  // One entry per loopback of the bound, sized once the tableau is built:
  // its entries grow with the loops met.
  Vector_resize(loops, static_cast<std::uint64_t>(std::max(k, 0)), nullptr);
  return r;
}

} // namespace

be_ptr Bmc_Tableau_GetLtlTableau(const BeFsm* be_fsm, node_ptr wff, int k, int l) {
  return tableau_with_loop_entries(be_fsm, wff, k, l, true);
}

be_ptr Bmc_Tableau_GetLassoTableau(const BeFsm* be_fsm, node_ptr wff, int k, int l) {
  return tableau_with_loop_entries(be_fsm, wff, k, l, false);
}

be_ptr Bmc_Tableau_GetNoLoop(const BeFsm* be_fsm, node_ptr wff, int k) {
  Be_Manager_ptr be = manager(be_fsm);
  be_ptr fair = Bmc_Model_GetFairness(be_fsm, k, Bmc_Utils_GetNoLoopback());
  // Stops before any translation is built, as the conjunction could only be false.
  if (Be_IsFalse(be, fair)) return fair;
  if (use_pltl(be_fsm, wff))
    return Bmc_TableauPLTL_GetTableau(encoder(be_fsm), wff, k, Bmc_Utils_GetNoLoopback());
  return Be_And(be, fair,
                BmcInt_Tableau_GetAtTime(encoder(be_fsm), wff, 0, k, Bmc_Utils_GetNoLoopback()));
}

be_ptr Bmc_Tableau_GetSingleLoop(const BeFsm* be_fsm, node_ptr wff, int k, int l) {
  Be_Manager_ptr be = manager(be_fsm);
  BeEnc_ptr enc = encoder(be_fsm);
  be_ptr cond = Bmc_Tableau_GetLoopCondition(enc, k, l);
  be_ptr fair = Bmc_Model_GetFairness(be_fsm, k, l);
  if (use_pltl(be_fsm, wff))
    return Be_And(be, cond, Be_And(be, fair, Bmc_TableauPLTL_GetTableau(enc, wff, k, l)));
  return Be_And(be, cond, Be_And(be, BmcInt_Tableau_GetAtTime(enc, wff, 0, k, l), fair));
}

be_ptr Bmc_Tableau_GetAllLoops(const BeFsm* be_fsm, node_ptr wff, int k, int l_first) {
  Be_Manager_ptr be = manager(be_fsm);
  BeEnc_ptr enc = encoder(be_fsm);
  const bool pltl = use_pltl(be_fsm, wff);
  be_ptr res = Be_Falsity(be);
  // For k = 3 and l_first = 1 the lassos are those closing at 1 and 2; with l_first >= k the
  // result is false.
  for (int i = l_first; i < k; ++i) {
    be_ptr cond = Bmc_Tableau_GetLoopCondition(enc, k, i);
    be_ptr fair = Bmc_Model_GetFairness(be_fsm, k, i);
    if (pltl) {
      be_ptr e = Be_And(be, cond, Be_And(be, fair, Bmc_TableauPLTL_GetTableau(enc, wff, k, i)));
      // A loopback that cannot hold keeps its null entry here, whereas the future branch below
      // stores even a false circuit. A reader of the entries must accept both.
      if (Be_IsFalse(be, e)) continue;
      res = Be_Or(be, res, e);
      set_loop_entry(be_fsm, i, e);
    } else {
      be_ptr e = Be_And(be, Be_And(be, BmcInt_Tableau_GetAtTime(enc, wff, 0, k, i), fair), cond);
      set_loop_entry(be_fsm, i, e);
      res = Be_Or(be, res, e);
      // Further lassos cannot change a true disjunction, so the loopbacks after this one keep null
      // entries.
      if (Be_IsTrue(be, res)) break;
    }
  }
  return res;
}

be_ptr Bmc_Tableau_GetAllLoopsDepth1(const BeFsm* be_fsm, node_ptr wff, int k) {
  Be_Manager_ptr be = manager(be_fsm);
  BeEnc_ptr enc = encoder(be_fsm);
  const bool pltl = use_pltl(be_fsm, wff);
  const int type = node_get_type(wff);
  // A witness on a lasso lies at one of the positions 0 to k - 1, which the loop-free path of the
  // same bound also visits. The result is therefore complete only when joined with
  // Bmc_Tableau_GetNoLoop.
  if (type == UNTIL || type == OP_FUTURE) return Be_Falsity(be);
  if (type == OP_NEXT) {
    // From k = 2 on, the successor of position 0 is position 1 on each lasso and on the loop-free
    // path alike. At k = 1 the only lasso closes at 0, hence the fixed arguments 1 and 0 below.
    if (!pltl || k >= 2) return Be_Falsity(be);
    return Be_And(be, Bmc_Tableau_GetLoopCondition(enc, 1, 0),
                  Be_And(be, Bmc_Model_GetFairness(be_fsm, 1, 0),
                         Bmc_TableauPLTL_GetTableau(enc, wff, 1, 0)));
  }
  if (!pltl) {
    switch (type) {
    case ARRAY:
    case FALSEEXP:
    case TRUEEXP:
    case NOT:
    case DOT:
    case BIT:
      ErrorMgr_internal_error(TesselEnv_errors(environment(be_fsm)),
                              "Unexpected formula with depth zero had been found.\n");
    default:
      break;
    }
  }
  // Some loop exists; depth-1 formulas have the same value on every one.
  be_ptr loops = Be_Falsity(be);
  // Each entry is the bare loop condition; the formula is conjoined once, after the loop, instead
  // of once per loopback.
  for (int i = 0; i < k; ++i) {
    be_ptr c = Bmc_Tableau_GetLoopCondition(enc, k, i);
    set_loop_entry(be_fsm, i, c);
    loops = Be_Or(be, c, loops);
  }
  // Loopback 0 can stand for them all: from time 0 each lasso visits exactly 0 to k - 1. For k =
  // 3, the globally of q is q(0), q(1) and q(2) conjoined, whether the loop closes at 0, 1 or 2.
  // For a releases formula only its right side is required throughout, since a path on which the
  // left side does the releasing is found loop-free.
  be_ptr f = nullptr;
  if (type == RELEASES)
    f = pltl ? Bmc_TableauPLTL_GetAllTimeTableau(enc, cdr(wff), k)
             : BmcInt_Tableau_GetAtTime(enc,
                                        NodeMgr_find_node(TesselEnv_nodes(environment(be_fsm)),
                                                          OP_GLOBAL, cdr(wff), Nil),
                                        0, k, 0);
  else
    f = pltl ? Bmc_TableauPLTL_GetTableau(enc, wff, k, 0)
             : BmcInt_Tableau_GetAtTime(enc, wff, 0, k, 0);
  return Be_And(be, loops, f);
}
