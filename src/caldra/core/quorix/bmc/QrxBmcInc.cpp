// The incremental invariant algorithms: each keeps the unrolled path on its
// encoder from one bound to the next and puts only the goal of the bound
// above a backtrack point. Incremental falsification (windows of a step
// size, LTL properties through their invariant tableau), Dual (a base and a
// step encoder, uniqueness accumulating on the step side), ZigZag (one
// encoder, the initial condition pushed and popped), the Dual check for the
// incremental cone-of-influence checker and the single incremental step.
#include "caldra/core/quorix/bmc/QrxBmcInvarInt.h"

#include "caldra/core/ltl2invar/Ltl2Invar.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/plugins/TracePlugin.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>

namespace {

BoolEncClient_ptr client_of(QrxEnc_ptr enc) {
  return BOOL_ENC_CLIENT(enc);
}

// Trans[t-1] & InvarAt(t) & P[t-1].
node_ptr step_holding(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int t) {
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  return ExprMgr_and(em,
                     ExprMgr_and(em, QrxBmc_Model_GetTransAtTime(client_of(enc), fsm, t - 1),
                                 QrxBmc_Model_GetInvarAtTime(client_of(enc), fsm, t)),
                     QrxBmc_untimed_expr_to_time(em, P, t - 1));
}

void print_no_proof(const QrxBmcInvarRun& run, int bound) {
  StreamMgr_print_output(run.streams, "-- no proof or counter-example found with bound %d\n",
                         bound);
  StreamMgr_flush_streams(run.streams);
  run.log_for_prop();
}

} // namespace

// ---- problem builders -------------------------------------------------------------------

node_ptr Qrx_Bmc_Gen_InvarProblem_Falsification_incremental(QrxEnc_ptr enc, SexpFsm_ptr fsm,
                                                            node_ptr P, int t) {
  if (t == 0) return QrxBmc_Model_GetInit0(client_of(enc), fsm);
  return step_holding(enc, fsm, P, t);
}

node_ptr Qrx_Bmc_Gen_unrolling_fragment(QrxEnc_ptr enc, SexpFsm_ptr fsm, int t) {
  if (t == 0) return QrxBmc_Model_GetInit0(client_of(enc), fsm);
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  return ExprMgr_and(em, QrxBmc_Model_GetInvarAtTime(client_of(enc), fsm, t - 1),
                     ExprMgr_and(em, QrxBmc_Model_GetTransAtTime(client_of(enc), fsm, t - 1),
                                 QrxBmc_Model_GetInvarAtTime(client_of(enc), fsm, t)));
}

node_ptr Qrx_Bmc_Gen_InvarProblem_Dual_base(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int t) {
  return Qrx_Bmc_Gen_InvarProblem_Falsification_incremental(enc, fsm, P, t);
}

node_ptr Qrx_Bmc_Gen_InvarProblem_Dual_step(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int t) {
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  node_ptr f =
      t == 0 ? QrxBmc_Model_GetInvarAtTime(client_of(enc), fsm, 0) : step_holding(enc, fsm, P, t);
  return ExprMgr_and(em, f, qrx_bmc_invar_uniqueness(enc, fsm, t));
}

node_ptr Qrx_Bmc_Gen_InvarProblem_Zigzag_uniqueness(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr,
                                                    int t) {
  return qrx_bmc_invar_uniqueness(enc, fsm, t);
}

node_ptr Qrx_Bmc_Gen_InvarProblem_Zigzag_base_init(QrxEnc_ptr enc, SexpFsm_ptr fsm) {
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  return QrxBmc_untimed_expr_to_time(em, SexpFsm_get_init(fsm), 0);
}

node_ptr Qrx_Bmc_Gen_InvarProblem_Zigzag_common(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P,
                                                int t) {
  if (t <= 0) return QrxBmc_Model_GetInvarAtTime(client_of(enc), fsm, 0);
  ExprMgr_ptr em = TesselEnv_exprs(enc->environment);
  return ExprMgr_and(em, QrxBmc_Model_GetInvarAtTime(client_of(enc), fsm, t - 1),
                     step_holding(enc, fsm, P, t));
}

// ---- incremental falsification -------------------------------------------------------------

