// LTL bounded model checking: for each bound, the unrolled model and the
// tableau of the negated property are solved (a fresh solver per bound, or
// one incremental solver whose path grows by a step per bound); a model of
// the problem is a counterexample.
#include "tessel/core/bmc/bmcBmc.h"

#include "tessel/core/bmc/bmcDump.h"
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

// What every bound of one check shares.
struct LtlCheck {
  TesselEnv_ptr env;
  Prop_ptr prop; // the property as the user named it, printed
  Prop_ptr work; // its rewritten form, checked
  BeFsm_ptr fsm;
  BeEnc_ptr enc;
  Be_Manager_ptr be;
  node_ptr f; // the negated property, Boolean, in negation normal form
  int user_loop;
  char loop_text[16];
  OptsHandler_ptr opts;
  StreamMgr_ptr streams;
  Logger_ptr logger;

  LtlCheck(TesselEnv_ptr e, Prop_ptr p, Prop_ptr w, BeFsm_ptr m, int l)
      : env(e), prop(p), work(w), fsm(m), enc(BeFsm_get_be_encoding(m)),
        be(BeEnc_get_be_manager(enc)), user_loop(l), opts(TesselEnv_options(e)),
        streams(TesselEnv_streams(e)), logger(TesselEnv_logger(e)) {
    Bmc_Utils_ConvertLoopFromInteger(l, loop_text, sizeof loop_text);
    node_ptr core = Compile_detexpr2bexpr(TesselEnv_bdd_enc(env), Prop_get_expr_core(work));
    f = Wff2Nnf(env, Wff_make_not(TesselEnv_nodes(env), core));
  }

  Rbc_2CnfAlgorithm cnf_algorithm() const {
    return static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(opts));
  }

  // The loopback of bound k, or false (after the warning) when the single
  // loopback asked for does not fit the bound.
  bool loop_for(int k, int* l) {
    *l = Bmc_Utils_RelLoop2AbsLoop(user_loop, k);
    if (opt_verbose_level_gt(opts, 0)) {
      if (Bmc_Utils_IsNoLoopback(*l))
        Logger_log(logger, "\nGenerating problem with bound %d, no loopback...\n", k);
      else if (Bmc_Utils_IsAllLoopbacks(*l))
        Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
      else if (*l >= 0 && *l < k)
        Logger_log(logger, "\nGenerating problem with bound %d, loopback %s...\n", k, loop_text);
    }
    if (Bmc_Utils_IsSingleLoopback(*l) && (*l < 0 || *l >= k)) {
      StreamMgr_print_error(streams,
                            "\nWarning: problem with bound %d and loopback %s is not allowed: "
                            "skipped\n",
                            k, loop_text);
      return false;
    }
    return true;
  }

  void print_false() {
    OStream_ptr out = StreamMgr_get_output_ostream(streams);
    OStream_printf(out, "-- specification ");
    Prop_print(prop, out, static_cast<PropPrintMethod>(get_prop_print_method(opts)));
    OStream_printf(out, "  is false\n");
  }

  void print_no_counterexample(int k, int l) {
    StreamMgr_print_output(streams, "-- no counterexample found with bound %d", k);
    if (Bmc_Utils_IsNoLoopback(l))
      StreamMgr_print_output(streams, " and no loop");
    else if (Bmc_Utils_IsSingleLoopback(l))
      StreamMgr_print_output(streams, " and loop at %s", loop_text);
    if (opt_verbose_level_gt(opts, 2)) {
      Logger_log(logger, " for ");
      Prop_print(prop, Logger_get_ostream(logger),
                 static_cast<PropPrintMethod>(get_prop_print_method(opts)));
    }
    StreamMgr_print_output(streams, "\n");
    StreamMgr_flush_streams(streams);
  }

  // A satisfiable bound: the verdict and, when asked, the counterexample.
  void counterexample(SatSolver_ptr solver, be_ptr problem, int k) {
    print_false();
    Prop_set_status(work, Prop_False);
    if (!opt_counter_examples(opts)) return;
    BoolSexpFsm_ptr bfsm = Prop_get_bool_sexp_fsm(work);
    if (bfsm == nullptr) bfsm = TesselEnv_bool_fsm(env);
    Trace_ptr trace = Bmc_Utils_generate_and_print_cntexample(
        enc, TesselEnv_traces(env), solver, problem, k, "BMC Counterexample",
        SexpFsm_get_symbols_list(SEXP_FSM(bfsm)));
    Prop_set_trace(work, Trace_get_id(trace));
  }

  // Acts on a solver's answer: true when a counterexample was found. A
  // failure of the solver ends the check (whatever the caller holds is
  // released by its guards).
  bool act(SatSolverResult r, SatSolver_ptr solver, be_ptr problem, int k, int l,
           const char* unexpected) {
    switch (r) {
    case SAT_RESULT_SAT:
      counterexample(solver, problem, k);
      return true;
    case SAT_RESULT_UNSAT:
      print_no_counterexample(k, l);
      return false;
    case SAT_RESULT_TIMEOUT:
    case SAT_RESULT_MEMOUT:
      ErrorMgr_internal_error(TesselEnv_errors(env),
                              "Sorry, solver ran out of resources and aborted the execution.\n");
    case SAT_RESULT_INTERNAL_ERROR:
      ErrorMgr_internal_error(TesselEnv_errors(env), "Sorry, solver answered with a fatal "
                                                     "Internal Failure during problem solving.\n");
    default:
      ErrorMgr_internal_error(TesselEnv_errors(env), "%s", unexpected);
    }
  }
};

