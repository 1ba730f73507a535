// The expression-based model simplifier: learns the equalities a model
// states (in INIT over frozen variables, INVAR, TRANS over inputs, proved
// invariants and caller's assumptions), removes every variable such an
// equality defines, declares it as a DEFINE instead, substitutes the
// equalities into every section and property, and re-simplifies.
//
//   ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(fsm);
//   ModelSimplifierExpr_prepare(ms);
//   ModelSimplifierExpr_simplify_model(ms);
//   ModelSimplifierExpr_write_simplified_model(ms, out);   // "MODULE main"
//   ModelSimplifierExpr_clean(ms);
//   ModelSimplifierExpr_destroy(ms);   // the new table stays with its users
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>
#include <vector>

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class SexpInliner;
typedef SexpInliner* SexpInliner_ptr;
class Prop;
typedef Prop* Prop_ptr;

struct ModelSimplifierExpr {
  TesselEnv_ptr env = nullptr;
  SexpFsm_ptr fsm = nullptr;                        // not owned
  FlatHierarchy_ptr hierarchy = nullptr;            // not owned, only read
  SymbTable_ptr symb_table = nullptr;               // not owned
  FlatHierarchy_ptr simplified_hierarchy = nullptr; // owned
  SymbTable_ptr simplified_symbol_table = nullptr;  // belongs to the result's users
  FsmBuilder_ptr fsm_builder = nullptr;
  SexpInliner_ptr inliner = nullptr;       // learned invariants, equivalences over inputs
  SexpInliner_ptr init_inliner = nullptr;  // learned invariants, equivalences of INIT
  SexpInliner_ptr trans_inliner = nullptr; // learned invariants, equivalences of TRANS
  hash_ptr invariants = nullptr;           // removed variable -> its defining formula
  std::vector<node_ptr> invariant_order;   // the keys of invariants as learned
  hash_ptr forced_lhs = nullptr;           // x or next(x) of forced equivalences
  std::vector<node_ptr> init_equivalences; // newest first
  std::vector<node_ptr> trans_equivalences;
  hash_ptr assign_memo = nullptr;
  Set_t defines = nullptr;
  std::vector<Prop_ptr> properties;
  bool use_defines = true;
  bool inline_defines = true;
  bool rewrite_properties = false;
  bool simplified = false;
};
typedef ModelSimplifierExpr* ModelSimplifierExpr_ptr;

ModelSimplifierExpr_ptr ModelSimplifierExpr_create(SexpFsm_ptr fsm);
void ModelSimplifierExpr_prepare(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_prepare_with_invarspec(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_add_assumption(ModelSimplifierExpr_ptr self, node_ptr expr);
void ModelSimplifierExpr_add_property(ModelSimplifierExpr_ptr self, Prop_ptr prop);
void ModelSimplifierExpr_disable_defines(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_enable_defines(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_disable_defines_inlining(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_enable_defines_inlining(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_disable_property_rewriting(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_enable_property_rewriting(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_simplify_model(ModelSimplifierExpr_ptr self);
SexpFsm_ptr ModelSimplifierExpr_build_simplified_fsm(ModelSimplifierExpr_ptr self);
int ModelSimplifierExpr_write_simplified_model(ModelSimplifierExpr_ptr self, FILE* out);
// The expression (a CONTEXT is split) flattened, normalised and inlined
// with the learned equalities; changed tells whether anything was
// substituted.
node_ptr ModelSimplifierExpr_simplify_expression(ModelSimplifierExpr_ptr self, node_ptr expr,
                                                 bool* changed);
FlatHierarchy_ptr ModelSimplifierExpr_get_simplified_hierarchy(ModelSimplifierExpr_ptr self);
SymbTable_ptr ModelSimplifierExpr_get_simplified_symbol_table(ModelSimplifierExpr_ptr self);
hash_ptr ModelSimplifierExpr_get_invariants(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_clean(ModelSimplifierExpr_ptr self);
void ModelSimplifierExpr_destroy(ModelSimplifierExpr_ptr self);
// Create, prepare, simplify, build the machine of the result, destroy.
SexpFsm_ptr ModelSimplifierExpr_SimplifyModel(SexpFsm_ptr fsm);
