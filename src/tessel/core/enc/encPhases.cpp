// The pipeline refusal that looks into the BDD encoding.
#include "tessel/core/compile/compile.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Lets a caller go on, with 0, only if the encoding check passes and the BDD encoder holds the
// layer "model"; otherwise the result is 1.
int Compile_check_if_model_layer_is_in_bddenc(TesselEnv_ptr env, FILE* out) {
  if (Compile_check_if_encoding_was_built(env, out) != 0) return 1;
  // The order matters: the encoder is fetched only once the environment is known to have one.
  if (TesselEnv_has_value(env, ENV_BDD_ENCODER) &&
      BaseEnc_layer_occurs(BASE_ENC(TesselEnv_bdd_enc(env)), "model"))
    return 0;
  // A null stream drops the message, not the refusal.
  if (out != nullptr)
    std::fputs("The \"encode_variable\" must be called without the \"-n\" option to construct "
               "the BDD variables.\n",
               out);
  return 1;
}
