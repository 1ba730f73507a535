// An iterative depth-first walker over expressions with a pre-visit and a
// post-visit of each node. Which children are walked is fixed per node type
// (the children code: 0 none, 1 the left, 2 the right, 3 both, left first);
// a node type outside the table is the internal error "unhandled node type:
// %d". The walk keeps its own stack, so spines of any depth are walked.
//
//   class Counter : public BaseNodeWalker {
//     int visit(node_ptr n, int phase) override { ...; return 0; }   // 1 skip, 2 stop
//   };
//   BaseNodeWalker_walk(&counter, expr);
//
// Visit contract: visit(n, 0) before the children answers 0 walk on, 1 skip
// the children and the post-visit, 2 stop the walk; visit(n, 1) after the
// children answers 2 to stop the walk, anything else to go on.
#pragma once

#include "tessel/core/node/NodeWalker.h"

class BaseNodeWalker;
typedef BaseNodeWalker* BaseNodeWalker_ptr;

class BaseNodeWalker : public NodeWalker {
public:
  // base_node_walker_init: node types 100 to 274.
  BaseNodeWalker(TesselEnv_ptr env, const char* name);

  // The children code of a node (0 to 3; 0 for a null node).
  virtual int get_children_code(node_ptr n);
  // The base visit walks everything (0 in both phases).
  virtual int visit(node_ptr n, int phase);
};

BaseNodeWalker_ptr BaseNodeWalker_create(TesselEnv_ptr env, const char* name);
void base_node_walker_init(BaseNodeWalker_ptr self, TesselEnv_ptr env, const char* name);
void BaseNodeWalker_destroy(BaseNodeWalker_ptr self);
// Walks the node (a null node is not walked).
void BaseNodeWalker_walk(BaseNodeWalker_ptr self, node_ptr n);
int base_node_walker_get_children_code(BaseNodeWalker_ptr self, node_ptr n);
// The code of a node type of the table (CONTEXT and CONS excepted, whose
// code depends on the node), -1 for a type outside it.
int BaseNodeWalker_children_code_of_type(int type);
