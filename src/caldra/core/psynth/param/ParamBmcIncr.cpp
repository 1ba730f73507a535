// Bad parameter cubes by incremental SAT bounded model checking of the LTL
// property over the Boolean-expression encoding: the initial condition and
// the unrolling live in the solver's permanent group; per bound the tableau
// of the negated property (all loopbacks), the restriction and the blocked
// cubes go into a working group that is dropped when the bound has no more
// counterexamples. Each counterexample gives the cube of its parameter
// values, which is blocked and the same bound solved again.
#include "caldra/core/psynth/param/ParamEnumInt.h"

#include "tessel/core/bmc/bmcLtlCheck.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcTableau.h"
#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/wff.h"

#include <cstdint>
#include <memory>

namespace {

// A Boolean expression over frozen or state variables as a circuit at time k.
be_ptr timed_be(TesselEnv_ptr env, BeEnc_ptr enc, node_ptr expr, int k) {
  // Scalar expressions are first reduced to Boolean ones, then to a circuit without time, and only
  // then shifted to k. For an expression over frozen variables alone the choice of k makes no
  // difference to the meaning, which is why the caller can place the restriction at 0 and the
  // blocked cubes at k.
  be_ptr untimed = Bmc_Conv_Bexp2Be(enc, Compile_detexpr2bexpr(TesselEnv_bdd_enc(env), expr));
  return BeEnc_untimed_expr_to_timed(enc, untimed, k);
}

// The cube of the solver's model over the parameters, read through a trace
// over them: each parameter with a value, in the order of the list.
node_ptr sat_model_cube(TesselEnv_ptr env, BeEnc_ptr enc, SatSolver_ptr solver, int k,
                        const std::vector<node_ptr>& params, int monotonicity) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  NodeList_ptr symbols = NodeList_create();
  for (node_ptr p : params)
    NodeList_append(symbols, p);
  Trace_ptr trace = Trace_create(st, "parameter values", TRACE_TYPE_UNSPECIFIED, symbols, true);
  Bmc_fill_trace_from_partial_cnf_model(enc, SatSolver_get_model(solver), k, trace, false);
  node_ptr cube = ExprMgr_true(em);
  for (node_ptr p : params) {
    // If no step of the trace holds a value for p, v stays Nil and the parameter is left out of
    // the cube, which then covers every value of p.
    node_ptr v = Nil;
    TRACE_FOREACH(trace, step) {
      v = Trace_step_get_value(trace, step, p);
      // The parameters do not change along a trace, so the first value found is enough.
      if (v != Nil) break;
    }
    cube = param_cube_add_value(env, cube, p, v, monotonicity);
  }
  Trace_destroy(trace);
  NodeList_destroy(symbols);
  return cube;
}

// The CNF variables of the Boolean parameters at time k that the solver
// should decide first (positive literals only).
Slist_ptr preferred_variables(TesselEnv_ptr env, BeEnc_ptr enc, const std::vector<node_ptr>& params,
                              int k) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  Slist_ptr vars = Slist_create();
  for (node_ptr p : params) {
    if (!SymbTable_is_symbol_bool_var(st, p)) continue;
    be_ptr v = BeEnc_name_to_timed(enc, p, k);
    const int lit = Be_BeIndex2CnfLiteral(be, BeEnc_var_to_index(enc, v));
    // The literal itself is stored in the pointer field, so the list owns no memory behind its
    // elements and destroying the list frees everything.
    if (lit > 0) Slist_push(vars, reinterpret_cast<void*>(static_cast<std::intptr_t>(lit)));
  }
  return vars;
}

// Lets a unique_ptr release the temporary property on each way out of the search, early returns
// included.
struct PropRelease {
  void operator()(Prop_ptr p) const { Prop_destroy(p); }
};

} // namespace

