// A temporary layer committed to the encodings of an SMT encoding
// (QrxEncTempLayer.h).
#include "caldra/core/quorix/enc/QrxEncTempLayer.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"

#include <array>

namespace {

// The Boolean, BDD and SMT encodings, in commit order (null: none).
std::array<BaseEnc_ptr, 3> encodings(QrxEnc_ptr enc) {
  // With no encoder every slot is null, so commit() and the destructor's loop do nothing and only
  // the symbol table is touched.
  if (enc == nullptr) return {nullptr, nullptr, nullptr};
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  BddEnc_ptr bdd_enc = QrxEnc_get_bdd_enc(enc);
  return {bool_enc != nullptr ? BASE_ENC(bool_enc) : nullptr,
          bdd_enc != nullptr ? BASE_ENC(bdd_enc) : nullptr, BASE_ENC(enc)};
}

} // namespace

QrxEncTempLayer::QrxEncTempLayer(SymbTable_ptr st, QrxEnc_ptr enc, const char* layer_name)
    : st(st), enc(enc) {
  layer = SymbTable_create_layer(st, layer_name, SYMB_LAYER_POS_DEFAULT);
  name = SymbLayer_get_name(layer);
  // The class is created on first use and the destructor leaves it in place, so later temporary
  // layers in the same table find it.
  if (!SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS))
    SymbTable_create_layer_class(st, ARTIFACTS_LAYERS_CLASS);
  SymbTable_layer_add_to_class(st, name, ARTIFACTS_LAYERS_CLASS);
}

void QrxEncTempLayer::commit() {
  for (BaseEnc_ptr e : encodings(enc))
    if (e != nullptr) BaseEnc_commit_layer(e, name);
}

QrxEncTempLayer::~QrxEncTempLayer() {
  const auto all = encodings(enc);
  // The occurrence test covers a commit() that was never called or stopped midway: if only the
  // Boolean encoding took the layer, the SMT and BDD slots are skipped.
  for (auto e = all.rbegin(); e != all.rend(); ++e)
    if (*e != nullptr && BaseEnc_layer_occurs(*e, name)) BaseEnc_remove_layer(*e, name);
  if (SymbTable_is_layer_in_class(st, name, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(st, name, ARTIFACTS_LAYERS_CLASS);
  // Goes last, since the steps above still find the layer by name; `layer` must not be used
  // afterwards.
  SymbTable_remove_layer(st, layer);
}
