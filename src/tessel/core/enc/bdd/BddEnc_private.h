// Helpers shared by the parts of the BDD encoder (structure, evaluation,
// cubes, order): its environment's services, the lazy commit of the layer
// that declares a symbol, blocks and the reshuffle of the order.
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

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

// The index of the name, -1 when it is not encoded (never or no longer).
inline int bdd_enc_encoded_index(const BddEnc* self, node_ptr name) {
  return BddEncCache_boolean_var_index(self->cache, name);
}

// Commits the layer declaring the symbol (the variable of a NEXT node) when
// it is not committed to the encoder yet. An encoded name's layer is
// committed: it is answered without looking for its layer.
inline void bdd_enc_commit_lazily(BddEnc_ptr self, node_ptr name) {
  if (bdd_enc_encoded_index(self, name) >= 0) return;
  node_ptr symbol = node_get_type(name) == NEXT ? car(name) : name;
  SymbLayer_ptr layer = SymbTable_symbol_get_layer(self->symb_table, symbol);
  if (layer == nullptr) return;
  const char* layer_name = SymbLayer_get_name(layer);
  if (!BaseEnc_layer_occurs(self, layer_name)) self->commit_layer(layer_name);
}

// Every committed layer, each scalar layer followed by its Boolean layer.
std::vector<SymbLayer_ptr> bdd_enc_committed_model_layers(BddEnc_ptr self);
// Levels one variable takes: 2 for a state variable (current and next), else 1.
int bdd_enc_chunk_of(const BddEnc* self, node_ptr var);
// Reserves a block of levels for the layer (kept until the layer goes); the
// first level obtained.
int bdd_enc_reserve_block(BddEnc_ptr self, int level, int size, int chunk, bool shared,
                          SymbLayer_ptr layer);
// Dissolves the blocks of every committed layer.
void bdd_enc_dissolve_blocks(BddEnc_ptr self);
// Imposes the order of the names on the manager (a state variable's next
// variable right below it unless listed itself; unnamed indices after).
void bdd_enc_shuffle_variables_order(BddEnc_ptr self, const std::vector<node_ptr>& names);
