// The hierarchy flattener: turns a module hierarchy (rather than the parse
// tree) into a flat hierarchy. Every instance's symbols are declared in a
// layer under the instance's context, every instance's sections,
// assignments, fairness constraints and properties are gathered into one
// flat hierarchy in that context, and the result is completed and checked
// as a freshly instantiated model is (Compile_ProcessHierarchy). The
// hierarchy tools use it on hierarchies they have rewritten.
//
//   HrcFlattener_ptr f = HrcFlattener_create(env, root, st, nullptr); // layer "model"
//   HrcFlattener_flatten_hierarchy(f);
//   FlatHierarchy_ptr fh = HrcFlattener_get_flat_hierarchy(f);        // the caller's
//   HrcFlattener_destroy(f);
//
//   FlatHierarchy_ptr fh = HrcToFlatHierarchy(env, root, st, layer);  // the same at once
//
// Errors of the population and of the processing go through the error
// manager and unwind to the innermost recovery point; a flat hierarchy
// being built is then released by the flattener when it is destroyed.
#pragma once

#include <cstdio>

#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class HrcNode;
typedef HrcNode* HrcNode_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

class HrcFlattener;
typedef HrcFlattener* HrcFlattener_ptr;

class HrcFlattener : public EnvObject {
public:
  HrcFlattener(TesselEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st, SymbLayer_ptr layer);
  ~HrcFlattener() override;
  void finalize(void* arg) override;
  Object_ptr copy() const override;

  // Gathers the node's sections, in the context, into the flat hierarchy.
  virtual void populate_model(HrcNode_ptr node, node_ptr context);

  FlatHierarchy_ptr hierarchy = nullptr; // the result; handed to the caller
  SymbTable_ptr symb_table;              // not owned
  SymbLayer_ptr layer;                   // not owned
  HrcNode_ptr root;                      // not owned
  bool build_hierarchy = true;           // the walk populates the model
  bool populate_symb_table = true;       // the walk declares the symbols
  bool allow_symb_table_update = false;  // symbols already declared are skipped
  bool hierarchy_taken = false;          // the caller took the result
};

#define HRC_FLATTENER(x) (static_cast<HrcFlattener_ptr>(x))

// Without a layer, creates the layer "model" in the Model Class and makes
// that class the table's default.
HrcFlattener_ptr HrcFlattener_create(TesselEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st,
                                     SymbLayer_ptr layer);
// Releases the flattener; a flat hierarchy it handed out stays the caller's.
void HrcFlattener_destroy(HrcFlattener_ptr self);
void HrcFlattener_flatten_hierarchy(HrcFlattener_ptr self);
// The flat hierarchy built (nil before flattening); from now on the caller's.
FlatHierarchy_ptr HrcFlattener_get_flat_hierarchy(HrcFlattener_ptr self);
SymbTable_ptr HrcFlattener_get_symbol_table(HrcFlattener_ptr self);
SymbLayer_ptr HrcFlattener_get_symbol_layer(HrcFlattener_ptr self);
// Declares the hierarchy's symbols only; no flat hierarchy is built.
void HrcFlattener_populate_symbol_table(HrcFlattener_ptr self);
// Symbols the table already holds are skipped by the population.
void HrcFlattener_allow_symb_table_update(HrcFlattener_ptr self);
// Writes the flat hierarchy as a model file, one module "main" over the
// layers of the table's default class; the hierarchy must be flattened.
void HrcFlattener_write_flatten_model(HrcFlattener_ptr self, FILE* out);

// The flat hierarchy of the hierarchy, the caller's.
FlatHierarchy_ptr HrcToFlatHierarchy(TesselEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st,
                                     SymbLayer_ptr layer);
// The scalar machine of the hierarchy over all its variables, the caller's.
SexpFsm_ptr HrcToSexpFsm(TesselEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st,
                         SymbLayer_ptr layer);
