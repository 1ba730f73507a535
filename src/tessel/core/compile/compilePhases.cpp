// The refusals of the model pipeline: each tells a command whether the step
// it needs has run and, when not, which command to run first.
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/opt/opt.h"

#include <cstdio>

namespace {

// A null stream drops the text but not the verdict: the checks below return the same 0 or 1, so a
// caller can ask quietly.
void say(FILE* out, const char* text) {
  if (out != nullptr) std::fputs(text, out);
}

bool coi(TesselEnv_ptr env) {
  return opt_cone_of_influence(OptsHandler_get_instance(env));
}

} // namespace

// Returns 0 when the step has run and 1 after printing a hint. The hint names the earliest step
// still to do: without a model it asks for "read_model", even though flattening was what the
// caller wanted.
int Compile_check_if_flattening_was_built(TesselEnv_ptr env, FILE* out) {
  if (cmp_struct_get_flatten_hrc(Compile_phases(env))) return 0;
  if (cmp_struct_get_read_model(Compile_phases(env))) {
    say(out, "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  } else {
    say(out, "A model must be read before. Use the \"read_model\" command.\n");
  }
  return 1;
}

// Hands over to the flattening check when the hierarchy is not flat yet, so one message is
// printed, for the first step that is absent.
int Compile_check_if_encoding_was_built(TesselEnv_ptr env, FILE* out) {
  if (cmp_struct_get_encode_variables(Compile_phases(env))) return 0;
  if (cmp_struct_get_flatten_hrc(Compile_phases(env))) {
    say(out, "The variables must be built before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  return Compile_check_if_flattening_was_built(env, out);
}

// With forced false, an enabled cone of influence counts as success although no flat model exists;
// forced true insists on the built model.
int Compile_check_if_flat_model_was_built(TesselEnv_ptr env, FILE* out, bool forced) {
  if (cmp_struct_get_build_flat_model(Compile_phases(env)) || (!forced && coi(env))) return 0;
  if (cmp_struct_get_flatten_hrc(Compile_phases(env))) {
    say(out, "The flat model must be built before (Use the command \"build_flat_model\")\n");
    return 1;
  }
  return Compile_check_if_flattening_was_built(env, out);
}

// With the variables encoded, cone of influence on and no boolean model, the result is 0 for
// forced false and 1 for forced true, with the "-f" hint.
int Compile_check_if_bool_model_was_built(TesselEnv_ptr env, FILE* out, bool forced) {
  if (cmp_struct_get_build_bool_model(Compile_phases(env)) ||
      (cmp_struct_get_encode_variables(Compile_phases(env)) && !forced && coi(env)))
    return 0;
  if (Compile_check_if_encoding_was_built(env, out) != 0) return 1;
  say(out, "The boolean model must be built before.\n");
  if (forced && coi(env)) {
    say(out, "(Use the command \"build_boolean_model -f\" as Cone Of Influence is enabled.)\n");
  } else {
    say(out, "(Use the command \"build_boolean_model\")\n");
  }
  return 1;
}

int Compile_check_if_model_was_built(TesselEnv_ptr env, FILE* out, bool forced) {
  if (cmp_struct_get_build_model(Compile_phases(env)) ||
      (cmp_struct_get_encode_variables(Compile_phases(env)) && !forced && coi(env)))
    return 0;
  if (Compile_check_if_encoding_was_built(env, out) != 0) return 1;
  // The encoding is known to exist here, so cone of influence can still be on only if forced was
  // true: the unforced case returned 0 above.
  if (coi(env)) {
    say(out, "Model construction was delayed due to the use of Cone Of Influence.\n"
             "Use the command \"build_model -f\" to force the model construction.\n");
  } else {
    say(out, "A model must be built before. Use the \"build_model\" command.\n");
  }
  return 1;
}
