// The temporary layer of the hybrid-analysis checks (vidoriLayer.h).
#include "caldra/core/vidori/vidoriLayer.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/utils/TesselEnv.h"

namespace {

BaseEnc_ptr bool_enc_of(QrxEnc_ptr enc) {
  return BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)));
}

} // namespace

VidoriTempLayer::VidoriTempLayer(QrxEnc_ptr enc, const char* layer_name, const char* var_prefix)
    : enc(enc), st(BaseEnc_get_symb_table(BASE_ENC(enc))) {
  layer = SymbTable_create_layer(st, layer_name, SYMB_LAYER_POS_DEFAULT);
  name = SymbLayer_get_name(layer);
  if (!SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS))
    SymbTable_create_layer_class(st, ARTIFACTS_LAYERS_CLASS);
  SymbTable_layer_add_to_class(st, name, ARTIFACTS_LAYERS_CLASS);
  // A commit that fails leaves through an error: what was done is undone
  // first, as the destructor of a finished layer would.
  try {
    var = SymbTable_get_fresh_symbol_name(st, var_prefix);
    SymbLayer_declare_state_var(layer, var, SymbType_create(enc->environment, SYMB_TYPE_REAL, Nil));
    BaseEnc_commit_layer(bool_enc_of(enc), name);
    BaseEnc_commit_layer(BASE_ENC(QrxEnc_get_bdd_enc(enc)), name);
    BaseEnc_commit_layer(BASE_ENC(enc), name);
  } catch (...) {
    remove();
    throw;
  }
}

VidoriTempLayer::~VidoriTempLayer() {
  remove();
}

void VidoriTempLayer::remove() {
  for (BaseEnc_ptr e : {BASE_ENC(enc), BASE_ENC(QrxEnc_get_bdd_enc(enc)), bool_enc_of(enc)})
    if (BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
  if (SymbTable_is_layer_in_class(st, name, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(st, name, ARTIFACTS_LAYERS_CLASS);
  SymbTable_remove_layer(st, layer);
}