int QrxBmc_SolveInvar_falsification_incremental(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                                                int k, int step) {
  QrxBmcInvarRun run(env, enc, prop, nullptr);
  if (run.skipped()) return 0;
  Ltl2Invar_ptr converter = nullptr;
  if (Prop_get_type(run.prop) == Prop_Ltl) {
    converter = Ltl2Invar_create(env, enc, run.prop, 0, 1);
    Prop_ptr invariant = Ltl2Invar_ltl2invar(converter);
    run.prop = invariant;
    run.fsm = Prop_get_scalar_sexp_fsm(invariant);
    run.P = Prop_get_flattened_expr(invariant, BaseEnc_get_symb_table(BASE_ENC(enc)));
  }
  // The converter's verdict goes to the rewritten property before the
  // rewriter copies it back, also when an error unwinds through the run.
  struct ConverterRelease {
    Ltl2Invar_ptr c;
    ~ConverterRelease() {
      if (c == nullptr) return;
      Ltl2Invar_update_original_property(c);
      Ltl2Invar_destroy(c);
    }
  } release{converter};

  run.banner("\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
  QrxEnc_reset_assertions(enc);
  if (step < 1) step = 1;
  ExprMgr_ptr em = run.em;
  for (int e = 0; e <= k; e += step) {
    const int stop = std::min(e + step, k + 1);
    QrxEnc_assert_expr(enc,
                       Qrx_Bmc_Gen_InvarProblem_Falsification_incremental(enc, run.fsm, run.P, e));
    for (int j = e + 1; j < stop; ++j)
      QrxEnc_assert_expr(enc, Qrx_Bmc_Gen_unrolling_fragment(enc, run.fsm, j));
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(
        enc, QrxBmc_untimed_to_timed_or_interval(em, ExprMgr_not(em, run.P), e, stop - 1));
    if (QrxEnc_solve(enc) != 0) {
      // The trace ends at the first violation in the window.
      const int s = run.first_violation(enc, e, stop - 1);
      const int index = run.extract(enc, "QRX BMC counterexample", s);
      QrxEnc_pop_backtrack_point(enc);
      run.report_false_with_trace(index, s, run.show);
      return 0;
    }
    StreamMgr_print_output(run.streams, "-- no counterexample ");
    if (run.show) run.print_prop_line("found for ", "");
    StreamMgr_print_output(run.streams, "up to %d\n", e);
    StreamMgr_flush_streams(run.streams);
    QrxEnc_pop_backtrack_point(enc);
    // The property held up to the window's end: P[e] .. P[stop - 2].
    for (int j = e + 1; j < stop; ++j)
      QrxEnc_assert_expr(
          enc, Qrx_Bmc_Gen_InvarProblem_Falsification_incremental(enc, run.fsm, run.P, j));
  }
  return 0;
}

// ---- Dual ---------------------------------------------------------------------------------

int QrxBmc_SolveInvar_Dual(TesselEnv_ptr env, QrxEnc_ptr base_enc, QrxEnc_ptr step_enc,
                           Prop_ptr prop, int k) {
  QrxBmcInvarRun run(env, base_enc, prop, step_enc);
  if (run.skipped()) return 0;
  run.banner("\nGenerating BMC invariant problem for dual algorithm.\n");
  for (int c = 0; c <= k; ++c) {
    QrxEnc_assert_expr(base_enc, Qrx_Bmc_Gen_InvarProblem_Dual_base(base_enc, run.fsm, run.P, c));
    if (run.violated_at(base_enc, c)) {
      const int index = run.extract(base_enc, "QRX BMC counterxample", c);
      QrxEnc_pop_backtrack_point(base_enc);
      run.report_false_with_trace(index, c, true);
      return 0;
    }
    QrxEnc_pop_backtrack_point(base_enc);
    QrxEnc_assert_expr(step_enc, Qrx_Bmc_Gen_InvarProblem_Dual_step(step_enc, run.fsm, run.P, c));
    const bool sat = run.violated_at(step_enc, c);
    QrxEnc_pop_backtrack_point(step_enc);
    if (!sat) {
      run.report_true("is true\n");
      return 0;
    }
    print_no_proof(run, c);
  }
  return 0;
}

// ---- ZigZag -------------------------------------------------------------------------------

int QrxBmc_SolveInvar_ZigZag(TesselEnv_ptr env, Prop_ptr prop, QrxEnc_ptr enc, int k) {
  QrxBmcInvarRun run(env, enc, prop, nullptr);
  if (run.skipped()) return 0;
  run.banner("\nGenerating BMC invariant problem for zigzag algorithm.\n");
  for (int e = 0; e <= k; ++e) {
    QrxEnc_assert_expr(enc, Qrx_Bmc_Gen_InvarProblem_Zigzag_common(enc, run.fsm, run.P, e));
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, run.not_p(e));
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, Qrx_Bmc_Gen_InvarProblem_Zigzag_base_init(enc, run.fsm));
    if (QrxEnc_solve(enc) != 0) {
      const int index = run.extract(enc, "QRX BMC Counterexample", e);
      QrxEnc_pop_backtrack_point(enc);
      run.report_false_with_trace(index, e, true);
      return 0;
    }
    QrxEnc_pop_backtrack_point(enc);
    QrxEnc_assert_expr(enc, Qrx_Bmc_Gen_InvarProblem_Zigzag_uniqueness(enc, run.fsm, run.P, e));
    const bool sat = QrxEnc_solve(enc) != 0;
    QrxEnc_pop_backtrack_point(enc);
    if (!sat) {
      run.report_true("is true\n");
      return 0;
    }
    print_no_proof(run, e);
  }
  return 0;
}

