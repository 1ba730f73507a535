// Drawing the Boolean machine of a model for the uDraw(Graph) viewer, with
// the terms of the flat uDraw writers: the bits of the encoded variables
// as variable nodes, each scalar variable as a definition of its bit
// encoding (unless backward_compatibility), the machine's constraints and
// fairness conditions, the booleanised specifications (a named one as a
// definition of its name) and the determinisation variables they needed.
// The file is one well-formed term list.
//
//   Compile_WriteBoolModel_udg(env, out, TesselEnv_bdd_enc(env), layers,
//                              "MODULE main", TesselEnv_bool_fsm(env));
//
// The determinisation variables live in a temporary layer of the encoder's
// symbol table for the duration of the write: it is removed again (and
// taken off the layer list) on every way out, an error included.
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

// The whole Boolean model over the layers of the list (SymbLayer_ptr
// elements, in order), shared sub-expressions drawn once under introduced
// names.
void Compile_WriteBoolModel_udg(TesselEnv_ptr env, FILE* out, BddEnc_ptr enc, NodeList_ptr layers,
                                const char* fsm_name, BoolSexpFsm_ptr fsm);
// The variables, constraints and fairness conditions only, nothing shared.
void Compile_WriteBoolFsm_udg(TesselEnv_ptr env, FILE* out, SymbTable_ptr st, NodeList_ptr layers,
                              const char* fsm_name, BoolSexpFsm_ptr fsm);
// The booleanised specifications of the hierarchy and their
// determinisation variables only, nothing shared.
void Compile_WriteBoolSpecs_udg(TesselEnv_ptr env, FILE* out, BddEnc_ptr enc,
                                FlatHierarchy_ptr hierarchy);
