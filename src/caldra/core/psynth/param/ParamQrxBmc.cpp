// Bad parameter cubes of invariants by incremental SMT bounded model
// checking: the path that keeps the invariant up to bound k - 1 stays on
// the encoding from one bound to the next (outside the bound's backtrack
// point); per bound the violation at k, the restriction and the blocked
// cubes are asserted above a backtrack point that is popped once the bound
// has no more counterexamples. Along a trace the path is the trace's and
// the violation may lie at any of its steps. The helpers every SMT
// enumerator shares (the cube of a model, the preferred branching) are
// here too.
#include "caldra/core/psynth/param/ParamEnumInt.h"

#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <memory>

namespace {

const char kDashes[] = "------------------------------------------------------------\n";

// The pairs of the solver's model as untimed expressions.
void print_model(TesselEnv_ptr env, QrxEnc_ptr enc) {
  // Only called above verbose level 1, right after a satisfiable solve: the iterator reads the
  // solver's current model, so nothing may be asserted in between.
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  qrx_model_iterator it = qrx_create_model_iterator(QrxEnc_get_environment(enc));
  StreamMgr_print_output(streams, "%sMODEL: \n", kDashes);
  qrx_term t = nullptr, v = nullptr;
  // The next call returns 0 on success, so a step that fails ends the listing with the pairs read
  // so far. An iterator that could not be created leaves the listing empty between its two dashed
  // lines.
  while (it != QRX_ERROR_MODEL_ITERATOR && qrx_model_iterator_has_next(it) &&
         qrx_model_iterator_next(it, &t, &v) == 0)
    StreamMgr_nprint_output(streams, wff, "%N = %N\n", QrxEnc_term_to_untimed_expr(enc, t),
                            QrxEnc_term_to_untimed_expr(enc, v));
  StreamMgr_print_output(streams, "%s", kDashes);
  qrx_destroy_model_iterator(it);
}

// The rewriter of one enumeration, released however it ends: status and
// trace go back to the caller's property.
struct RewriterRelease {
  void operator()(QrxPropRewriter_ptr rw) const {
    // The write-back needs the rewriter, so it has to come before the destruction.
    Prop_Rewriter_update_original_property(rw);
    QrxPropRewriter_destroy(rw);
  }
};

// What the bounds of one enumeration share.
struct InvarSearch {
  TesselEnv_ptr env;
  QrxEnc_ptr enc;
  // Its status is what the rewriter's release passes back to the caller's property.
  Prop_ptr work;   // the rewritten invariant
  SexpFsm_ptr fsm; // its machine
  node_ptr P;      // its flattened expression
  Trace_ptr trace; // or null
  int monotonicity;
  // Points at the caller's vector, as on_cube points at the caller's callback: the struct must not
  // outlive the call that filled it.
  const std::vector<node_ptr>* params;
  node_ptr restriction; // or Nil
  // The function behind the pointer may be empty, which is tested before each call.
  const ParamCubeCallback* on_cube;
  ParamProgress progress;
};

} // namespace

// Builds the cube one parameter at a time from the values at time 0, starting from TRUE. It reads
// the solver's model, so it is valid only after a solve that returned 1 and before the next
// assertion. With no parameters the cube stays TRUE, which the search takes as "every valuation is
// bad" and stops on.
node_ptr param_qrx_model_cube(TesselEnv_ptr env, QrxEnc_ptr enc,
                              const std::vector<node_ptr>& params, int monotonicity) {
  if (get_verbose_level(TesselEnv_options(env)) > 1) print_model(env, enc);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr cube = ExprMgr_true(em);
  for (node_ptr p : params) {
    SymbType_ptr type = SymbTable_get_var_type(st, p);
    // Stays Nil when the model yields no value for the parameter; param_cube_add_value is then
    // called with Nil.
    node_ptr v = Nil;
    if (SymbType_is_enum(type) && !SymbType_is_boolean(type)) {
      // The encoding knows an enumerative variable by its bits: the value
      // whose equality (over the bits) the model makes true.
      for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil && v == Nil; l = cdr(l)) {
        // For a parameter with values {red, green, blue}, the equalities p = red, p = green and p
        // = blue are tried in turn as Boolean expressions over the bits of p, and the first one
        // true in the model gives the value.
        node_ptr bits =
            Compile_detexpr2bexpr(TesselEnv_bdd_enc(env), ExprMgr_equal(em, p, car(l), st));
        qrx_term holds = QrxEnc_expr_get_value_at_time(enc, bits, 0);
        if (holds != nullptr && qrx_term_is_true(QrxEnc_get_environment(enc), holds)) v = car(l);
      }
    } else {
      // Booleans and the types that are not enumerations have a term of their own in the encoding,
      // so their value is read directly.
      qrx_term value = QrxEnc_expr_get_value_at_time(enc, p, 0);
      if (value != nullptr) v = QrxEnc_term_to_untimed_expr(enc, value);
    }
    // The monotonicity goes along with the value, so how a value enters the cube is decided in
    // param_cube_add_value, in one place for the SMT enumerators.
    cube = param_cube_add_value(env, cube, p, v, monotonicity);
  }
  return cube;
}

