// The SMT package's life cycle and the building of the SMT model.
#include "caldra/core/quorix/quorix.h"

#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/exec/QrxEvaluator.h"
#include "caldra/core/quorix/exec/SMTTraceExecutors.h"
#include "caldra/core/quorix/qrxFair.h"
#include "caldra/core/quorix/simulate/QrxSimulate.h"
#include "caldra/core/quorix/wff/Transcendental.h"

#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <memory>

namespace {

// The text is passed as an argument and not as the format, so percent signs in it are printed
// unchanged.
void log_if_verbose(TesselEnv_ptr env, const char* text) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

// The SMT trace evaluator and the SMT trace executors ("smt" complete,
// "smt" and "smt_r" partial) are installed with the trace manager here:
// the evaluator at every build, the executors only when forced or without
// the cone of influence.
void install_trace_services(TesselEnv_ptr env, bool force_executors) {
  // The evaluator and the executors share the environment's SMT encoder, so this must run after
  // the encoder has been created; Quorix_go keeps that order.
  TraceMgr_ptr tm = TesselEnv_traces(env);
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(env);
  TraceMgr_register_evaluator(tm, QrxEvaluator_create(enc));
  if (force_executors || !opt_cone_of_influence(TesselEnv_options(env))) {
    // The environment's machine is requested in this branch alone, so a build that delays the
    // executors does not ask for it.
    SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
    TraceMgr_register_complete_trace_executor(tm, "smt", "SMT complete trace execution",
                                              SMTCompleteTraceExecutor_create(fsm, enc));
    TraceMgr_register_partial_trace_executor(tm, "smt", "SMT partial trace execution (no restart)",
                                             SMTPartialTraceExecutor_create(fsm, enc, false));
    TraceMgr_register_partial_trace_executor(tm, "smt_r", "SMT partial trace execution (restart)",
                                             SMTPartialTraceExecutor_create(fsm, enc, true));
  } else {
    log_if_verbose(env, "Construction of QRX model is delayed due to use of COI\n");
  }
}

} // namespace

// Safe to repeat: the flag turns a second call into a no-op, so options are not registered twice.
// Anything added here needs its counterpart in Quorix_quit.
void Quorix_init(TesselEnv_ptr env) {
  if (TesselEnv_get_flag(env, QUORIX_INITIALIZED_FLAG)) return;
  log_if_verbose(env, "Initializing the Quorix package...\n");
  Quorix_init_opt(env);
  qrx_enc_reset_det_layers_counter(env);
  qrx_bmc_init(env);
  qrx_simulate_init(env);
  TesselEnv_set_flag(env, QUORIX_INITIALIZED_FLAG, true);
  OptsHandler_register_bool_option(TesselEnv_options(env), QRX_CONSTANT_ARRAY_EXPAND_TYPE, false,
                                   true);
  OptsHandler_register_int_option(TesselEnv_options(env), QRX_FAIR_MAX_SKELETONS,
                                  QRX_FAIR_DEFAULT_MAX_SKELETONS, true);
  TranscendentalPrinterPkg_init(env);
  TranscendentalFlattenerPkg_init(env);
  TranscendentalCheckerPkg_init(env);
  TranscendentalDependencyPkg_init(env);
  TranscendentalNormalizerPkg_init(env);
  TranscendentalPredicateNormaliserPkg_init(env);
  TranscendentalPredicateExtractorPkg_init(env);
  TranscendentalWffRewriterPkg_init(env);
}

