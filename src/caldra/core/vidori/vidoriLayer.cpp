// The temporary layer of the hybrid-analysis checks (vidoriLayer.h).
#include "caldra/core/vidori/vidoriLayer.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/utils/TesselEnv.h"

// A commit that fails leaves through an error: the layer member, already
// made, takes apart what was done.
VidoriTempLayer::VidoriTempLayer(QrxEnc_ptr enc, const char* layer_name, const char* var_prefix)
    : tmp(BaseEnc_get_symb_table(BASE_ENC(enc)), enc, layer_name), st(tmp.st) {
  var = SymbTable_get_fresh_symbol_name(st, var_prefix);
  SymbLayer_declare_state_var(tmp.layer, var,
                              SymbType_create(enc->environment, SYMB_TYPE_REAL, Nil));
  tmp.commit();
}
