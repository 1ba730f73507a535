// The LTL check on a trace: the trace formula, the property's tableau (or
// its finite-word monitor), the monitors of a rewritten property, and one
// satisfiability query over SMT or SAT.
#include "caldra/core/ltlmc/Ltlmc.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/invmc/Invmc.h"
#include "caldra/core/ltl2invar/Ltl2Invar.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcTableau.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/sat/SatSolver.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <memory>

namespace {

// Decides whether an LTL property can hold on a trace by building one conjunction and asking a
// solver whether it is satisfiable. The conjunction joins a path that meets the property (from the
// tableau or the finite-word monitor), the values of the trace, and the path of the monitors that
// a rewriting added. These parts speak of the same time frames, 0 to k, so the trace length fixes
// the bound of the others. The property is rewritten before its formula and machine are read, and
// the owners below undo that work when the check ends. The entry point runs the check under error
// protection and turns a fatal error into -1.
struct RewriterDeleter {
  // The outcome has to reach the original property while the rewriter still exists, so the update
  // comes before the destruction.
  void operator()(QrxPropRewriter* rw) const {
    Prop_Rewriter_update_original_property(rw);
    QrxPropRewriter_destroy(rw);
  }
};
struct ConverterDeleter {
  void operator()(Ltl2Invar* c) const { Ltl2Invar_destroy(c); }
};
struct FsmDeleter {
  void operator()(SexpFsm* f) const { SexpFsm_destroy(f); }
};

// The trace as a formula over timed variables of the property's language:
// the trace is copied keeping only the symbols of that language.
node_ptr trace_formula(TesselEnv_ptr env, SymbTable_ptr language, Trace_ptr trace) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  struct TraceOwner {
    Trace_ptr trace;
    ~TraceOwner() { Trace_destroy(trace); }
  } copy{E2E_port_trace(env, env, language, trace)};
  // Function values are stated once here; the loop below visits state, frozen and input variables
  // only.
  node_ptr f = Trace_get_initial_functions_formula(env, copy.trace);
  int m = 1;
  TRACE_FOREACH(copy.trace, step) {
    TraceStepIter it;
    node_ptr var = nullptr, value = nullptr;
    TRACE_STEP_FOREACH(copy.trace, step, TRACE_ITER_SF_VARS | TRACE_ITER_I_VARS, it, var, value) {
      const bool input = SymbTable_is_symbol_input_var(language, var);
      // An input belongs to the transition that leads into its step. The first step has no such
      // transition, and its input would land at time -1.
      if (input && m == 1) continue;
      // At step 3 a state variable is constrained at time 2 and an input at time 1, the frame from
      // which the transition to time 2 starts.
      const int t = input ? m - 2 : m - 1;
      f = ExprMgr_and(
          em, f,
          QrxBmc_untimed_expr_to_time(em, Invmc_value_equality(em, language, var, value), t));
    }
    ++m;
  }
  return f;
}

// 1 unsatisfiable, 0 satisfiable, over a fresh Boolean encoding and the SAT
// solver of the option sat_solver.
int solve_with_sat(TesselEnv_ptr env, node_ptr problem) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  InvmcBoolEncodings encs(BaseEnc_get_symb_table(BASE_ENC(TesselEnv_bdd_enc(env))));
  const char* name = get_sat_solver(TesselEnv_options(env));
  struct SolverOwner {
    SatSolver_ptr solver;
    ~SolverOwner() {
      // The owner exists before the null test below, so its destructor must accept a solver that
      // was not created.
      if (solver != nullptr) SatSolver_destroy(solver);
    }
  } owner{Sat_CreateNonIncSolver(env, name)};
  if (owner.solver == nullptr)
    ErrorMgr_internal_error(errors, "Solver '%s' is not available.", name);
  Invmc_add_to_sat_group(env, encs.be_enc(), owner.solver,
                         SatSolver_get_permanent_group(owner.solver), problem);
  const SatSolverResult r = SatSolver_solve_all_groups(owner.solver);
  if (r == SAT_RESULT_UNSAT) return 1;
  if (r == SAT_RESULT_SAT) return 0;
  // An answer that is neither satisfiable nor unsatisfiable ends here; the function has no value
  // to return after this call.
  ErrorMgr_internal_error(errors, "Sat solver failed");
}

