// Writing a flattened model back out as a model file: one `MODULE main`
// holding every variable, define, function, assignment, constraint, fairness
// condition and specification of the flat hierarchy, with every name fully
// qualified, so that the model reader can read it again.
//
//   array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
//   Compile_WriteFlattenModel(env, out, st, layers, "MODULE main", fh, true);
//   Compile_WriteRestrictedFlattenModel(env, out, st, layers, "MODULE main", cone_fh, true);
//   Compile_WriteObfuscatedFlattenModel(env, out, st, layers, "MODULE main", fh, true, true,
//                                       anonymizer);   // identifiers replaced, map on stdout
//
// The whole-model writers share repeated sub-expressions as introduced
// defines "__exprN" written at the end (option daggifier_enabled). The
// writers write to an open file and never close it; warnings go to the error
// stream. A failure of flattening or resolution unwinds to the caller's
// recovery point and leaves a partial model in the file.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/array.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class NodeAnonymizerBase;
typedef NodeAnonymizerBase* NodeAnonymizerBase_ptr;

// The whole model, the layers written in the order of layer_names (an array
// of char*); force_flattening flattens every stored expression even when
// its context is empty.
void Compile_WriteFlattenModel(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                               const array_t* layer_names, const char* fsm_name,
                               FlatHierarchy_ptr hierarchy, bool force_flattening);
// As Compile_WriteFlattenModel for a restricted hierarchy (a cone of
// influence): only its variables, the defines that depend on them alone and
// their assignments are written; no predicates or mirrors.
void Compile_WriteRestrictedFlattenModel(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                         const array_t* layer_names, const char* fsm_name,
                                         FlatHierarchy_ptr hierarchy, bool force_flattening);
// The header and the machine sections only, with no shared sub-expressions.
void Compile_WriteFlattenFsm(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                             const array_t* layer_names, const char* fsm_name,
                             FlatHierarchy_ptr hierarchy, bool force_flattening);
// The specification sections only, with no shared sub-expressions.
void Compile_WriteFlattenSpecs(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                               FlatHierarchy_ptr hierarchy, bool force_flattening);
// The flat model with every declared identifier (and every property name)
// replaced by the anonymiser's name for it; with print_map the anonymiser's
// map goes to the output stream (not to out) when it is not empty. The
// anonymiser belongs to the caller and keeps its map.
void Compile_WriteObfuscatedFlattenModel(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                         const array_t* layer_names, const char* fsm_name,
                                         FlatHierarchy_ptr hierarchy, bool print_map,
                                         bool force_flattening, NodeAnonymizerBase_ptr anonymizer);

// An array-define body: "[ e1, e2 ]" with nested arrays nested; any other
// expression as the model-syntax printer prints it.
void Compile_print_array_define(TesselEnv_ptr env, FILE* out, node_ptr body);