// ---- for the incremental cone-of-influence checker ---------------------------------------

Prop_Status QrxBmc_SolveInvar(TesselEnv_ptr env, Prop_ptr prop, BddEnc_ptr bdd_enc, int k,
                              Trace_ptr* trace) {
  QrxEnc_ptr base = qrx_bmc_new_encoder(bdd_enc);
  QrxEnc_ptr step = qrx_bmc_new_encoder(bdd_enc);
  const int failed = ErrorMgr_protect(TesselEnv_errors(env),
                                      [&] { QrxBmc_SolveInvar_Dual(env, base, step, prop, k); });
  QrxEnc_destroy(step);
  QrxEnc_destroy(base);
  if (failed != 0) ErrorMgr_rpterr(TesselEnv_errors(env), "BMC invariant checking failed!");
  const Prop_Status status = Prop_get_status(prop);
  if (trace != nullptr && status == Prop_False && opt_counter_examples(TesselEnv_options(env)) &&
      Prop_get_trace(prop) > 0)
    *trace = TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(prop) - 1);
  return status;
}

Trace_ptr QrxBmc_SolveInvar_falsification_incremental_step(TesselEnv_ptr env, QrxEnc_ptr enc,
                                                           Prop_ptr prop, int t) {
  QrxBmcInvarRun run(env, enc, prop, nullptr, false);
  QrxEnc_assert_expr(enc,
                     Qrx_Bmc_Gen_InvarProblem_Falsification_incremental(enc, run.fsm, run.P, t));
  QrxEnc_push_backtrack_point(enc);
  QrxEnc_assert_expr(enc, run.not_p(t));
  Trace_ptr trace = nullptr;
  if (QrxEnc_solve(enc) != 0) {
    // The state, frozen and input variables of the encoder's layers.
    NodeList_ptr language = NodeList_create();
    NodeList_ptr layers = BaseEnc_get_committed_layers(BASE_ENC(enc));
    for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      SymbLayer_ptr layer = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
      SymbLayerIter iter;
      SYMB_LAYER_FOREACH(layer, iter, STT_VAR) {
        NodeList_append(language, SymbLayer_iter_get_symbol(layer, &iter));
      }
    }
    trace = Qrx_create_trace_from_qrx_model(enc, language, TRACE_TYPE_COUNTEREXAMPLE,
                                            "QRX BMC Counterexample", t);
    NodeList_destroy(language);
    trace = Qrx_Bmc_Utils_replayed_trace(run.fsm, enc, trace, run.P);
    if (trace != nullptr && run.verbosity > 0) {
      Logger_log(TesselEnv_logger(env), "-- a trace is available as demonstrated by the "
                                        "following execution sequence\n");
      TraceMgr_ptr traces = TesselEnv_traces(env);
      TracePlugin_ptr plugin =
          TraceMgr_get_plugin_at_index(traces, TraceMgr_get_default_plugin(traces));
      TraceOpt_ptr opts = TraceOpt_create_from_env(env);
      TracePlugin_action(plugin, trace, opts);
      TraceOpt_destroy(opts);
    }
  }
  QrxEnc_pop_backtrack_point(enc);
  return trace;
}
