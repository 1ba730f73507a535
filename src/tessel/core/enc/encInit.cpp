// Start-up and shut-down of the encodings package, and the names of the
// variable-order kinds and static ordering heuristics. The encodings join
// shut-down as they are built; until then there is nothing to free.
#include "tessel/core/enc/enc.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstring>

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

int Enc_string_to_vars_ord(const char* name, StreamMgr_ptr streams) {
  for (int order = VARS_ORD_INPUTS_BEFORE; order <= VARS_ORD_TOPOLOGICAL_BI; ++order) {
    if (std::strcmp(name, Enc_vars_ord_to_string(order)) == 0) return order;
  }
  if (std::strcmp(name, "lexicographic") == 0) {
    if (streams != nullptr) {
      StreamMgr_print_error(streams, "Warning: value \"lexicographic\" is a deprecated feature. "
                                     "Use \"topological\" instead.\n");
    }
    return VARS_ORD_TOPOLOGICAL;
  }
  return VARS_ORD_TOPOLOGICAL_BI + 1;
}

const char* Enc_get_valid_vars_ord_types() {
  return "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, "
         "topological_bi";
}

int Enc_string_to_bdd_static_order_heuristics(const char* name) {
  if (std::strcmp(name, "none") == 0) return BDD_STATIC_ORDER_HEURISTICS_NONE;
  if (std::strcmp(name, "basic") == 0) return BDD_STATIC_ORDER_HEURISTICS_BASIC;
  return BDD_STATIC_ORDER_HEURISTICS_BASIC + 1;
}

const char* Enc_get_valid_bdd_static_order_heuristics() {
  return "none, basic";
}

namespace {

int sort_key(node_ptr var) {
  return node_get_type(var) == BIT ? NODE_TO_INT(cdr(var)) : 0x7FFF;
}

ListIter_ptr cell_position(node_ptr cell) {
  return reinterpret_cast<ListIter_ptr>(car(cell));
}

node_ptr position_node(ListIter_ptr it) {
  return reinterpret_cast<node_ptr>(it);
}

} // namespace

void Enc_append_bit_to_sorted_list(SymbTable_ptr st, NodeList_ptr list, node_ptr var,
                                   node_ptr* sort_cache) {
  NodeMgr_ptr nodes = TesselEnv_nodes(SymbTable_get_environment(st));
  const int k = sort_key(var);
  auto key_of = [list](node_ptr cell) {
    return sort_key(NodeList_get_elem_at(list, cell_position(cell)));
  };
  if (*sort_cache == Nil || key_of(*sort_cache) < k) {
    NodeList_prepend(list, var);
    *sort_cache =
        NodeMgr_new_node(nodes, CONS, position_node(NodeList_get_first_iter(list)), *sort_cache);
    return;
  }
  node_ptr cell = *sort_cache;
  while (cdr(cell) != Nil && key_of(cdr(cell)) >= k)
    cell = cdr(cell);
  ListIter_ptr at = cell_position(cell);
  const bool same_key = key_of(cell) == k;
  NodeList_insert_after(list, at, var);
  ListIter_ptr inserted = ListIter_get_next(at);
  if (same_key) {
    setcar(cell, position_node(inserted));
  } else {
    setcdr(cell, NodeMgr_new_node(nodes, CONS, position_node(inserted), cdr(cell)));
  }
}