int check(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback, bool use_smt,
          bool finite) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Declared first and so destroyed last: the rewriter and the converter below both work on this
  // encoder.
  InvmcEncoding encoding(TesselEnv_bdd_enc(env));
  QrxEnc_ptr enc = encoding.get();
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));

  // The converter requires the property's scalar machine, and the tableau reads it too, so it is
  // computed before either is built.
  Prop_compute_ground_sexp_fsm(env, prop);
  std::unique_ptr<QrxPropRewriter, RewriterDeleter> rw(
      QrxPropRewriter_create(env, prop, 1, 0, enc, nullptr));
  const int k = Trace_get_length(trace);
  SymbTable_ptr pst = Prop_get_symb_table(prop);
  // The trace is about to be ported to the property's language, so that language must not hold
  // symbols the trace lacks. A property without its own table skips the test and uses the
  // encoder's table.
  if (pst != nullptr && !SymbTable_is_included(pst, Trace_get_symb_table(trace))) {
    StreamMgr_print_error(streams,
                          "%s: the language of the property is not a subset of the language of "
                          "the trace\n",
                          "ltlmc_create_filtered_trace");
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  node_ptr T = trace_formula(env, pst != nullptr ? pst : st, trace);

  QrxEnc_reset_assertions(enc);
  const bool rewriting = Prop_needs_rewriting(st, prop);
  Prop_ptr work = Prop_Rewriter_rewrite(rw.get());
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(work);
  node_ptr P;
  // Lives until the check returns, because its destruction takes the tableau layer out of the
  // encoder, and the problem is solved with that layer's variables.
  std::unique_ptr<Ltl2Invar, ConverterDeleter> converter;
  if (finite) {
    // With both flags 0 there is no safety pre-check that could hand back the LTL property, and
    // the formula is translated without negation. A violated invariant therefore means a satisfied
    // formula.
    converter.reset(Ltl2Invar_create(env, enc, work, 0, 0));
    Prop_ptr invar = Ltl2Invar_ltl2invar(converter.get());
    SexpFsm_ptr mfsm = Prop_get_scalar_sexp_fsm(invar);
    node_ptr I = Prop_get_flattened_expr(invar, st);
    // The monitor's invariant fails at a step exactly when the word read up
    // to that step satisfies the formula: the whole trace is the word that
    // ends at the last step (a failure earlier only tells of a prefix).
    P = ExprMgr_and(em, QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), mfsm, k),
                    ExprMgr_not(em, QrxBmc_untimed_expr_to_time(em, I, k)));
  } else {
    // The loopback matters only in this branch; the finite-word branch does not read it.
    node_ptr f = qrx_bmc_make_nnf(st, Prop_get_flattened_expr(work, st));
    P = QrxBmc_Tableau_GetLtlTableau(fsm, enc, f, k, loopback);
  }
  // True is neutral in the conjunction, so a property that was not rewritten adds no constraint.
  node_ptr A = ExprMgr_true(em);
  if (rewriting) {
    FlatHierarchy_ptr fh = Prop_Rewriter_get_flat_hierarchy(rw.get());
    if (fh != nullptr) {
      std::unique_ptr<SexpFsm, FsmDeleter> aux(SexpFsm_create(fh, FlatHierarchy_get_vars(fh)));
      // The rewritten formula refers to monitor variables. Without their initial states and
      // transitions up to k the solver could choose their values freely.
      A = QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), aux.get(), k);
    }
  }
  node_ptr problem = ExprMgr_and(em, P, ExprMgr_and(em, T, A));

  int result;
  if (use_smt) {
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, problem);
    const int r = QrxEnc_solve(enc);
    // Popped before the result is examined, so the assertion is gone even when the answer is
    // unexpected.
    QrxEnc_pop_backtrack_point(enc);
    if (r != 0 && r != 1)
      ErrorMgr_internal_error(TesselEnv_errors(env), "Unexpected result from Quorix (%d)", r);
    // The two scales are opposite: a solver answer of 0 (unsatisfiable) becomes 1 (cannot hold),
    // and 1 becomes 0.
    result = r == 0 ? 1 : 0;
  } else {
    result = solve_with_sat(env, problem);
  }
  StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env),
                          result == 0 ? "The property %N is satisfied on trace \"%d\".\n"
                                      : "The property %N is not satisfied on trace \"%d\".\n",
                          Prop_get_expr_core(prop), Trace_get_id(trace));
  return result;
}

} // namespace

void Ltlmc_init(TesselEnv_ptr) {}
void Ltlmc_quit(TesselEnv_ptr) {}

int Ltlmc_check_ltlspec_on_trace(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback,
                                 bool use_smt, bool finite) {
  // Stays -1 unless the check runs to its end.
  int result = -1;
  if (ErrorMgr_protect(TesselEnv_errors(env),
                       [&] { result = check(env, prop, trace, loopback, use_smt, finite); }) != 0)
    return -1;
  return result;
}
