// The encoding and machine-building phases of the model pipeline, and the
// usage report.
#include "tessel/core/compile/build/compileBuild.h"

#include "libs/dd/util/util.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/trace/exec/BDDPartialTraceExecutor.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Turns a flattened model into scalar, Boolean and BDD machines and reports on the result. The
// phases pass work on through the environment: each build stores its machine there under a key,
// and the encoding and build phases set their mark in the phase record as a last step. The Boolean
// and BDD builds take their encoders from the environment, so the variables must be encoded first.
// The BDD build creates a missing scalar machine itself, while the Boolean build expects to find
// one.
constexpr const char* MODEL_LAYER = "model";
constexpr const char* DETERM_LAYER = "determ";

bool verbose_above(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(OptsHandler_get_instance(env), level);
}

const char* hashes() {
  return "######################################################################\n";
}

} // namespace

int Compile_encode_variables(TesselEnv_ptr env, const char* input_order_file, bool only_if_enums) {
  Enc_init_bool_encoding(env);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(env)), MODEL_LAYER);
  Enc_init_bdd_encoding(env, input_order_file);

  SymbTable_ptr st = TesselEnv_symb_table(env);
  SymbLayer_ptr model = SymbTable_get_layer(st, MODEL_LAYER);
  // A missing layer counts as one without constants, so the count is only asked of a layer that
  // exists.
  const bool has_constants = model != nullptr && SymbLayer_get_constants_num(model) > 0;
  // With only_if_enums set, no enumerative variables and 0 constants, this commit is skipped and
  // only the Boolean encoding holds the layer; the phase is marked all the same. With
  // only_if_enums false the first test already decides for the commit.
  if (!only_if_enums || SymbTable_contains_enum_variables(st) || has_constants)
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(env)), MODEL_LAYER);
  cmp_struct_set_encode_variables(Compile_phases(env));
  return 0;
}

int Compile_create_flat_model(TesselEnv_ptr env) {
  Logger_ptr logger = TesselEnv_logger(env);
  if (verbose_above(env, 1)) Logger_log(logger, "\nCreating the scalar FSM...\n");
  SymbTable_ptr st = TesselEnv_symb_table(env);
  SymbLayer_ptr model = SymbTable_get_layer(st, MODEL_LAYER);
  SymbLayerIter iter;
  // The STT_VAR filter limits the iteration to variables, so other symbols of the layer do not
  // reach the set given to the builder.
  SymbLayer_gen_iter(model, &iter, STT_VAR);
  Set_t vars = SymbLayer_iter_to_set(model, iter);

  FlatHierarchy_ptr fh = FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  SexpFsm_ptr fsm = FsmBuilder_create_scalar_sexp_fsm(TesselEnv_fsm_builder(env), fh, vars);
  Set_ReleaseSet(vars);

  // This stores without taking back an earlier machine, unlike the two builds below.
  // Compile_build_model therefore calls this function only while the key has no value.
  TesselEnv_set_value(env, ENV_SEXP_FSM, fsm);
  if (verbose_above(env, 1)) Logger_log(logger, "Successfully created the scalar FSM\n");
  cmp_struct_set_build_flat_model(Compile_phases(env));
  return 0;
}

int Compile_create_boolean_model(TesselEnv_ptr env) {
  Logger_ptr logger = TesselEnv_logger(env);
  if (verbose_above(env, 1)) Logger_log(logger, "\nCreating the boolean FSM...\n");
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);

  // Reordering would move the variables the booleanisation is creating; it
  // is switched back on however the build ends.
  struct ReorderingPause {
    DDMgr_ptr dd;
    int method = 0;
    bool paused = false;
    explicit ReorderingPause(DDMgr_ptr d) : dd(d) {
      // Besides the status, the call fills in the current method, which the destructor needs to
      // restore the same one.
      paused = dd_reordering_status(dd, &method) == 1;
      if (paused) dd_autodyn_disable(dd);
    }
    ~ReorderingPause() {
      // Reordering that was already off on entry stays off.
      if (paused) dd_autodyn_enable(dd, method);
    }
    // A copy would run the destructor a second time and could switch reordering on while the build
    // is still going.
    ReorderingPause(const ReorderingPause&) = delete;
    ReorderingPause& operator=(const ReorderingPause&) = delete;
  } pause(dd);

  // A forced rebuild replaces the machine and keeps the layer of the first
  // build, which the encoders already hold.
  SymbLayer_ptr det = SymbTable_get_layer(st, DETERM_LAYER);
  // Remembers whether this call made the layer; both the cleanup after an error and the commits at
  // the end depend on it.
  const bool new_layer = det == nullptr;
  if (new_layer) {
    det = SymbTable_create_layer(st, DETERM_LAYER, SYMB_LAYER_POS_DEFAULT);
    SymbTable_layer_add_to_class(st, DETERM_LAYER, nullptr);
    SymbTable_layer_add_to_class(st, DETERM_LAYER, ARTIFACTS_LAYERS_CLASS);
  }

  BoolSexpFsm_ptr fsm = nullptr;
  try {
    fsm = BoolSexpFsm_create_from_scalar_fsm(TesselEnv_sexp_fsm(env), enc, det);
  } catch (...) {
    // If the layer stayed behind, the next attempt would find it, take it for one already
    // committed and skip the commits below. A layer from an earlier build is left alone.
    if (new_layer) SymbTable_remove_layer(st, det);
    throw;
  }
  // The new machine goes in before the old one is destroyed, so the environment never refers to a
  // destroyed machine.
  if (BoolSexpFsm_ptr old = BOOL_SEXP_FSM(TesselEnv_set_or_replace_value(env, ENV_BOOL_FSM, fsm)))
    BoolSexpFsm_destroy(old);
  // The commits wait until the build has succeeded, so the catch block above only ever removes a
  // layer that this function has not yet committed.
  if (new_layer) {
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(env)), DETERM_LAYER);
    BaseEnc_commit_layer(BASE_ENC(enc), DETERM_LAYER);
  }

  cmp_struct_set_build_bool_model(Compile_phases(env));
  if (verbose_above(env, 1)) Logger_log(logger, "Successfully created the boolean FSM\n");
  return 0;
}

