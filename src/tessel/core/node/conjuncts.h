// The conjuncts of a tree of AND nodes: its leaves, left to right, the
// empty subtrees (Nil) left out.
//
//   for (node_ptr c : Node_conjuncts(SexpFsm_get_init(fsm))) ...
//   // AND(a, AND(b, Nil)) gives {a, b}; Nil gives {}; a gives {a}
#pragma once

#include "tessel/core/node/node.h"

#include <vector>

std::vector<node_ptr> Node_conjuncts(node_ptr e);