void param_qrx_prefer_params(TesselEnv_ptr env, QrxEnc_ptr enc, const std::vector<node_ptr>& params,
                             int monotonicity, int k) {
  // Without monotonicity there is no polarity to prefer, and a negative maximum time means that
  // the encoding has no timed variables to take terms from yet.
  if (monotonicity == 0 || QrxEnc_get_max_time(enc) < 0) return;
  qrx_env qenv = QrxEnc_get_environment(enc);
  for (node_ptr p : params) {
    qrx_term t = QrxEnc_term_from_timed_var(enc, p, k);
    // The last argument is the phase tried first: 1 (true) for monotonicity 2, 0 (false) for the
    // other non-zero values. This steers only the order in which models are found, not which cubes
    // exist, so giving up after a refusal costs no result.
    if (t == nullptr || qrx_add_preferred_for_branching(qenv, t, monotonicity == 2 ? 1 : 0) != 0) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "\nError adding preferred variables in find_sol_qrx_bmc function\n");
      return;
    }
  }
}

// Mirrors the early return of param_qrx_prefer_params: without monotonicity nothing was added, so
// the solver is left alone.
void param_qrx_clear_preferred(TesselEnv_ptr env, QrxEnc_ptr enc, int monotonicity,
                               const char* fn) {
  if (monotonicity == 0) return;
  if (qrx_clear_preferred_for_branching(QrxEnc_get_environment(enc)) != 0)
    StreamMgr_print_error(TesselEnv_streams(env),
                          "\nError clearing preferred variables in %s function\n", fn);
}

// Unrolls the machine over the steps of the trace, fixes the variables to the values the trace
// records, and asks for the negated invariant at one step or more. Parameters that the trace gives
// no value stay open, so the models range over the valuations under which this very trace is a
// violation. For three steps the result is init, two transitions, the recorded equalities, and !P
// at 0, 1 or 2.
node_ptr qrx_bmc_trace_model_invar_to_expr(TesselEnv_ptr env, QrxEnc_ptr enc, SexpFsm_ptr fsm,
                                           node_ptr invariant, ExprMgr_ptr em, Trace_ptr trace) {
  BoolEncClient_ptr client = BOOL_ENC_CLIENT(enc);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr path = QrxBmc_Model_GetInit0(client, fsm);
  node_ptr violation = ExprMgr_false(em);
  int i = 0;
  TRACE_FOREACH(trace, step) {
    // Step 0 is constrained by the initial formula alone; from step 1 on, each step adds the
    // transition that enters it and the state invariants that hold in it.
    if (i >= 1)
      path = ExprMgr_and(em, path,
                         ExprMgr_and(em, QrxBmc_Model_GetTransAtTime(client, fsm, i - 1),
                                     QrxBmc_Model_GetInvarAtTime(client, fsm, i)));
    // A trace step holds the inputs that led to its state: those of the
    // step from time i - 1.
    TraceStepIter it;
    node_ptr symbol = Nil, value = Nil;
    TRACE_STEP_FOREACH(trace, step, TRACE_ITER_SF_VARS | TRACE_ITER_I_VARS, it, symbol, value) {
      // An input recorded in step 2 belongs to the transition from time 1 to time 2 and is
      // therefore placed at time 1, while the state variables of step 2 are placed at time 2.
      const int t = SymbTable_is_symbol_input_var(st, symbol) ? i - 1 : i;
      // Inputs in the first step would fall on time -1, where no transition exists.
      if (t < 0) continue;
      path = ExprMgr_and(em, path,
                         QrxBmc_untimed_expr_to_time(em, ExprMgr_equal(em, symbol, value, st), t));
    }
    // Starts from FALSE and gains one disjunct per step, so a trace without steps gives a formula
    // that cannot be satisfied.
    violation =
        ExprMgr_or(em, violation, QrxBmc_untimed_expr_to_time(em, ExprMgr_not(em, invariant), i));
    ++i;
  }
  return ExprMgr_and(em, path, violation);
}

