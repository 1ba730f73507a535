// Writing the Boolean machine of a model as a model file: the bits of the
// encoded variables are declared, each scalar variable becomes a define of
// its bit encoding (unless backward_compatibility), and the specifications
// of the flat hierarchy are booleanised as they are written; the input
// variables that booleanising non-deterministic specifications needs are
// declared at the end.
//
//   NodeList_ptr layers = ...;   // layers committed to the Boolean encoding
//   Compile_WriteBoolModel(env, out, TesselEnv_bdd_enc(env), layers, "MODULE main",
//                          TesselEnv_bool_fsm(env), true);
//
// The determinisation variables live in a temporary layer of the encoder's
// symbol table for the duration of the write: it is removed again (and
// taken off the layer list) on every way out, an error included. The
// writers write to an open file and never close it.
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BoolSexpFsm;
typedef BoolSexpFsm* BoolSexpFsm_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

// The model's Boolean machine ("+6_bool_fsm") with the BDD encoding over
// the layers of the default class committed to the Boolean encoding, each
// followed by its layer of bits; after dynamic reorderings, with the option
// output_order_file set and a file given (file_name, null for the output
// stream), the variable order is written there too. 0, or 1 when an error
// was raised; out is flushed either way.
int Compile_write_model_flat_bool(TesselEnv_ptr env, const char* file_name, FILE* out);
// The whole Boolean model, the layers written in list order (SymbLayer_ptr
// elements), with shared sub-expressions when daggifier_enabled is set.
void Compile_WriteBoolModel(TesselEnv_ptr env, FILE* out, BddEnc_ptr enc, NodeList_ptr layers,
                            const char* fsm_name, BoolSexpFsm_ptr fsm, bool force_flattening);
// The header and the machine sections only.
void Compile_WriteBoolFsm(TesselEnv_ptr env, FILE* out, SymbTable_ptr st, NodeList_ptr layers,
                          const char* fsm_name, BoolSexpFsm_ptr fsm, bool force_flattening);
// The booleanised specifications of the hierarchy only, with their
// determinisation variables.
void Compile_WriteBoolSpecs(TesselEnv_ptr env, FILE* out, BddEnc_ptr enc,
                            FlatHierarchy_ptr hierarchy);
