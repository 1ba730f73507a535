// The encodings package: the Boolean, BDD and Boolean-expression encodings of
// the model ("+9_bool_enc", "+:_bdd_enc", "+;_be_enc"), created by the model
// commands, and the names of the variable-order kinds and static ordering
// heuristics that options print and accept.
//
//   Enc_init_bool_encoding(env);            // then Enc_init_bdd_encoding,
//   Enc_init_bdd_encoding(env, nullptr);    // Enc_init_be_encoding
//   BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(env)), "model");
//   Enc_quit_encodings(env);                // all three, when present
//
//   Enc_vars_ord_to_string(VARS_ORD_TOPOLOGICAL);              // "topological"
//   Enc_bdd_static_order_heuristics_to_string(BDD_STATIC_ORDER_HEURISTICS_BASIC); // "basic"
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;

typedef enum VarsOrdType {
  VARS_ORD_INPUTS_BEFORE = 0,
  VARS_ORD_INPUTS_AFTER = 1,
  VARS_ORD_TOPOLOGICAL = 2,
  VARS_ORD_INPUTS_BEFORE_BI = 3,
  VARS_ORD_INPUTS_AFTER_BI = 4,
  VARS_ORD_TOPOLOGICAL_BI = 5,
} VarsOrdType;

typedef enum BddSohEnum {
  BDD_STATIC_ORDER_HEURISTICS_NONE = 0,
  BDD_STATIC_ORDER_HEURISTICS_BASIC = 1,
} BddSohEnum;

class BddEnc;
typedef BddEnc* BddEnc_ptr;

// Names the values of the ordering options (Enc_register_options); the
// encodings themselves are created later by the model commands.
void Enc_init_encodings(TesselEnv_ptr env);
// Names the values of the options vars_order_type (every order kind) and
// bdd_static_order_heuristics ("basic", "none").
void Enc_register_options(OptsHandler_ptr opts);
// The Boolean encoder over the environment's symbol table; a second call
// warns on the output stream and keeps the first.
void Enc_init_bool_encoding(TesselEnv_ptr env);
// The BDD encoder over the Boolean encoder (which must exist), its variables
// placed by the ordering file (the argument when not null or empty, else the
// option input_order_file) or, without a file, by the static order of the
// option bdd_static_order_heuristics built from the predicate clusters of
// the flat hierarchy. A file given as argument becomes input_order_file.
// Called once per environment.
void Enc_init_bdd_encoding(TesselEnv_ptr env, const char* input_order_file);
// The Boolean-expression encoder over the Boolean encoder (which must exist).
// Called once per environment.
void Enc_init_be_encoding(TesselEnv_ptr env);
// Removes and destroys the BDD, the Boolean-expression and the Boolean
// encoder, each when present.
void Enc_quit_encodings(TesselEnv_ptr env);
// Empties the BDD encoder's evaluation cache; 0.
int Enc_clean_evaluation_cache(TesselEnv_ptr env, BddEnc_ptr enc);

// The name of an order kind 0..5; any other number is an unreachable-code stop.
const char* Enc_vars_ord_to_string(int order);
// "none" for 0, "basic" for 1; any other number is an unreachable-code stop.
const char* Enc_bdd_static_order_heuristics_to_string(int heuristics);

class StreamMgr;
typedef StreamMgr* StreamMgr_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

// The order kind of a name; "lexicographic" is 2 (warned about as deprecated
// on the error stream when streams are given); any other name gives 6.
int Enc_string_to_vars_ord(const char* name, StreamMgr_ptr streams);
// "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, topological_bi"
const char* Enc_get_valid_vars_ord_types();
// "none" 0, "basic" 1, anything else 2.
int Enc_string_to_bdd_static_order_heuristics(const char* name);
// "none, basic"
const char* Enc_get_valid_bdd_static_order_heuristics();

// The key that orders variables in an interleaved order: the bit index for a
// bit, 32767 for any other variable.
int Enc_bit_sort_key(node_ptr var);
// Inserts the variable into the list kept in decreasing key order
// (Enc_bit_sort_key; equal keys in insertion order). *sort_cache is a chain of plain CONS cells,
// one per key present, each holding the list position of the last element of its key; start it at
// Nil and free it with free_list.
void Enc_append_bit_to_sorted_list(SymbTable_ptr st, NodeList_ptr list, node_ptr var,
                                   node_ptr* sort_cache);

// The refusal of steps that need BDD variables for the model: 0 when the
// encoding is built and the BDD encoding holds the layer "model"; else 1,
// with the encoding's refusal or a request to encode without "-n" written
// to out (null for none).
int Compile_check_if_model_layer_is_in_bddenc(TesselEnv_ptr env, FILE* out);