namespace {

// Finds the bad cubes of one bound and returns their disjunction, FALSE if there are none. Cubes
// already in blocked are excluded from the start, and new ones are appended, so later bounds and
// the caller see them. stopped is only ever set to true, when the callback declines to go on.
node_ptr invar_at_bound(InvarSearch& s, std::vector<node_ptr>& blocked, int k, bool stop_at_first,
                        bool unroll_from_zero, bool* stopped) {
  TesselEnv_ptr env = s.env;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  node_ptr result = ExprMgr_false(em);
  // A property that is already decided is not searched; nothing has been asserted or pushed at
  // this point, so the early return leaves the encoding balanced.
  if (Prop_get_status(s.work) != Prop_Unchecked) return result;
  if (get_verbose_level(opts) > 0)
    Logger_log(TesselEnv_logger(env),
               "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
  if (s.trace != nullptr) {
    QrxEnc_assert_expr(s.enc,
                       qrx_bmc_trace_model_invar_to_expr(env, s.enc, s.fsm, s.P, em, s.trace));
  } else {
    // Each step is asserted once and kept. With start 3, the first call asserts steps 0 to 3 and
    // the next one only step 4; with start 0, the first call asserts step 0 alone.
    for (int t = unroll_from_zero ? 0 : k; t <= k; ++t)
      QrxEnc_assert_expr(s.enc,
                         Qrx_Bmc_Gen_InvarProblem_Falsification_incremental(s.enc, s.fsm, s.P, t));
  }
  // Everything above this line must survive the bound and everything below must go with it: !P at
  // k left in place would contradict the next bound's path.
  QrxEnc_push_backtrack_point(s.enc);
  // Along a trace the violation is already part of the asserted formula.
  if (s.trace == nullptr)
    QrxEnc_assert_expr(s.enc, QrxBmc_untimed_expr_to_time(em, ExprMgr_not(em, s.P), k));
  if (s.restriction != Nil) QrxEnc_assert_expr(s.enc, ExprMgr_attime(em, s.restriction, 0, st));
  // Parameters are frozen: a cube blocked at time 0 is blocked at k.
  for (node_ptr b : blocked)
    QrxEnc_assert_expr(s.enc, ExprMgr_attime(em, b, 0, st));
  param_qrx_prefer_params(env, s.enc, *s.params, s.monotonicity, k);
  int r = QrxEnc_solve(s.enc);
  // Each round takes one cube, then blocks it and solves again. Because the negated cube excludes
  // at least the model it came from, no model is met twice.
  while (r == 1) {
    s.progress.found();
    node_ptr cube = param_qrx_model_cube(env, s.enc, *s.params, s.monotonicity);
    result = ExprMgr_or(em, result, cube);
    // The callback sees every cube, also the one that ends the search, and it is called before any
    // of the stop tests.
    if (*s.on_cube && !(*s.on_cube)(cube)) *stopped = true;
    // A cube of TRUE covers all valuations, and its negation would make the encoding
    // unsatisfiable. A cube that ends the loop here is in the result but is not added to blocked.
    if (stop_at_first || *stopped || cube == ExprMgr_true(em)) break;
    node_ptr block = ExprMgr_not(em, cube);
    blocked.push_back(block);
    // Asserted for the solves still to come at this bound; the pop removes it, and the next bound
    // asserts it again from blocked.
    QrxEnc_assert_expr(s.enc, ExprMgr_attime(em, block, 0, st));
    r = QrxEnc_solve(s.enc);
  }
  if (r != 0 && r != 1)
    ErrorMgr_internal_error(TesselEnv_errors(env), "Unexpected result from Quorix (%d)", r);
  // Reached only if the bound was searched to its end; a loop left by break still has r equal to 1
  // and reports nothing.
  if (r == 0) {
    s.progress.exhausted();
    if (get_verbose_level(opts) > 0) {
      OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
      OStream_printf(out, "-- no counterexample found for ");
      print_invar(out, s.work, static_cast<PropPrintMethod>(get_prop_print_method(opts)));
      OStream_printf(out, "up to %d\n", k);
    }
  }
  QrxEnc_pop_backtrack_point(s.enc);
  // The preferred terms belong to time k, so they are dropped before the next bound adds those of
  // k + 1.
  param_qrx_clear_preferred(env, s.enc, s.monotonicity, "param_qrx_bmc_invar_int");
  return result;
}

} // namespace

// Runs the bounds from start to end, both included, and returns the disjunction of all bad cubes
// found. blocked is read and extended, so a caller can carry it from one search to the next.
node_ptr param_qrx_bmc_invar(TesselEnv_ptr env, QrxEnc_ptr enc, std::vector<node_ptr>& blocked,
                             Prop_ptr property, Trace_ptr trace, int monotonicity, int start,
                             int end, const std::vector<node_ptr>& params, bool stop_at_first,
                             node_ptr restriction, const ParamCubeCallback& on_cube) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr result = ExprMgr_false(em);
  if (end < start) return result;
  Prop_compute_ground_sexp_fsm(env, property);
  // Declared before the search so that it is released on leaving the function, after the status
  // below has been set on the rewritten property.
  std::unique_ptr<QrxPropRewriter, RewriterRelease> rw(
      QrxPropRewriter_create(env, property, 1, 0, enc, nullptr));
  Prop_ptr work = Prop_Rewriter_rewrite(rw.get());
  // The initialisers follow the order of the fields; a field added to the struct in the middle
  // needs its value at the same place here.
  InvarSearch s{env,
                enc,
                work,
                Prop_get_scalar_sexp_fsm(work),
                Prop_get_flattened_expr(work, TesselEnv_symb_table(env)),
                trace,
                monotonicity,
                &params,
                restriction,
                &on_cube,
                {TesselEnv_streams(env), get_verbose_level(TesselEnv_options(env)) == 0}};
  bool stopped = false;
  // The outer point covers the path kept from bound to bound, so the encoding goes back to the
  // caller without the assertions of this search.
  QrxEnc_push_backtrack_point(enc);
  for (int i = 0;; ++i) {
    const int k = start + i;
    ErrorMgr_poll(TesselEnv_errors(env));
    result = ExprMgr_or(
        em, result, invar_at_bound(s, blocked, k, stop_at_first, i == 0 && start > 0, &stopped));
    // Once the result is TRUE, every valuation is known to be bad and longer bounds cannot add to
    // it.
    if (stopped || result == ExprMgr_true(em)) break;
    if (stop_at_first && result != ExprMgr_false(em)) break;
    if (k >= end) break;
  }
  QrxEnc_pop_backtrack_point(enc);
  // One bad cube is enough to refute the property. Without a cube the status is left alone, as a
  // bounded search proves nothing.
  if (result != ExprMgr_false(em)) Prop_set_status(work, Prop_False);
  return result;
}

node_ptr param_qrx_bmc_invar_trace(TesselEnv_ptr env, QrxEnc_ptr enc,
                                   std::vector<node_ptr>& blocked, Prop_ptr property,
                                   Trace_ptr trace, int monotonicity, int start, int end,
                                   const std::vector<node_ptr>& params, bool stop_at_first,
                                   node_ptr restriction, const ParamCubeCallback& on_cube) {
  return param_qrx_bmc_invar(env, enc, blocked, property, trace, monotonicity, start, end, params,
                             stop_at_first, restriction, on_cube);
}