// Does nothing unless the package was initialized. Clearing both flags lets a later Quorix_init
// and Quorix_go start again from the beginning.
void Quorix_quit(TesselEnv_ptr env) {
  if (!TesselEnv_get_flag(env, QUORIX_INITIALIZED_FLAG)) return;
  log_if_verbose(env, "Quitting the Quorix package...\n");
  TranscendentalWffRewriterPkg_quit(env);
  TranscendentalPredicateExtractorPkg_quit(env);
  TranscendentalPredicateNormaliserPkg_quit(env);
  qrx_enc_reset_det_layers_counter(env);
  TesselEnv_remove_flag(env, QUORIX_INITIALIZED_FLAG);
  // The encodings are dropped a few lines below, so the model must no longer count as built;
  // otherwise Quorix_go would skip creating a new encoder.
  TesselEnv_set_flag(env, QUORIX_MODEL_BUILT_FLAG, false);
  qrx_simulate_quit(env);
  qrx_bmc_quit(env);
  Qrx_quit_encodings(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  // Each option is tested first, so quitting also works when it has already been unregistered
  // elsewhere.
  if (OptsHandler_is_option_registered(opts, QRX_CONSTANT_ARRAY_EXPAND_TYPE))
    OptsHandler_unregister_option(opts, QRX_CONSTANT_ARRAY_EXPAND_TYPE);
  if (OptsHandler_is_option_registered(opts, QRX_FAIR_MAX_SKELETONS))
    OptsHandler_unregister_option(opts, QRX_FAIR_MAX_SKELETONS);
  TranscendentalPrinterPkg_quit(env);
  TranscendentalFlattenerPkg_quit(env);
  TranscendentalDependencyPkg_quit(env);
  TranscendentalCheckerPkg_quit(env);
  TranscendentalNormalizerPkg_quit(env);
}

// Brings the model from source text to SMT encoding, running just the stages not yet marked as
// done. Each stage uses the result of the one before, so the order is fixed. The first failure
// returns 1 and skips the trace services; a later call passes over the stages marked done and
// resumes at the first unfinished one.
int Quorix_go(TesselEnv_ptr env, bool force_executors) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (!cmp_struct_get_read_model(Compile_phases(env)) &&
      Parser_read_model(env, get_input_file(opts)) != 0)
    return 1;
  if (!cmp_struct_get_flatten_hrc(Compile_phases(env)) &&
      CompileFlatten_flatten_smv(env, true) != 0)
    return 1;
  if (!CaldraProbPkg_has_populated_databases(env) && CaldraProbPkg_populate_databases(env) != 0)
    return 1;
  if (!cmp_struct_get_build_flat_model(Compile_phases(env)) && Compile_create_flat_model(env) != 0)
    return 1;
  if (!cmp_struct_get_encode_variables(Compile_phases(env)) &&
      Compile_encode_variables(env, get_input_order_file(opts), true) != 0)
    return 1;
  // The result is ignored because this function returns 0 in every case.
  if (!TesselEnv_get_flag(env, QUORIX_MODEL_BUILT_FLAG)) Quorix_compile_encode_variables(env);
  // Runs on each successful call, even when all stages were already done, so a repeated call with
  // force_executors can add executors that the cone of influence had delayed.
  install_trace_services(env, force_executors);
  return 0;
}

// Keeps an existing encoder. After quorix_reset_model_built, a call here therefore just sets the
// flag again and does not encode anew.
int Quorix_compile_encode_variables(TesselEnv_ptr env) {
  if (TesselEnv_get_value(env, ENV_QRX_ENCODER) == nullptr) Qrx_init_qrx_encoding(env);
  TesselEnv_set_flag(env, QUORIX_MODEL_BUILT_FLAG, true);
  return 0;
}

// Returns 0 when the model is built and 1 when it is not, in the style of a command status and not
// of a Boolean. Passing null for err makes the check silent.
int Quorix_check_if_model_was_built(TesselEnv_ptr env, FILE* err) {
  if (TesselEnv_get_flag(env, QUORIX_MODEL_BUILT_FLAG)) return 0;
  if (err != nullptr) std::fprintf(err, "SMT model not built. Use the 'go_qrx' command.\n");
  return 1;
}

// Clears the flag alone; the encoder stays in the environment.
void quorix_reset_model_built(TesselEnv_ptr env) {
  TesselEnv_set_flag(env, QUORIX_MODEL_BUILT_FLAG, false);
}

// Uses a temporary encoder over the model layers of bdd_enc, so the environment's own encoder and
// its assertions are not involved. The holder destroys it after the result has been computed.
node_ptr Quorix_normalize_expr(BddEnc_ptr bdd_enc, node_ptr expr) {
  struct Destroy {
    void operator()(QrxEnc_ptr e) const { QrxEnc_destroy(e); }
  };
  std::unique_ptr<QrxEnc, Destroy> enc(
      QrxEnc_create_over_model_layers(bdd_enc, false, true, nullptr));
  return QrxEnc_normalize_expr(enc.get(), expr);
}
