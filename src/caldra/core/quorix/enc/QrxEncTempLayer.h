// A temporary layer of auxiliary symbols for one check: made in a symbol
// table, put in the class "Artifacts Class" (so its symbols never show in
// traces), committed to the Boolean, BDD and SMT encodings of an SMT
// encoding in this order, and taken apart in reverse order (the encodings
// that hold it, then the class and the symbol table) by the destructor, so
// the layer goes however the check ends, an error unwinding through it
// included.
//
//   QrxEncTempLayer tmp(st, enc, "_kzeno_layer_");
//   SymbLayer_declare_state_var(tmp.layer, v, type);
//   tmp.commit();
//   ...                                  // the check
//   // ~QrxEncTempLayer: removed from the encodings and the table
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;

class QrxEncTempLayer {
public:
  // The layer in st; enc (which may be null: then nothing is committed) is
  // the SMT encoding over st.
  QrxEncTempLayer(SymbTable_ptr st, QrxEnc_ptr enc, const char* layer_name);
  ~QrxEncTempLayer();
  QrxEncTempLayer(const QrxEncTempLayer&) = delete;
  QrxEncTempLayer& operator=(const QrxEncTempLayer&) = delete;

  // Commits the layer to the Boolean, BDD and SMT encodings that exist.
  void commit();

  SymbTable_ptr st;
  QrxEnc_ptr enc;
  SymbLayer_ptr layer; // owned until the destructor removes it
  const char* name;    // the layer's name
};
