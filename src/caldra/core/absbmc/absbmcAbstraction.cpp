// Predicate records.
#include "caldra/core/absbmc/absbmcAbstraction.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cstdlib>

node_ptr pred_create(TesselEnv_ptr env, node_ptr name, node_ptr expr, int time) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  if (name == Nil) {
    char* text = sprint_node(TesselEnv_wff_printer(env), expr);
    node_ptr atom = NodeMgr_find_node(
        nm, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), text)), Nil);
    std::free(text);
    name = NodeMgr_find_node(nm, DOT, Nil, atom);
  }
  return NodeMgr_find_node(nm, PRED, NodeMgr_find_node(nm, EQDEF, name, expr),
                           NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(time), Nil));
}

node_ptr pred_get_eqdef(node_ptr pred) {
  return car(pred);
}

node_ptr pred_get_name(node_ptr pred) {
  return car(car(pred));
}

node_ptr pred_get_expr(node_ptr pred) {
  return cdr(car(pred));
}

int pred_get_time(node_ptr pred) {
  return NODE_TO_INT(car(cdr(pred)));
}
