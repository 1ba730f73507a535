// Abstract and concrete BMC with k-induction, and abstract fair lassos,
// without refinement.
#include "caldra/core/absbmc/absbmcBmc.h"

#include "caldra/core/quorix/bmc/QrxBmcUtils.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"

int AbsBmc_SolveProblem(QrxEnc_ptr enc, node_ptr formula, void* last_time, SexpFsm_ptr fsm) {
  TesselEnv_ptr env = enc->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const int verbosity = get_verbose_level(TesselEnv_options(env));
  QrxEnc_assert_expr(enc, formula);
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (QrxEnc_solve(enc) == 1) {
      if (verbosity >= 2) StreamMgr_print_output(streams, "-- The encoding is satisfiable.\n");
      TraceMgr_ptr tm = TesselEnv_traces(env);
      const int last =
          last_time != nullptr ? *static_cast<int*>(last_time) : QrxEnc_get_max_time(enc);
      const int index = Qrx_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_COUNTEREXAMPLE,
                                                             "QRX BMC Counterexample", last);
      if (verbosity >= 1 && index >= 0)
        TraceMgr_execute_plugin(tm, nullptr, TraceMgr_get_default_plugin(tm), index);
    } else if (verbosity >= 2) {
      StreamMgr_print_output(streams, "-- The encoding is not satisfiable.\n");
    }
  });
  QrxEnc_reset_assertions(enc);
  return failed != 0 ? 1 : 0;
}

int AbsBmc_GenSolveWrapper(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr e, int k,
                           AbsBmcProblemGen gen) {
  node_ptr problem = gen(enc, fsm, e, k);
  // The trace ends at the problem's own last time (the encoding may hold
  // later times of earlier problems, unconstrained by this one): k for a
  // concrete path, the copy of step k for an abstract one.
  const bool concrete = gen == AbsBmc_GenInvarBmcProblem || gen == AbsBmc_GenKIndFwProblem ||
                        gen == AbsBmc_GenKIndBwProblem;
  int last = concrete ? k : 2 * k + 1;
  return AbsBmc_SolveProblem(enc, problem, &last, fsm);
}

namespace {

// What the three checks share: the global encoding, the property's
// flattened invariant, its ground machine and its initial condition.
struct Check {
  Check(TesselEnv_ptr e, Prop_ptr p)
      : env(e), prop(p), enc(Qrx_get_qrx_encoding(e)), streams(TesselEnv_streams(e)) {
    P = Prop_get_flattened_expr(prop, BaseEnc_get_symb_table(BASE_ENC(enc)));
    fsm = Prop_compute_ground_sexp_fsm(env, prop);
    I = SexpFsm_get_init(fsm);
    notP = ExprMgr_not(TesselEnv_exprs(env), P);
  }
  int traces() const { return TraceMgr_get_size(TesselEnv_traces(env)); }
  // Solves the problem: -1 on failure, else whether a trace was added.
  int solve(AbsBmcProblemGen gen, node_ptr e, int b) const {
    const int before = traces();
    if (AbsBmc_GenSolveWrapper(enc, fsm, e, b, gen) != 0) return -1;
    return traces() > before ? 1 : 0;
  }
  void poll() const { ErrorMgr_poll(TesselEnv_errors(env)); }
  void show_abstraction(int flag) const {
    AbsBmc_Abstraction_ptr abs = AbsBmc_Abstraction_new_from_fsm(env, fsm, flag);
    if (get_verbose_level(TesselEnv_options(env)) > 0) {
      Logger_log(TesselEnv_logger(env), "Abstraction:\n");
      AbsBmc_Abstraction_print(abs, Logger_get_stream(TesselEnv_logger(env)));
    }
    AbsBmc_Abstraction_destroy(abs);
  }

  TesselEnv_ptr env;
  Prop_ptr prop;
  QrxEnc_ptr enc;
  StreamMgr_ptr streams;
  node_ptr P, notP, I;
  SexpFsm_ptr fsm;
};

} // namespace

