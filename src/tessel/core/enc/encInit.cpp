// Start-up and shut-down of the encodings package, and the names of the
// variable-order kinds and static ordering heuristics. The encodings join
// shut-down as they are built; until then there is nothing to free.
#include "tessel/core/enc/enc.h"

#include "tessel/core/utils/error_stops.h"

void Enc_init_encodings(TesselEnv_ptr) {}

void Enc_quit_encodings(TesselEnv_ptr) {}

const char* Enc_vars_ord_to_string(int order) {
  switch (order) {
  case VARS_ORD_INPUTS_BEFORE:
    return "inputs_before";
  case VARS_ORD_INPUTS_AFTER:
    return "inputs_after";
  case VARS_ORD_TOPOLOGICAL:
    return "topological";
  case VARS_ORD_INPUTS_BEFORE_BI:
    return "inputs_before_bi";
  case VARS_ORD_INPUTS_AFTER_BI:
    return "inputs_after_bi";
  case VARS_ORD_TOPOLOGICAL_BI:
    return "topological_bi";
  default:
    error_unreachable_code();
  }
}

const char* Enc_bdd_static_order_heuristics_to_string(int heuristics) {
  switch (heuristics) {
  case BDD_STATIC_ORDER_HEURISTICS_NONE:
    return "none";
  case BDD_STATIC_ORDER_HEURISTICS_BASIC:
    return "basic";
  default:
    error_unreachable_code();
  }
}
