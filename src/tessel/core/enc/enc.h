// The encodings package: the Boolean, BDD and Boolean-expression encodings of
// the model ("+9_bool_enc", "+:_bdd_enc", "+;_be_enc"), created by the model
// commands, and the names of the variable-order kinds and static ordering
// heuristics that options print and accept.
//
//   Enc_vars_ord_to_string(VARS_ORD_TOPOLOGICAL);              // "topological"
//   Enc_bdd_static_order_heuristics_to_string(BDD_STATIC_ORDER_HEURISTICS_BASIC); // "basic"
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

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

// No effect: the encodings are created later by the model commands.
void Enc_init_encodings(TesselEnv_ptr env);
// Removes and destroys the three encodings when present.
void Enc_quit_encodings(TesselEnv_ptr env);

// The name of an order kind 0..5; any other number is an unreachable-code stop.
const char* Enc_vars_ord_to_string(int order);
// "none" for 0, "basic" for 1; any other number is an unreachable-code stop.
const char* Enc_bdd_static_order_heuristics_to_string(int heuristics);
