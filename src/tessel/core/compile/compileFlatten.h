// Module instantiation and the flatten_hierarchy step: turns the parse tree of
// a model into the symbols of the layer "model", the flat hierarchy (stored
// under "+._flat_hierarchy") and the module hierarchy, then fills the
// property database.
//
//   if (CompileFlatten_flatten_smv(env, true) != 0) return 1;  // step failed
//
// Other callers (tableau, monitors) record generated modules and instantiate
// them in layers of their own:
//
//   CompileFlatten_init_flattener(env);
//   FlatHierarchy_ptr fh = Compile_FlattenHierarchy(env, st, layer, name, ctx,
//                                                   Nil, false, true, nullptr);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/assoc.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class HrcNode;
typedef HrcNode* HrcNode_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

// Environment keys of the instantiation.
#define ENV_MODULE_HASH "compile_module_hash"
#define ENV_MODULE_STACK "module_stack"
#define ENV_VAR_INSTANTIATE_MODE "compile_variable_instantiate_mode"
#define ENV_FUN_INSTANTIATE_MODE "compile_function_instantiate_mode"
#define ENV_PROC_SELECTOR_VNAME "proc_selector_vname"
#define ENV_FLATTENER_INITIALIZED "flattener_initialized"

// The flatten_hierarchy step: 0 on success (also in lax mode with syntax
// errors), 1 on failure (after an instantiation error the failure hook runs).
int CompileFlatten_flatten_smv(TesselEnv_ptr env, bool calc_vars_constr);

// What the flatten_hierarchy step hands to the packages above this one, each
// of which registers its hook at its start (null withdraws it; a missing hook
// is skipped). The property database fills itself from the specifications
// of the flat hierarchy (0 on success) and, when that fails, throws away
// every property; the trace manager learns the model layer once the flat
// hierarchy is stored; the framework resets itself after a failed
// instantiation.
typedef int (*CompileFlatten_properties_filler)(TesselEnv_ptr env, SymbTable_ptr st,
                                                FlatHierarchy_ptr fh);
typedef void (*CompileFlatten_hook)(TesselEnv_ptr env);
void CompileFlatten_set_properties_hooks(TesselEnv_ptr env, CompileFlatten_properties_filler fill,
                                         CompileFlatten_hook discard);
void CompileFlatten_set_model_layer_hook(TesselEnv_ptr env, CompileFlatten_hook hook);
void CompileFlatten_set_failure_hook(TesselEnv_ptr env, CompileFlatten_hook hook);

// The module table and the flag "flattener_initialized".
void CompileFlatten_init_flattener(TesselEnv_ptr env);
void CompileFlatten_quit_flattener(TesselEnv_ptr env);
// Records one MODULE node (its section list is reversed in place once).
void CompileFlatten_hash_module(TesselEnv_ptr env, node_ptr module);
void insert_module_hash(TesselEnv_ptr env, node_ptr name, node_ptr module);
node_ptr lookup_module_hash(TesselEnv_ptr env, node_ptr name);

// Instantiates the module in the context and processes the result; the
// returned flat hierarchy belongs to the caller.
FlatHierarchy_ptr Compile_FlattenHierarchy(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                                           node_ptr module_name, node_ptr context, node_ptr actuals,
                                           bool create_process_variables, bool calc_vars_constr,
                                           HrcNode_ptr hrc_result);
// Instantiates one more module into an existing flat hierarchy, unprocessed.
void Compile_ConstructHierarchy(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                                node_ptr module_name, node_ptr context, node_ptr actuals,
                                FlatHierarchy_ptr fh, HrcNode_ptr hrc_result, hash_ptr instances);
// Completes an instantiated flat hierarchy: process selector, flattening of
// the sections, assignment table, constraints and checks.
void Compile_ProcessHierarchy(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                              FlatHierarchy_ptr fh, node_ptr context, bool create_process_variables,
                              bool calc_vars_constr);
// Enters the assignments of one process into the flat hierarchy's table.
void compileFlattenProcessRecur(TesselEnv_ptr env, SymbTable_ptr st, node_ptr assign,
                                node_ptr context, node_ptr running, FlatHierarchy_ptr fh);

void compile_instantiate(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                         node_ptr module_name, node_ptr instance_name, node_ptr actuals,
                         node_ptr* assign, FlatHierarchy_ptr fh, HrcNode_ptr hrc_result,
                         hash_ptr instances);
void compile_instantiate_var(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                             node_ptr var_list, node_ptr context, node_ptr* assign,
                             FlatHierarchy_ptr fh, HrcNode_ptr hrc_result, hash_ptr instances);
void compile_make_params_hrc(TesselEnv_ptr env, node_ptr instance_name, node_ptr actuals,
                             node_ptr formals, HrcNode_ptr hrc_result);
void compile_add_assign_hrc(NodeMgr_ptr nodemgr, HrcNode_ptr hrc_result, node_ptr assign);