int Compile_build_model(TesselEnv_ptr env, int partition_method) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Logger_ptr logger = TesselEnv_logger(env);
  // The override is written to the options and not undone afterwards, so later builds called with
  // -1 use it too, even if this build fails.
  if (partition_method != -1) set_partition_method(opts, partition_method);

  // An error raised inside the block ends it early and shows up as a nonzero status, so the steps
  // after the failing one, the phase mark included, do not run.
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    // The test looks at the stored machine, not at the phase record.
    if (!TesselEnv_has_value(env, ENV_SEXP_FSM)) Compile_create_flat_model(env);
    if (verbose_above(env, 1)) Logger_log(logger, "\nCreating the BDD FSM...\n");
    // The method is read back from the options, which is how an override given by the caller takes
    // effect here.
    BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(TesselEnv_fsm_builder(env), TesselEnv_bdd_enc(env),
                                               TesselEnv_sexp_fsm(env),
                                               static_cast<TransType>(get_partition_method(opts)));
    // A forced rebuild replaces the machine built before.
    if (BddFsm_ptr old = BDD_FSM(TesselEnv_set_or_replace_value(env, ENV_BDD_FSM, fsm)))
      BddFsm_destroy(old);
    // Traces are re-executed on the machine just built (replacing the
    // executors of a machine built before).
    TraceExec_register_bdd_executors(env, fsm, TesselEnv_bdd_enc(env));
    if (verbose_above(env, 1)) Logger_log(logger, "Successfully created the BDD FSM\n");
    cmp_struct_set_build_model(Compile_phases(env));
  });

  // The outcome is logged from a lower verbosity than the progress messages, and for failures as
  // well.
  if (verbose_above(env, 0)) {
    const char* file = get_input_file(opts);
    Logger_log(logger,
               status == 0 ? "\nThe model has been built from file %s.\n"
                           : "\nSomething went wrong while building the model from file %s.\n",
               file != nullptr ? file : "(null)");
  }
  // Callers see only 0 or 1, whatever nonzero status the protected block gave.
  return status == 0 ? 0 : 1;
}

int Compile_print_usage(TesselEnv_ptr env, FILE* out) {
  std::fputs(hashes(), out);
  util_print_cpu_stats(out);
  std::fputs(hashes(), out);
  std::fputs("BDD statistics\n", out);
  std::fputs("--------------------\n", out);
  std::fprintf(out, "BDD nodes allocated: %d\n", get_dd_nodes_allocated(TesselEnv_dd(env)));
  std::fputs("--------------------\n", out);

  StreamMgr_ptr streams = TesselEnv_streams(env);
  // Cone of influence is tested first, so while that option is on the machine's statistics are
  // withheld even if the machine has been built. Both refusals go to the error stream, and the
  // function still returns 0.
  if (opt_cone_of_influence(OptsHandler_get_instance(env))) {
    StreamMgr_print_error(streams, "WARNING: Model Statistics is not currently available\n");
    StreamMgr_print_error(streams, "if cone of influence reduction has been enabled.\n");
  } else if (!cmp_struct_get_build_model(Compile_phases(env))) {
    StreamMgr_print_error(streams,
                          "The BddFsm has not been built. Use the command \"go\" to build it.\n");
  } else {
    OStream_ptr stream = OStream_create(out);
    // Reached only when the build phase is marked, since the machine is fetched here without a
    // further test.
    BddFsm_print_info(TesselEnv_bdd_fsm(env), stream);
    OStream_destroy_safe(stream);
  }
  return 0;
}
