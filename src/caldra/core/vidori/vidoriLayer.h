// The temporary layer of a hybrid-analysis check: one fresh real state
// variable in a layer of its own of the SMT encoding's symbol table, in the
// class "Artifacts Class" (so it never shows in traces), committed to the
// Boolean, BDD and SMT encodings in this order. The destructor removes the
// layer from the SMT, BDD and Boolean encodings (in this order) and from the
// symbol table, so the layer goes however the check ends, an error unwinding
// through it included.
//
//   VidoriTempLayer layer(enc, "_kzeno_layer_", "factor");
//   node_ptr factor = layer.var;
#pragma once

#include "caldra/core/quorix/enc/QrxEncTempLayer.h"

#include "tessel/core/node/node.h"

class VidoriTempLayer {
public:
  VidoriTempLayer(QrxEnc_ptr enc, const char* layer_name, const char* var_prefix);

  QrxEncTempLayer tmp; // the layer, taken apart with this object
  SymbTable_ptr st;    // the SMT encoding's symbol table
  node_ptr var = Nil;  // the fresh real state variable
};
