// Predicate records of the implicit predicate abstraction: a hash-consed
// PRED node holding the defining equality (name := expression) and the
// refinement count at which the predicate was added.
//
//   node_ptr p = pred_create(env, Nil, expr, 0);   // default name
//   node_ptr e = pred_get_expr(p);                  // expr
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/TesselEnvServices.h"

// PRED(EQDEF(name, expr), NUMBER(time)), made with NodeMgr_find_node so
// that equal arguments give the same record. Without a name the default
// one is DOT(none, ATOM(the expression as the model printer prints it)).
node_ptr pred_create(TesselEnv_ptr env, node_ptr name, node_ptr expr, int time);
node_ptr pred_get_eqdef(node_ptr pred);
node_ptr pred_get_name(node_ptr pred);
node_ptr pred_get_expr(node_ptr pred);
int pred_get_time(node_ptr pred);