int AbsBmc_CheckInvarBmcAbs(TesselEnv_ptr env, Prop_ptr prop, int k) {
  Check c(env, prop);
  c.show_abstraction(1);
  for (int b = 0; k == 0 || b < k; ++b) {
    c.poll();
    StreamMgr_print_output(c.streams, "Searching for a counterexample with bound %d\n", b);
    int r = c.solve(AbsBmc_GenAbsInvarBmcProblem, c.P, b);
    if (r < 0) return 1;
    if (r > 0) {
      StreamMgr_print_output(c.streams,
                             "Cannot say if the property is true or false: abstract "
                             "counterexample found with bound %d\n",
                             b);
      return 0;
    }
    StreamMgr_print_output(c.streams, "No counterexample with bound %d\n", b);
    r = c.solve(AbsBmc_GenAbsKIndFwProblem, c.I, b);
    if (r < 0) return 1;
    if (r == 0) {
      StreamMgr_print_output(
          c.streams, "Abstract forward k-induction proves the invariant holds at k=%d\n", b);
      Prop_set_status(prop, Prop_True);
      return 0;
    }
    r = c.solve(AbsBmc_GenAbsKIndBwProblem, c.notP, b);
    if (r < 0) return 1;
    if (r == 0) {
      StreamMgr_print_output(
          c.streams, "Abstract backward k-induction proves the invariant holds at k=%d\n", b);
      Prop_set_status(prop, Prop_True);
      return 0;
    }
    StreamMgr_print_output(c.streams, "K-Induction fails with bound %d\n", b);
  }
  return 1;
}

int AbsBmc_CheckInvarBmcAbsLoop(TesselEnv_ptr env, Prop_ptr prop, int k) {
  Check c(env, prop);
  c.show_abstraction(0);
  if (k == 1 || k < 0) return 1;
  node_ptr none = ExprMgr_false(TesselEnv_exprs(env));
  for (int b = 1; k == 0 || b < k; ++b) {
    c.poll();
    StreamMgr_print_error(c.streams, "BMC bound = %d\n", b);
    int r = c.solve(AbsBmc_GenAbsInvarBmcLoopProblem, none, b);
    if (r < 0) return 1;
    if (r > 0) {
      StreamMgr_print_error(c.streams, "Abstract counterexample found with bound %d\n", b);
      return 0;
    }
    StreamMgr_print_error(c.streams, "No abstract counterexample with bound %d\n", b);
    r = c.solve(AbsBmc_GenAbsKIndFwProblem, c.I, b);
    if (r < 0) return 1;
    if (r == 0) {
      StreamMgr_print_error(
          c.streams, "Abstract forabsbmcrd k-induction proves the invariant correct at k=%d\n", b);
      return 0;
    }
    StreamMgr_print_error(c.streams, "K-Induction fails with bound %d\n", b);
  }
  return 1;
}

int AbsBmc_CheckInvarBmcConc(TesselEnv_ptr env, Prop_ptr prop, int k) {
  Check c(env, prop);
  for (int b = 0; k == 0 || b < k; ++b) {
    c.poll();
    StreamMgr_print_error(c.streams, "Searching for a counterexample with bound %d\n", b);
    int r = c.solve(AbsBmc_GenInvarBmcProblem, c.P, b);
    if (r < 0) return 1;
    if (r > 0) {
      StreamMgr_print_output(c.streams, "Counterexample found with bound %d\n", b);
      Prop_set_status(prop, Prop_False);
      Prop_set_trace(prop, c.traces());
      return 0;
    }
    StreamMgr_print_error(c.streams, "No counterexample with bound %d\n", b);
    r = c.solve(AbsBmc_GenKIndFwProblem, c.I, b);
    if (r < 0) return 1;
    if (r == 0) {
      StreamMgr_print_error(c.streams, "Forward k-induction proves the invariant correct at k=%d\n",
                            b);
      Prop_set_status(prop, Prop_True);
      return 0;
    }
    r = c.solve(AbsBmc_GenKIndBwProblem, c.notP, b);
    if (r < 0) return 1;
    if (r == 0) {
      StreamMgr_print_error(c.streams,
                            "Backward k-induction proves the invariant correct at k=%d\n", b);
      Prop_set_status(prop, Prop_True);
      return 0;
    }
    StreamMgr_print_error(c.streams, "K-Induction fails with bound %d\n", b);
  }
  return 1;
}
