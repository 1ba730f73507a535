// The node graph: children and parents maps from a node to its Set, the set
// of every node in the order added and the set of logically removed nodes.
// Leaves are computed against the removed set, so peeling a graph never
// changes the maps.
#include "tessel/core/utils/NodeGraph.h"

#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/assoc.h"

struct NodeGraph {
  hash_ptr children = nullptr; // node -> Set of its children (owned)
  hash_ptr parents = nullptr;  // node -> Set of its parents (owned)
  Set_t removed = nullptr;     // nodes logically removed
  Set_t nodes = nullptr;       // every node, in the order added
};

namespace {

Set_t stored_set(hash_ptr map, node_ptr key) {
  return reinterpret_cast<Set_t>(find_assoc(map, key));
}

void store_set(hash_ptr map, node_ptr key, Set_t set) {
  insert_assoc(map, key, reinterpret_cast<node_ptr>(set));
}

// The members of the set that are not removed, as a new set.
Set_t not_removed(NodeGraph_ptr self, Set_t set) {
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr m = Set_GetMember(set, it);
    if (!Set_IsMember(self->removed, m)) result = Set_AddMember(result, m);
  }
  return result;
}

st_retval release_entry(void*, void* value, void*) {
  Set_ReleaseSet(static_cast<Set_t>(value));
  return ST_CONTINUE;
}

} // namespace

NodeGraph_ptr NodeGraph_create() {
  auto* self = new NodeGraph;
  self->children = new_assoc();
  self->parents = new_assoc();
  return self;
}

void NodeGraph_destroy(NodeGraph_ptr self) {
  assoc_foreach(self->children, release_entry, nullptr);
  assoc_foreach(self->parents, release_entry, nullptr);
  free_assoc(self->children);
  free_assoc(self->parents);
  Set_ReleaseSet(self->removed);
  Set_ReleaseSet(self->nodes);
  delete self;
}

void NodeGraph_add_children(NodeGraph_ptr self, node_ptr var, Set_t children) {
  self->nodes = Set_AddMember(self->nodes, var);
  self->nodes = Set_Union(self->nodes, children);
  Set_t own = stored_set(self->children, var);
  for (Set_Iterator_t it = Set_GetFirstIter(children); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr child = Set_GetMember(children, it);
    Set_t up = stored_set(self->parents, child);
    if (child != var) {
      own = Set_AddMember(own, child);
      up = Set_AddMember(up, var);
    }
    store_set(self->parents, child, up);
  }
  store_set(self->children, var, own);
}

void NodeGraph_remove_nodes(NodeGraph_ptr self, Set_t nodes) {
  self->removed = Set_Union(self->removed, nodes);
}

void NodeGraph_clear_removed_nodes(NodeGraph_ptr self) {
  Set_ReleaseSet(self->removed);
  self->removed = Set_MakeEmpty();
}

bool NodeGraph_is_empty(NodeGraph_ptr self) {
  return Set_GiveCardinality(self->nodes) == Set_GiveCardinality(self->removed);
}

Set_t NodeGraph_get_leaves(NodeGraph_ptr self) {
  Set_t leaves = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(self->nodes); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr n = Set_GetMember(self->nodes, it);
    if (Set_IsMember(self->removed, n)) continue;
    if (Set_Contains(self->removed, stored_set(self->children, n)))
      leaves = Set_AddMember(leaves, n);
  }
  return leaves;
}

Set_t NodeGraph_get_parents(NodeGraph_ptr self, node_ptr var) {
  return not_removed(self, stored_set(self->parents, var));
}

void NodeGraph_print(NodeGraph_ptr self, MasterPrinter_ptr printer, FILE* out) {
  for (Set_Iterator_t it = Set_GetFirstIter(self->nodes); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr n = Set_GetMember(self->nodes, it);
    if (Set_IsMember(self->removed, n)) continue;
    print_node(printer, out, n);
    std::fprintf(out, " ==> ");
    Set_t kids = not_removed(self, stored_set(self->children, n));
    Set_PrintSet(printer, out, kids, nullptr, nullptr);
    Set_ReleaseSet(kids);
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "Removed nodes are:\n");
  Set_PrintSet(printer, out, self->removed, nullptr, nullptr);
  std::fprintf(out, "\n");
}
