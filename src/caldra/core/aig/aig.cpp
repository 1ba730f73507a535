// The AIG package: reading an AIGER file as the environment's model.
#include "caldra/core/aig/aig.h"

#include "caldra/core/aig/Aig2Smv.h"
#include "caldra/core/aig/FSmv2Aig.h"
#include "caldra/core/aig/Smv2Aig.h"
#include "libs/aiger/aiger.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdint>
#include <string>

// The registration test lets this run again on an environment that already has the option.
void Aig_init(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!OptsHandler_is_option_registered(opts, OPT_SMV2AIG_NEW_ENCODING))
    OptsHandler_register_bool_option(opts, OPT_SMV2AIG_NEW_ENCODING, false, true);
}

void Aig_quit(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (OptsHandler_is_option_registered(opts, OPT_SMV2AIG_NEW_ENCODING))
    OptsHandler_unregister_option(opts, OPT_SMV2AIG_NEW_ENCODING);
  // The converter leaves the environment before it is destroyed, so no stale pointer stays under
  // the key.
  if (TesselEnv_has_value(env, ENV_AIG2SMV))
    Aig2Smv_destroy(static_cast<Aig2Smv_ptr>(TesselEnv_remove_value(env, ENV_AIG2SMV)));
}

int Aig_read_aig(TesselEnv_ptr env, FILE* file, const char* file_name, bool relational,
                 bool recognition) {
  aiger* aig = aiger_init();
  if (const char* msg = aiger_read_from_file(aig, file)) {
    // The message is stored in the aiger object, so it is printed before the reset frees it.
    StreamMgr_print_error(TesselEnv_streams(env), "ERROR: %s\n", msg);
    aiger_reset(aig);
    return 1;
  }
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // Messages of the translation name the file; the former input file comes
  // back when it fails.
  const char* former = get_input_file(opts);
  // The name is copied because setting the new input file may release the string behind former.
  // The flag below tells an unset name from an empty one, which the copy alone cannot.
  const std::string former_file = former != nullptr ? former : "";
  const bool had_input_file = former != nullptr;
  set_input_file(opts, file_name);
  tessel_yylineno = 0;
  SymbTable_ptr st = TesselEnv_symb_table(env);
  PropDbAccessor_ptr db = TesselEnv_prop_db(env);
  // Read before the protected part, so that a failure shuts down the flattener just when this call
  // started it.
  const bool flattener_was_initialised = TesselEnv_get_flag(env, ENV_FLATTENER_INITIALIZED);
  // These live outside the protected block because an error can leave it at any point; a pointer
  // that is still null shows the cleanup how far the translation came.
  Aig2Smv_ptr conv = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  int filled = 0;
  // A name declared twice stops the translation half-way: everything made
  // so far goes again, so that a corrected file can be read afterwards.
  const int failed = ErrorMgr_protect(errors, [&] {
    if (!flattener_was_initialised) CompileFlatten_init_flattener(env);
    // Once this returns, the converter owns aig: the cleanup below destroys conv and resets aig
    // itself only when conv was not made.
    conv = Aig2Smv_create(env, st, aig);
    // Both choices must be made before the hierarchy is built from them.
    Aig2Smv_use_monitor_vars_recognition(conv, recognition);
    Aig2Smv_use_relational_representation(conv, relational);
    fh = Aig2Smv_build_flat_hierarchy(conv);
    filled = PropDbAccessor_fill(db, st, FlatHierarchy_get_spec(fh), FlatHierarchy_get_compute(fh),
                                 FlatHierarchy_get_ltlspec(fh), FlatHierarchy_get_pslspec(fh),
                                 FlatHierarchy_get_invarspec(fh));
  });
  // An error raised inside the block and a nonzero result of filling the property database are
  // undone alike.
  if (failed != 0 || filled != 0) {
    // The cleanup runs against the order of construction: properties, hierarchy, layer, converter,
    // flattener.
    ProblemDb_remove_problems(ProblemDbAccessor_get_db(db), ~std::uint64_t{0});
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    if (conv != nullptr) {
      // The layer is asked from the converter, so it has to be removed while conv still exists.
      SymbTable_remove_layer(st, Aig2Smv_get_layer(conv));
      Aig2Smv_destroy(conv);
    } else {
      aiger_reset(aig);
    }
    if (!flattener_was_initialised) CompileFlatten_quit_flattener(env);
    if (had_input_file)
      set_input_file(opts, former_file.c_str());
    else
      reset_input_file(opts);
    return 1;
  }
  // The hierarchy, the converter and the phase marks reach the environment only after success.
  // Aig_quit later destroys conv through its key.
  TesselEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
  TraceMgr_register_layer(TesselEnv_traces(env), "model");
  TesselEnv_set_value(env, ENV_AIG2SMV, conv);
  cmp_struct_set_read_model(Compile_phases(env));
  cmp_struct_set_hrc_built(Compile_phases(env));
  cmp_struct_set_flatten_hrc(Compile_phases(env));
  return 0;
}

int Aig_functional_smv_to_aig(TesselEnv_ptr, BddEnc_ptr enc, BoolSexpFsm_ptr fsm, const char* path,
                              const char* controllables) {
  FSmv2Aig_ptr writer = FSmv2Aig_create(enc, fsm, controllables);
  const int result = FSmv2Aig_write_aig(writer, path, false);
  FSmv2Aig_destroy(writer);
  return result;
}

// The encoder and the Boolean machine come from the environment, so both must be stored there
// before the call.
std::vector<std::string> Aig_write_aig(TesselEnv_ptr env, bool binary, const char* file_name,
                                       const char* dir, const char* prefix,
                                       const std::vector<Prop_ptr>& props) {
  Smv2Aig_ptr conv =
      Smv2Aig_create(static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER)),
                     static_cast<BoolSexpFsm_ptr>(TesselEnv_get_value(env, ENV_BOOL_FSM)));
  std::vector<std::string> written = Smv2Aig_write_aig(conv, binary, file_name, dir, prefix, props);
  Smv2Aig_destroy(conv);
  return written;
}
