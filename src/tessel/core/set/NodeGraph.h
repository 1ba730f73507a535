// A graph of nodes with children and parent sets and a set of logically
// removed nodes, for peeling a dependency graph leaf by leaf.
//
//   NodeGraph_ptr g = NodeGraph_create();
//   NodeGraph_add_children(g, a, children);   // children stays the caller's
//   while (!NodeGraph_is_empty(g)) {
//     Set_t leaves = NodeGraph_get_leaves(g); // new: the caller releases it
//     handle(leaves);
//     NodeGraph_remove_nodes(g, leaves);
//     Set_ReleaseSet(leaves);
//   }
//   NodeGraph_destroy(g);                     // frees every set it stores
//
// The graph stores its own sets; a node's self-edge is not kept. Nodes keep
// the order in which they were first added, and every set it returns lists
// nodes in that order.
#pragma once

#include "tessel/core/set/Set.h"

#include <unordered_map>

struct NodeGraph {
  std::unordered_map<node_ptr, Set_t> children; // node -> its children
  std::unordered_map<node_ptr, Set_t> parents;  // node -> its parents
  Set_t removed = nullptr;                      // the removed nodes
  Set_t nodes = nullptr;                        // every node, in order of addition
};
typedef NodeGraph* NodeGraph_ptr;

NodeGraph_ptr NodeGraph_create();
void NodeGraph_destroy(NodeGraph_ptr self);
// Adds the node and its children (a self-child is dropped from the edges):
// each child gets the node among its parents; every child gets a parents
// entry and the node a children entry, possibly empty.
void NodeGraph_add_children(NodeGraph_ptr self, node_ptr node, Set_t children);
// Marks the set's nodes removed.
void NodeGraph_remove_nodes(NodeGraph_ptr self, Set_t nodes);
void NodeGraph_clear_removed_nodes(NodeGraph_ptr self);
// Whether every node is removed.
bool NodeGraph_is_empty(NodeGraph_ptr self);
// A new set of the nodes not removed whose children are all removed.
Set_t NodeGraph_get_leaves(NodeGraph_ptr self);
// A new set of the node's parents that are not removed.
Set_t NodeGraph_get_parents(NodeGraph_ptr self, node_ptr node);
// Per node not removed: the node, " ==> ", its children not removed as a
// set, a newline; then "Removed nodes are:\n", the removed set, a newline.
void NodeGraph_print(NodeGraph_ptr self, MasterPrinter_ptr printer, FILE* file);