// Owners that release on every way out, an error's unwinding included.
struct SolverGuard {
  SatSolver_ptr solver;
  ~SolverGuard() {
    if (solver != nullptr) SatSolver_destroy(solver);
  }
};
struct CnfGuard {
  Be_Cnf_ptr cnf = nullptr;
  ~CnfGuard() {
    if (cnf != nullptr) Be_Cnf_Delete(cnf);
  }
};
// The property rewritten for the BE machine (input variables and next values
// become monitor variables); its status and trace go back to the original on
// every way out.
struct Rewriting {
  Prop_Rewriter_ptr rw;
  Prop_ptr rewritten;
  explicit Rewriting(TesselEnv_ptr env, Prop_ptr prop)
      : rw(Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                                WFF_REWRITER_REWRITE_INPUT_NEXT, FSM_TYPE_BE,
                                TesselEnv_bdd_enc(env))),
        rewritten(Prop_Rewriter_rewrite(rw)) {}
  ~Rewriting() {
    Prop_Rewriter_update_original_property(rw);
    Prop_Rewriter_destroy(rw);
  }
  BeFsm_ptr machine(BeFsm_ptr fallback) const {
    BeFsm_ptr m = Prop_get_be_fsm(rewritten);
    return m != nullptr ? m : fallback;
  }
};
struct LoopLabelsGuard {
  BeEnc_ptr enc;
  ~LoopLabelsGuard() { Bmc_Utils_destroy_loopback_labels(enc); }
};

} // namespace

be_ptr Bmc_Gen_LtlProblem(const BeFsm* fsm, node_ptr f, int k, int l) {
  Be_Manager_ptr be = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  return Be_And(be, Bmc_Tableau_GetLtlTableau(fsm, f, k, l), Bmc_Model_GetPathWithInit(fsm, k));
}

int Bmc_GenSolveLtl(TesselEnv_ptr env, Prop_ptr prop, int k, int relative_loop,
                    bool must_inc_length, bool must_solve, Bmc_DumpType dump_type,
                    const char* dump_fname_template) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (opt_cone_of_influence(opts)) Prop_apply_coi_for_bmc(env, prop);
  if (Prop_get_be_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  Rewriting rw(env, prop);
  LtlCheck c(env, prop, rw.rewritten, rw.machine(Prop_get_be_fsm(prop)), relative_loop);
  LoopLabelsGuard labels{c.enc};
  for (int k_cur = must_inc_length ? 0 : k; k_cur <= k; ++k_cur) {
    int l = 0;
    if (!c.loop_for(k_cur, &l)) continue;
    be_ptr problem = Bmc_Gen_LtlProblem(c.fsm, c.f, k_cur, l);
    problem = Bmc_Utils_apply_inlining(c.be, problem);
    problem = Bmc_Utils_add_loopback_labels(c.enc, k_cur, l, problem);
    CnfGuard cnf;
    if (dump_type != BMC_DUMP_NONE) {
      cnf.cnf = Be_ConvertToCnf(c.be, problem, 1, c.cnf_algorithm());
      Bmc_Dump_WriteProblem(c.enc, cnf.cnf, prop, k_cur, l, dump_type, dump_fname_template);
    }
    if (!must_solve) continue;
    SolverGuard solver{Sat_CreateNonIncSolver(env, get_sat_solver(opts))};
    if (solver.solver == nullptr) {
      StreamMgr_print_error(c.streams, "Non-incremental sat solver '%s' is not available.\n",
                            get_sat_solver(opts));
      return 1;
    }
    if (cnf.cnf == nullptr) cnf.cnf = Be_ConvertToCnf(c.be, problem, 1, c.cnf_algorithm());
    const SatSolverGroup permanent = SatSolver_get_permanent_group(solver.solver);
    SatSolver_add(solver.solver, cnf.cnf, permanent);
    SatSolver_set_polarity(solver.solver, cnf.cnf, 1, permanent);
    if (c.act(SatSolver_solve_all_groups(solver.solver), solver.solver, problem, k_cur, l,
              "Bmc_GenSolveLtl: Unexpected value in sat result"))
      break;
  }
  return 0;
}

int Bmc_GenSolveLtlInc(TesselEnv_ptr env, Prop_ptr prop, int k, int relative_loop,
                       bool must_inc_length) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  OptsHandler_ptr opts = TesselEnv_options(env);
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, get_sat_solver(opts));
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
  Bmc_Utils_add_be_into_inc_solver_positively(solver, permanent, init, c.enc, alg);
  int last = 0; // the length of the path in the solver
  char unexpected[160];
  for (int k_cur = must_inc_length ? 0 : k; k_cur <= k; ++k_cur) {
    const SatSolverGroup group = SatIncSolver_create_group(solver);
    int l = 0;
    if (!c.loop_for(k_cur, &l)) continue;
    if (last < k_cur) {
      Bmc_Utils_add_be_into_inc_solver_positively(
          solver, permanent, Bmc_Model_GetUnrolling(c.fsm, last, k_cur), c.enc, alg);
      last = k_cur;
    }
    be_ptr tableau = Bmc_Tableau_GetLtlTableau(c.fsm, c.f, k_cur, l);
    tableau = Bmc_Utils_add_loopback_labels(c.enc, k_cur, l, tableau);
    Bmc_Utils_add_be_into_inc_solver_positively(solver, group, tableau, c.enc, alg);
    const SatSolverResult r = SatSolver_solve_all_groups(s);
    std::snprintf(unexpected, sizeof unexpected, "%s:%d:%s: Unexpected value in satResult (%d)",
                  kIncPath, __LINE__, "Bmc_GenSolveLtlInc", static_cast<int>(r));
    const bool found = c.act(r, s, Be_And(c.be, init, tableau), k_cur, l, unexpected);
    SatIncSolver_destroy_group(solver, group);
    if (found) break;
  }
  return 0;
}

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
