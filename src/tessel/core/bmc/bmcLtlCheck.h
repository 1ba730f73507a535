// What every bound of an LTL check by bounded model checking shares, for the
// checkers of bmcBmc.h and of the SBMC package: the property rewritten for
// the BE machine (its verdict and trace copied back on every way out), the
// negated formula, the loopback of each bound, the verdict lines and the
// counterexample, and owners of solvers and CNFs that release on every way
// out, an error's unwinding included.
//
//   bmc_ltl::Rewriting rw(env, prop);
//   bmc_ltl::LtlCheck c(env, prop, rw.rewritten, rw.machine(ground), loop);
//   for (int k = 0; ...) { int l; if (!c.loop_for(k, &l)) continue; ... c.act(r, ...) }
#pragma once

#include "tessel/core/bmc/bmcDump.h"
#include "tessel/core/bmc/bmcTableau.h"
#include "tessel/core/bmc/bmcTotality.h"
#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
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

namespace bmc_ltl {

// What every bound of one check shares.
struct LtlCheck {
  TesselEnv_ptr env;
  Prop_ptr prop; // the property as the user named it, printed
  Prop_ptr work; // its rewritten form, checked
  BeFsm_ptr fsm;
  BeEnc_ptr enc;
  Be_Manager_ptr be;
  node_ptr f; // the negated property, Boolean, in negation normal form
  // The machine may deadlock: a loop-free path may end in a state without a
  // successor, so only lassos are counterexamples.
  bool lassos_only;
  int user_loop;
  char loop_text[16];
  OptsHandler_ptr opts;
  StreamMgr_ptr streams;
  Logger_ptr logger;

  LtlCheck(TesselEnv_ptr e, Prop_ptr p, Prop_ptr w, BeFsm_ptr m, int l)
      : env(e), prop(p), work(w), fsm(m), enc(BeFsm_get_be_encoding(m)),
        be(BeEnc_get_be_manager(enc)), lassos_only(Bmc_be_machine_may_deadlock(e)), user_loop(l),
        opts(TesselEnv_options(e)), streams(TesselEnv_streams(e)), logger(TesselEnv_logger(e)) {
    Bmc_Utils_ConvertLoopFromInteger(l, loop_text, sizeof loop_text);
    node_ptr core = Compile_detexpr2bexpr(TesselEnv_bdd_enc(env), Prop_get_expr_core(work));
    f = Wff2Nnf(env, Wff_make_not(TesselEnv_nodes(env), core));
  }

  // The tableau of the negated property for bound k and loopback l, of the
  // paths that are counterexamples on this machine.
  be_ptr tableau(int k, int l) const {
    return lassos_only ? Bmc_Tableau_GetLassoTableau(fsm, f, k, l)
                       : Bmc_Tableau_GetLtlTableau(fsm, f, k, l);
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

  // The problem of bound k and loopback l: written to the dump when one is
  // asked for, then, when must_solve, solved with a fresh solver. 1 when the
  // solver cannot be made (after the message), else 0 with *found telling
  // whether a counterexample was found.
  int dump_and_solve(be_ptr problem, int k, int l, Bmc_DumpType dump_type,
                     const char* dump_fname_template, bool must_solve, bool* found);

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
    default:
      Bmc_Utils_solver_failure(env, r, unexpected);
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
  Prop_RewriterGiveBack back{rw};
  explicit Rewriting(TesselEnv_ptr env, Prop_ptr prop)
      : rw(Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                                WFF_REWRITER_REWRITE_INPUT_NEXT, FSM_TYPE_BE,
                                TesselEnv_bdd_enc(env))),
        rewritten(Prop_Rewriter_rewrite(rw)) {}
  BeFsm_ptr machine(BeFsm_ptr fallback) const {
    BeFsm_ptr m = Prop_get_be_fsm(rewritten);
    return m != nullptr ? m : fallback;
  }
};
struct LoopLabelsGuard {
  BeEnc_ptr enc;
  ~LoopLabelsGuard() { Bmc_Utils_destroy_loopback_labels(enc); }
};

inline int LtlCheck::dump_and_solve(be_ptr problem, int k, int l, Bmc_DumpType dump_type,
                                    const char* dump_fname_template, bool must_solve, bool* found) {
  *found = false;
  CnfGuard cnf;
  if (dump_type != BMC_DUMP_NONE) {
    cnf.cnf = Be_ConvertToCnf(be, problem, 1, cnf_algorithm());
    Bmc_Dump_WriteProblem(enc, cnf.cnf, prop, k, l, dump_type, dump_fname_template);
  }
  if (!must_solve) return 0;
  SolverGuard solver{Sat_CreateNonIncSolver(env, get_sat_solver(opts))};
  if (solver.solver == nullptr) {
    StreamMgr_print_error(streams, "Non-incremental sat solver '%s' is not available.\n",
                          get_sat_solver(opts));
    return 1;
  }
  if (cnf.cnf == nullptr) cnf.cnf = Be_ConvertToCnf(be, problem, 1, cnf_algorithm());
  const SatSolverGroup permanent = SatSolver_get_permanent_group(solver.solver);
  SatSolver_add(solver.solver, cnf.cnf, permanent);
  SatSolver_set_polarity(solver.solver, cnf.cnf, 1, permanent);
  *found = act(SatSolver_solve_all_groups(solver.solver), solver.solver, problem, k, l,
               "Bmc_GenSolveLtl: Unexpected value in sat result");
  return 0;
}

} // namespace bmc_ltl
