// What the Boolean writers (text and uDraw) share: the temporary layer of
// the determinisation variables that booleanising specifications needs,
// and the booleanisation of one specification through it. Only the Boolean
// writers include it.
#pragma once

#include "tessel/core/node/node.h"

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

// The temporary layer of determinisation variables: created in the symbol
// table (and appended to the layer list when there is one) for one write,
// removed from both on every way out, an error included.
class CompileDeterminisationLayer {
public:
  CompileDeterminisationLayer(SymbTable_ptr st, NodeList_ptr layers);
  ~CompileDeterminisationLayer();
  CompileDeterminisationLayer(const CompileDeterminisationLayer&) = delete;
  CompileDeterminisationLayer& operator=(const CompileDeterminisationLayer&) = delete;
  SymbLayer_ptr get() const { return layer_; }

private:
  SymbTable_ptr st_;
  NodeList_ptr layers_;
  SymbLayer_ptr layer_ = nullptr;
};

// A specification flattened and booleanised through the determinisation
// layer (memoised, so counting and writing see the same result).
node_ptr compile_write_booleanise(BddEnc_ptr enc, SymbLayer_ptr det_layer, SymbTable_ptr st,
                                  node_ptr spec);

// The layers of a list of SymbLayer_ptr elements, in order.
std::vector<SymbLayer_ptr> compile_write_layers_of(NodeList_ptr list);
