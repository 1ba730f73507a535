// The node graph: children and parent sets per node in hash maps, the node
// and removed sets in insertion order.
#include "tessel/core/set/NodeGraph.h"

#include "tessel/core/node/printers/MasterPrinter.h"

namespace {

// Stores each edge twice, in children and in parents, and hands out the nodes whose children are
// all removed. Removal only grows the removed set: the maps and nodes stay whole and the queries
// filter against it. Callers alternate NodeGraph_get_leaves and NodeGraph_remove_nodes until
// NodeGraph_is_empty, which compares two counts and so needs every removed node to be a node of
// the graph. Missing map entries are made here with null, the empty set.
Set_t& entry(std::unordered_map<node_ptr, Set_t>& map, node_ptr node) {
  return map.emplace(node, Set_MakeEmpty()).first->second;
}

// The members of the set that are not removed, as a new set.
Set_t notRemoved(NodeGraph_ptr self, Set_t set) {
  Set_t out = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr n = Set_GetMember(set, it);
    if (!Set_IsMember(self->removed, n)) out = Set_AddMember(out, n);
  }
  return out;
}

// Null for a node that was only ever added as a child; the set functions take that as the empty
// set.
Set_t childrenOf(NodeGraph_ptr self, node_ptr node) {
  auto it = self->children.find(node);
  return it == self->children.end() ? nullptr : it->second;
}

} // namespace

NodeGraph_ptr NodeGraph_create() {
  return new NodeGraph();
}

void NodeGraph_destroy(NodeGraph_ptr self) {
  if (self == nullptr) return;
  for (auto& kv : self->children)
    Set_ReleaseSet(kv.second);
  for (auto& kv : self->parents)
    Set_ReleaseSet(kv.second);
  Set_ReleaseSet(self->removed);
  Set_ReleaseSet(self->nodes);
  delete self;
}

void NodeGraph_add_children(NodeGraph_ptr self, node_ptr node, Set_t children) {
  self->nodes = Set_AddMember(self->nodes, node);
  self->nodes = Set_Union(self->nodes, children);
  // References into an unordered_map survive later insertions, so assigning to mine stores the set
  // that Set_AddMember returns, which may be a new one.
  Set_t& mine = entry(self->children, node);
  for (Set_Iterator_t it = Set_GetFirstIter(children); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr child = Set_GetMember(children, it);
    // Made before the self-edge test, so a node listed as its own child still gets its parents
    // entry.
    Set_t& theirs = entry(self->parents, child);
    if (child == node) continue;
    mine = Set_AddMember(mine, child);
    theirs = Set_AddMember(theirs, node);
  }
}

void NodeGraph_remove_nodes(NodeGraph_ptr self, Set_t nodes) {
  self->removed = Set_Union(self->removed, nodes);
}

void NodeGraph_clear_removed_nodes(NodeGraph_ptr self) {
  Set_ReleaseSet(self->removed);
  self->removed = Set_MakeEmpty();
}

bool NodeGraph_is_empty(NodeGraph_ptr self) {
  return Set_GiveCardinality(self->removed) == Set_GiveCardinality(self->nodes);
}

Set_t NodeGraph_get_leaves(NodeGraph_ptr self) {
  Set_t leaves = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(self->nodes); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr n = Set_GetMember(self->nodes, it);
    if (Set_IsMember(self->removed, n)) continue;
    Set_t kids = childrenOf(self, n);
    // A childless node passes, since every set contains null. On a cycle a -> b -> a neither node
    // passes until the other is removed, so the result can be null while nodes remain.
    if (Set_Contains(self->removed, kids)) leaves = Set_AddMember(leaves, n);
  }
  return leaves;
}

Set_t NodeGraph_get_parents(NodeGraph_ptr self, node_ptr node) {
  auto it = self->parents.find(node);
  return it == self->parents.end() ? Set_MakeEmpty() : notRemoved(self, it->second);
}

void NodeGraph_print(NodeGraph_ptr self, MasterPrinter_ptr printer, FILE* file) {
  for (Set_Iterator_t it = Set_GetFirstIter(self->nodes); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr n = Set_GetMember(self->nodes, it);
    if (Set_IsMember(self->removed, n)) continue;
    print_node(printer, file, n);
    std::fprintf(file, " ==> ");
    Set_t kids = notRemoved(self, childrenOf(self, n));
    Set_PrintSet(printer, file, kids, nullptr, nullptr);
    Set_ReleaseSet(kids);
    std::fprintf(file, "\n");
  }
  std::fprintf(file, "Removed nodes are:\n");
  Set_PrintSet(printer, file, self->removed, nullptr, nullptr);
  std::fprintf(file, "\n");
}
