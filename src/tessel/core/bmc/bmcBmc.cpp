// LTL bounded model checking: for each bound, the unrolled model and the
// tableau of the negated property are solved (a fresh solver per bound, or
// one incremental solver whose path grows by a step per bound); a model of
// the problem is a counterexample.
#include "tessel/core/bmc/bmcBmc.h"

#include "tessel/core/bmc/bmcDump.h"
#include "tessel/core/bmc/bmcLtlCheck.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcTableau.h"
#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"

#include <cstdio>

namespace {

constexpr const char* kIncPath = "tessel/core/bmc/bmcBmcInc";

using bmc_ltl::LoopLabelsGuard;
using bmc_ltl::LtlCheck;
using bmc_ltl::Rewriting;
using bmc_ltl::SolverGuard;

} // namespace

// The result is neither inlined nor labelled here; Bmc_GenSolveLtl does both to it, in that order,
// before solving.
be_ptr Bmc_Gen_LtlProblem(const BeFsm* fsm, node_ptr f, int k, int l, bool lassos_only) {
  Be_Manager_ptr be = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  // The path first: its unrolling polls the interrupt flag, so a huge bound
  // can be interrupted before the tableau's walk.
  be_ptr path = Bmc_Model_GetPathWithInit(fsm, k);
  be_ptr tableau = lassos_only ? Bmc_Tableau_GetLassoTableau(fsm, f, k, l)
                               : Bmc_Tableau_GetLtlTableau(fsm, f, k, l);
  return Be_And(be, tableau, path);
}