// Extends cube with what one value contributes. Mode 1 keeps only parameters that are true, mode 2
// only those that are false, and other modes keep an equality for each value. With p true and q
// false, mode 1 gives p, mode 2 gives NOT q, and mode 0 gives p = TRUE AND q = FALSE. A dropped
// literal widens the cube, which is justified only if badness really is monotonic in the
// parameters.
node_ptr param_cube_add_value(TesselEnv_ptr env, node_ptr cube, node_ptr param, node_ptr value,
                              int monotonicity) {
  if (value == Nil) return cube;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  if (monotonicity == 1) return value == ExprMgr_true(em) ? ExprMgr_and(em, cube, param) : cube;
  if (monotonicity == 2)
    return value == ExprMgr_false(em) ? ExprMgr_and(em, cube, ExprMgr_not(em, param)) : cube;
  return ExprMgr_and(em, cube, ExprMgr_equal(em, param, value, TesselEnv_symb_table(env)));
}

// Returns the disjunction of the cubes found by this call alone, FALSE when there are none, and
// Nil when the Boolean model is absent. The vector blocked is both input and output: its entries,
// already negated cubes, are excluded from the start, and new ones are appended so that a later
// call does not find them again.
node_ptr param_bmc_incr(TesselEnv_ptr env, Prop_ptr property, int monotonicity, int start,
                        int bound, std::vector<node_ptr>& blocked,
                        const std::vector<node_ptr>& params, bool stop_at_first,
                        node_ptr restriction, const ParamCubeCallback& on_cube) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  node_ptr result = ExprMgr_false(em);
  if (start > bound) return result;
  // An invariant p is searched as G p, over the machines of the property.
  node_ptr f = Prop_get_type(property) == Prop_Invar
                   ? Wff_make_globally(TesselEnv_nodes(env), Prop_get_expr(property))
                   : Prop_get_expr(property);
  std::unique_ptr<Prop, PropRelease> ltl(Prop_create_partial(env, f, Prop_Ltl));
  // The temporary property has no machines of its own. It takes those of the caller's property
  // when that has a Boolean one, and otherwise the ones of the environment.
  if (Prop_get_be_fsm(property) != nullptr) {
    Prop_set_scalar_sexp_fsm(ltl.get(), Prop_get_scalar_sexp_fsm(property));
    Prop_set_bool_sexp_fsm(ltl.get(), Prop_get_bool_sexp_fsm(property));
    Prop_set_be_fsm(ltl.get(), Prop_get_be_fsm(property));
  } else {
    Prop_set_environment_fsms(env, ltl.get());
  }
  if (Prop_get_be_fsm(ltl.get()) == nullptr) {
    StreamMgr_print_error(streams, "Parameter synthesis failure: %s\n",
                          "the Boolean-expression model was not built");
    return Nil;
  }
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, get_sat_solver(opts));
  if (solver == nullptr) {
    StreamMgr_print_error(streams, "Incremental sat solver '%s' is not available.\n",
                          get_sat_solver(opts));
    return result;
  }
  SatSolver_ptr s = SAT_SOLVER(solver);
  bmc_ltl::SolverGuard owner{s};
  BeFsm_ptr ground = Prop_compute_ground_be_fsm(env, ltl.get());
  bmc_ltl::Rewriting rw(env, ltl.get());
  bmc_ltl::LtlCheck c(env, ltl.get(), rw.rewritten, rw.machine(ground),
                      Bmc_Utils_GetAllLoopbacks());
  bmc_ltl::LoopLabelsGuard labels{c.enc};
  const Rbc_2CnfAlgorithm alg = c.cnf_algorithm();
  const SatSolverGroup permanent = SatSolver_get_permanent_group(s);
  Bmc_Utils_add_be_into_inc_solver_positively(
      solver, permanent, Bmc_Utils_apply_inlining4inc(c.be, Bmc_Model_GetInit0(c.fsm)), c.enc, alg);
  ParamProgress progress{streams, get_verbose_level(opts) == 0};
  int unrolled = 0;
  bool done = false;
  for (int k = start; k <= bound && !done; ++k) {
    ErrorMgr_poll(TesselEnv_errors(env));
    int l = 0;
    if (!c.loop_for(k, &l)) continue;
    // The permanent group only grows, so just the missing transitions are added. If bound 2 is
    // skipped after 1, bound 3 adds steps 1 to 3; a search starting at 5 adds 0 to 5 at once.
    if (unrolled < k) {
      Bmc_Utils_add_be_into_inc_solver_positively(
          solver, permanent, Bmc_Model_GetUnrolling(c.fsm, unrolled, k), c.enc, alg);
      unrolled = k;
    }
    // The tableau of bound k must not constrain bound k + 1, so it needs a group that can be
    // removed. The blocked cubes go with it and are added again from the vector at the next bound.
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    be_ptr tableau = c.tableau(k, l);
    tableau = Bmc_Utils_add_loopback_labels(c.enc, k, l, tableau);
    Bmc_Utils_add_be_into_inc_solver_positively(solver, group, tableau, c.enc, alg);
    if (restriction != Nil)
      Bmc_Utils_add_be_into_inc_solver_positively(solver, group,
                                                  timed_be(env, c.enc, restriction, 0), c.enc, alg);
    for (node_ptr b : blocked)
      Bmc_Utils_add_be_into_inc_solver_positively(solver, group, timed_be(env, c.enc, b, k), c.enc,
                                                  alg);
    for (;;) {
      SatSolverResult r;
      // The preference steers which model comes first, not whether one exists. The variables
      // belong to time k, so the list is built for each solve and cleared from the solver before
      // it is destroyed.
      if (monotonicity != 0) {
        Slist_ptr vars = preferred_variables(env, c.enc, params, k);
        SatSolver_set_preferred_variables(s, vars);
        SatSolver_set_polarity_mode(s, static_cast<SatPolarityMode>(monotonicity == 1 ? 1 : 0));
        r = SatSolver_solve_all_groups(s);
        SatSolver_clear_preferred_variables(s);
        Slist_destroy(vars);
      } else {
        r = SatSolver_solve_all_groups(s);
      }
      if (r == SAT_RESULT_UNSAT) {
        progress.exhausted();
        break;
      }
      // Only a satisfiable answer has a model to read below.
      if (r != SAT_RESULT_SAT)
        Bmc_Utils_solver_failure(env, r, "Bmc_GenSolveLtl: Unexpected value in sat result");
      node_ptr cube = sat_model_cube(env, c.enc, s, k, params, monotonicity);
      // The verdict goes to the caller's property, not to the temporary one that is solved.
      Prop_set_status(property, Prop_False);
      progress.found();
      result = ExprMgr_or(em, result, cube);
      // The refused cube is already part of the result, but it is not added to blocked. The same
      // holds for the stop at the first cube below.
      if (on_cube && !on_cube(cube)) {
        done = true;
        break;
      }
      if (stop_at_first) {
        if (progress.marks) StreamMgr_print_output(streams, "+");
        done = true;
        break;
      }
      // A TRUE cube means every valuation is bad, so larger bounds have nothing to add. In mode 1
      // this happens when every parameter is false in the model.
      if (cube == ExprMgr_true(em)) {
        done = true;
        break;
      }
      // The negation excludes at least the model just found, so the loop makes progress on each
      // round. In mode 1 the cube p removes all valuations with p true at once.
      node_ptr block = ExprMgr_not(em, cube);
      blocked.push_back(block);
      // The group was filled before this cube was known, so the vector alone would take effect
      // only from the next bound.
      Bmc_Utils_add_be_into_inc_solver_positively(solver, group, timed_be(env, c.enc, block, k),
                                                  c.enc, alg);
    }
    SatIncSolver_destroy_group(solver, group);
  }
  return result;
}
