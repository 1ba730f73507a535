// The PSL entry of the checking commands: a PSL property goes to the
// checker of its subset (LTL or CTL) through the property's verification.
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Whether the transition relation the BDD checks need is there; when not,
// says how to build it.
bool bdd_model_ready(TesselEnv_ptr env) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  // With cone of influence on, the check goes ahead even though no model has been built.
  if (cmp_struct_get_build_model(Compile_phases(env)) || opt_cone_of_influence(opts)) return true;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* method = TransType_to_string(get_partition_method(opts));
  StreamMgr_print_error(streams, "The current partition method %s has not yet be computed.\n",
                        method);
  StreamMgr_print_error(
      streams, "Use \t \"build_model -f -m %s\"\nto build the transition relation.\n", method);
  return false;
}

} // namespace

// The result tells whether verification ran to its end, not whether the property holds: a property
// found false still gives 0, and an error caught by the protection gives 1.
int Mc_check_psl_property(TesselEnv_ptr env, Prop_ptr prop) {
  if (!bdd_model_ready(env)) return 1;
  return ErrorMgr_protect(TesselEnv_errors(env), [&] { Prop_verify(prop); }) != 0 ? 1 : 0;
}

// The stages are tested in the order they are carried out, and the first one missing ends the
// test. With a model read but its variables not encoded, only the encode_variables message
// appears.
int Mc_check_bdd_model_built(TesselEnv_ptr env) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (!cmp_struct_get_read_model(Compile_phases(env))) {
    StreamMgr_print_error(streams,
                          "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (!cmp_struct_get_encode_variables(Compile_phases(env))) {
    StreamMgr_print_error(
        streams, "The variables must be built before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  return bdd_model_ready(env) ? 0 : 1;
}

int Mc_check_psl_spec(TesselEnv_ptr env, int index) {
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  if (index != -1) {
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
    // A property of another kind is refused before any verification starts. The LTL test of the
    // loop below is not applied here, so a single PSL property of either subset goes on to its
    // checker.
    if (Prop_check_type(prop, Prop_Psl) != 0) return 1;
    return Mc_check_psl_property(env, prop);
  }
  for (Prop_ptr prop : PropDbAccessor_prepare_prop_list(dba, Prop_Psl)) {
    // Properties outside the LTL subset are passed over without a message. The first one that
    // cannot be verified ends the loop, leaving the rest unchecked, while a false verdict does not
    // stop it. An empty list gives 0.
    if (Prop_is_psl_ltl(prop) && Mc_check_psl_property(env, prop) != 0) return 1;
  }
  return 0;
}
