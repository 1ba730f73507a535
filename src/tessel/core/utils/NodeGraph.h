// A graph of nodes with children and parent sets and a set of logically
// removed nodes, used to peel a dependency graph leaf by leaf.
//
//   NodeGraph_ptr g = NodeGraph_create();
//   NodeGraph_add_children(g, a, deps_of_a);      // the set is not kept
//   while (!NodeGraph_is_empty(g)) {
//     Set_t leaves = NodeGraph_get_leaves(g);     // a new set
//     ... process the leaves ...
//     NodeGraph_remove_nodes(g, leaves);
//     Set_ReleaseSet(leaves);
//   }
//   NodeGraph_destroy(g);
//
// The graph owns the sets it stores; sets it returns belong to the caller.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

#include <cstdio>

struct NodeGraph;
typedef NodeGraph* NodeGraph_ptr;

NodeGraph_ptr NodeGraph_create();
// Releases every stored set.
void NodeGraph_destroy(NodeGraph_ptr self);

// Adds the node and its children; each child other than the node itself
// becomes a child of the node, and the node a parent of each.
void NodeGraph_add_children(NodeGraph_ptr self, node_ptr var, Set_t children);
void NodeGraph_remove_nodes(NodeGraph_ptr self, Set_t nodes);
void NodeGraph_clear_removed_nodes(NodeGraph_ptr self);
// True when every node is removed.
bool NodeGraph_is_empty(NodeGraph_ptr self);
// A new set of the nodes not removed whose children are all removed, in the
// order the nodes were added.
Set_t NodeGraph_get_leaves(NodeGraph_ptr self);
// A new set of the node's parents that are not removed.
Set_t NodeGraph_get_parents(NodeGraph_ptr self, node_ptr var);
// "<node> ==> {<children not removed>}" per node not removed, then
// "Removed nodes are:\n" and the removed set.
void NodeGraph_print(NodeGraph_ptr self, MasterPrinter_ptr printer, FILE* out);
