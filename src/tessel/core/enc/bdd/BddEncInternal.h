// Helpers shared by the parts of the BDD encoder (structure, evaluation,
// cubes): its environment's services and the lazy commit of the layer that
// declares a symbol.
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/TesselEnvServices.h"

inline bool bdd_enc_verbose_above(const BddEnc* self, int level) {
  return opt_verbose_level_gt(TesselEnv_options(self->environment), level);
}
inline Logger_ptr bdd_enc_logger(const BddEnc* self) {
  return TesselEnv_logger(self->environment);
}
inline MasterPrinter_ptr bdd_enc_printer(const BddEnc* self) {
  return TesselEnv_wff_printer(self->environment);
}
inline NodeMgr_ptr bdd_enc_nodes(const BddEnc* self) {
  return TesselEnv_nodes(self->environment);
}

// Commits the layer declaring the symbol (the variable of a NEXT node) when
// it is not committed to the encoder yet.
inline void bdd_enc_commit_lazily(BddEnc_ptr self, node_ptr name) {
  node_ptr symbol = node_get_type(name) == NEXT ? car(name) : name;
  SymbLayer_ptr layer = SymbTable_symbol_get_layer(self->symb_table, symbol);
  if (layer == nullptr) return;
  const char* layer_name = SymbLayer_get_name(layer);
  if (!BaseEnc_layer_occurs(self, layer_name)) self->commit_layer(layer_name);
}