int Bmc_GenSolveLtl(TesselEnv_ptr env, Prop_ptr prop, int k, int relative_loop,
                    bool must_inc_length, bool must_solve, Bmc_DumpType dump_type,
                    const char* dump_fname_template) {
  // A property that already has a verdict gives 0, the same value as a completed run, so a caller
  // tells the two apart by the property's status and not by the return value.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  OptsHandler_ptr opts = TesselEnv_options(env);
  // This runs before the next line, which falls back to the environment's machines when the
  // property still has no BE machine.
  if (opt_cone_of_influence(opts)) Prop_apply_coi_for_bmc(env, prop);
  if (Prop_get_be_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  Rewriting rw(env, prop);
  // The check works on the rewritten property and machine that rw provides, so rw is declared
  // first and is destroyed after c.
  LtlCheck c(env, prop, rw.rewritten, rw.machine(Prop_get_be_fsm(prop)), relative_loop);
  LoopLabelsGuard labels{c.enc};
  // With k = 3, must_inc_length tries bounds 0, 1, 2 and 3 and stops at the first counterexample,
  // which therefore has the smallest bound tried that admits one; without it bound 3 alone is
  // tried.
  for (int k_cur = must_inc_length ? 0 : k; k_cur <= k; ++k_cur) {
    ErrorMgr_poll(TesselEnv_errors(env));
    int l = 0;
    // loop_for turns the loopback as typed into the absolute l of this bound; when it answers
    // false, the bound is skipped and no problem is built for it.
    if (!c.loop_for(k_cur, &l)) continue;
    be_ptr problem = Bmc_Gen_LtlProblem(c.fsm, c.f, k_cur, l, c.lassos_only);
    problem = Bmc_Utils_apply_inlining(c.be, problem);
    // The labels are added after inlining, so the inliner works on the problem without them.
    problem = Bmc_Utils_add_loopback_labels(c.enc, k_cur, l, problem);
    bool found = false;
    if (c.dump_and_solve(problem, k_cur, l, dump_type, dump_fname_template, must_solve, &found) !=
        0)
      return 1;
    if (found) break;
  }
  return 0;
}

int Bmc_GenSolveLtlInc(TesselEnv_ptr env, Prop_ptr prop, int k, int relative_loop,
                       bool must_inc_length) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  OptsHandler_ptr opts = TesselEnv_options(env);
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, get_sat_solver(opts));
  // The test comes before the cast and the guard below, which both take the solver as existing.
  if (solver == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env), "Incremental sat solver '%s' is not available.\n",
                          get_sat_solver(opts));
    return 1;
  }
  SatSolver_ptr s = SAT_SOLVER(solver);
  SolverGuard owner{s};
  BeFsm_ptr ground = Prop_compute_ground_be_fsm(env, prop);
  Rewriting rw(env, prop);
  LtlCheck c(env, prop, rw.rewritten, rw.machine(ground), relative_loop);
  LoopLabelsGuard labels{c.enc};
  const Rbc_2CnfAlgorithm alg = c.cnf_algorithm();
  const SatSolverGroup permanent = SatSolver_get_permanent_group(s);
  be_ptr init = Bmc_Utils_apply_inlining4inc(c.be, Bmc_Model_GetInit0(c.fsm));
  // The initial states go into the permanent group once; the path and the tableaux of later bounds
  // build on them.
  Bmc_Utils_add_be_into_inc_solver_positively(solver, permanent, init, c.enc, alg);
  int last = 0; // the length of the path in the solver
  char unexpected[160];
  for (int k_cur = must_inc_length ? 0 : k; k_cur <= k; ++k_cur) {
    ErrorMgr_poll(TesselEnv_errors(env));
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    int l = 0;
    if (!c.loop_for(k_cur, &l)) continue;
    // The path grows from where it stopped, not from 0: bounds 0, 1, 2 add nothing, then step 0 to
    // 1, then 1 to 2, while a single bound 5 adds steps 0 to 5 at once. A skipped bound leaves
    // last alone, so the next one fills the gap.
    if (last < k_cur) {
      Bmc_Utils_add_be_into_inc_solver_positively(
          solver, permanent, Bmc_Model_GetUnrolling(c.fsm, last, k_cur), c.enc, alg);
      last = k_cur;
    }
    be_ptr tableau = c.tableau(k_cur, l);
    tableau = Bmc_Utils_add_loopback_labels(c.enc, k_cur, l, tableau);
    // The tableau holds for this bound and loopback alone, so it goes into the bound's group; in
    // the permanent group it would constrain the later bounds too.
    Bmc_Utils_add_be_into_inc_solver_positively(solver, group, tableau, c.enc, alg);
    const SatSolverResult r = SatSolver_solve_all_groups(s);
    std::snprintf(unexpected, sizeof unexpected, "%s:%d:%s: Unexpected value in satResult (%d)",
                  kIncPath, __LINE__, "Bmc_GenSolveLtlInc", static_cast<int>(r));
    // The group is destroyed after act, which is still handed the solver that holds the answer.
    // The circuit passed along has the initial states and the tableau but not the path.
    const bool found = c.act(r, s, Be_And(c.be, init, tableau), k_cur, l, unexpected);
    SatIncSolver_destroy_group(solver, group);
    if (found) break;
  }
  return 0;
}

// single_problem is the opposite of must_inc_length, hence the negation in both calls. The
// incremental engine takes no dump arguments, so dump_problem has no effect when use_incremental
// is set.
int Bmc_Gen_check_psl_property(TesselEnv_ptr env, Prop_ptr prop, bool dump_problem,
                               bool use_incremental, bool single_problem, int k,
                               int relative_loop) {
  if (!Prop_is_psl_ltl(prop)) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "BMC can be used only with Psl/ltl properties.\n");
    return 1;
  }
  if (use_incremental) return Bmc_GenSolveLtlInc(env, prop, k, relative_loop, !single_problem);
  return Bmc_GenSolveLtl(
      env, prop, k, relative_loop, !single_problem, true,
      dump_problem ? BMC_DUMP_DIMACS : BMC_DUMP_NONE,
      OptsHandler_get_string_option_value(TesselEnv_options(env), "bmc_dimacs_filename"));
}
