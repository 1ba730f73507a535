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

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/node/node.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;

class VidoriTempLayer {
public:
  VidoriTempLayer(QrxEnc_ptr enc, const char* layer_name, const char* var_prefix);
  ~VidoriTempLayer();
  VidoriTempLayer(const VidoriTempLayer&) = delete;
  VidoriTempLayer& operator=(const VidoriTempLayer&) = delete;

  QrxEnc_ptr enc;      // the SMT encoding the layer is committed to
  SymbTable_ptr st;    // its symbol table
  SymbLayer_ptr layer; // owned until the destructor removes it
  const char* name;    // the layer's name
  node_ptr var = Nil;  // the fresh real state variable

private:
  void remove();
};
