// The non-incremental SBMC check.
#include "tessel/core/bmc/sbmc/sbmcBmc.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcBmc.h"
#include "tessel/core/bmc/bmcLtlCheck.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/bmc/sbmc/sbmcTableau.h"
#include "tessel/core/bmc/sbmc/sbmcUtils.h"

namespace {

// The loop variable's layer, removed on every way out.
struct LoopVariable {
  BddEnc_ptr bdd_enc;
  BeFsm_ptr fsm;
  LoopVariable(BddEnc_ptr b, BeFsm_ptr f) : bdd_enc(b), fsm(f) { sbmc_add_loop_variable(b, f); }
  ~LoopVariable() { sbmc_remove_loop_variable(bdd_enc, fsm); }
};

} // namespace

be_ptr Bmc_Gen_SBMCProblem(const BeFsm* be_fsm, node_ptr wff, int k, int l) {
  be_ptr tableau = nullptr;
  // The two markers are plain integers too, so they are tested first; in the last branch l is
  // taken as one time on the path.
  if (Bmc_Utils_IsAllLoopbacks(l))
    tableau = Bmc_SBMCTableau_GetAllLoops(be_fsm, wff, k, l);
  else if (Bmc_Utils_IsNoLoopback(l))
    tableau = Bmc_SBMCTableau_GetNoLoop(be_fsm, wff, k);
  else
    tableau = Bmc_SBMCTableau_GetSingleLoop(be_fsm, wff, k, l);
  Be_Manager_ptr be = BeEnc_get_be_manager(BeFsm_get_be_encoding(be_fsm));
  // A model must be a run of k steps from an initial state and satisfy wff at once, so with the
  // negated property as wff it is a counterexample.
  return Be_And(be, Bmc_Model_GetPathWithInit(be_fsm, k), tableau);
}

int Bmc_SBMCGenSolveLtl(TesselEnv_ptr env, Prop_ptr prop, int k, int loop, bool must_inc_length,
                        bool must_solve, Bmc_DumpType dump_type, const char* dump_fname_template) {
  // A property already decided returns 0 before any rewriting or layer is set up.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  BeFsm_ptr ground = Prop_compute_ground_be_fsm(env, prop);
  bmc_ltl::Rewriting rw(env, prop);
  bmc_ltl::LtlCheck c(env, prop, rw.rewritten, rw.machine(ground), loop);
  BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env);
  // Declared after rw and c, so it is destroyed before them, also on the early return and on
  // unwinding.
  LoopVariable loop_var(bdd_enc, c.fsm);
  c.f = sbmc_make_boolean_formula(bdd_enc, rw.rewritten);
  // With k = 3 the bounds are 0, 1, 2, 3 when must_inc_length is set, else just 3.
  for (int k_cur = must_inc_length ? 0 : k; k_cur <= k; ++k_cur) {
    ErrorMgr_poll(TesselEnv_errors(env));
    int l = 0;
    // A loopback that gives no problem at this bound skips the bound, not the check. A typed -1
    // becomes l = 2 at bound 3.
    if (!c.loop_for(k_cur, &l)) continue;
    be_ptr problem = Bmc_Utils_apply_inlining(c.be, Bmc_Gen_SBMCProblem(c.fsm, c.f, k_cur, l));
    bool found = false;
    if (c.dump_and_solve(problem, k_cur, l, dump_type, dump_fname_template, must_solve, &found) !=
        0)
      return 1;
    // Bounds grow, so the first hit has the smallest bound tried.
    if (found) break;
  }
  return 0;
}

int Sbmc_Gen_check_psl_property(TesselEnv_ptr env, Prop_ptr prop, bool dump, bool incremental, bool,
                                bool, bool single_problem, int k, int loop) {
  if (!Prop_is_psl_ltl(prop)) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "SBMC can be used only with Psl/ltl properies.\n");
    return 1;
  }
  if (incremental) return Bmc_GenSolveLtlInc(env, prop, k, loop, !single_problem);
  // Solving is always on here, so a dump comes in addition to the verdict.
  return Bmc_SBMCGenSolveLtl(env, prop, k, loop, !single_problem, true,
                             dump ? BMC_DUMP_DIMACS : BMC_DUMP_NONE,
                             get_bmc_dimacs_filename(TesselEnv_options(env))) != 0
             ? 1
             : 0;
}
