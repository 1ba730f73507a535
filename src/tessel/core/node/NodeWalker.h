// Node walkers: an operation over one contiguous range of node types. A
// master (MasterNodeWalker) holds the walkers of one operation and hands
// every node to the walker whose range holds its type, so a new kind of node
// is supported by registering one more walker. Printers, normalisers, type
// checkers and rewriters derive from NodeWalker.
//
//   class MyWalker : public NodeWalker { ... Object_ptr copy() const override; };
//   NodeWalker_ptr w = new MyWalker(env, "My Walker", 100, 172, false);
//   MasterNodeWalker_register_walker(master, w);       // the master owns it
//   if (NodeWalker_can_handle(w, n)) ...
//   NodeWalker_add_node_transformation(w, {fun, arg}); // pre-processing
//
// A walker is created unregistered, is registered with at most one master
// and leaves it when unregistered by name or destroyed. A plain NodeWalker
// cannot be copied (the copy is an unreachable-code stop); walker classes
// that are copied override copy and use node_walker_copy_aux.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

#include <cstdint>
#include <vector>

class NodeWalker;
typedef NodeWalker* NodeWalker_ptr;
class MasterNodeWalker;
typedef MasterNodeWalker* MasterNodeWalker_ptr;

#define NODE_WALKER(x) (static_cast<NodeWalker_ptr>(x))
#define NODE_WALKER_CHECK_INSTANCE(x) ((void)(x))

// One step of a walker's transformation chain: (walker, node, argument) ->
// node.
typedef node_ptr (*NodeTransformation)(NodeWalker_ptr walker, node_ptr node, void* arg);
struct NodeTransformationEntry {
  NodeTransformation func; // the transformation
  void* arg;               // its argument, not owned
};

class NodeWalker : public EnvObject {
public:
  // The init of derived classes (node_walker_init).
  NodeWalker(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);
  NodeWalker(const NodeWalker&) = delete;
  NodeWalker& operator=(const NodeWalker&) = delete;
  // The deinit: unregisters from the master, frees the chain and the name.
  ~NodeWalker() override;

  // Abstract: copying a plain NodeWalker is an unreachable-code stop.
  Object_ptr copy() const override;

  char* name = nullptr;                                  // own copy; null for an unnamed walker
  int low = 0;                                           // first node type handled
  std::uint64_t num = 0;                                 // number of consecutive types handled
  bool can_handle_null = false;                          // whether null nodes are handled too
  MasterNodeWalker_ptr master = nullptr;                 // the master registered with; not owned
  std::vector<NodeTransformationEntry>* chain = nullptr; // null when empty

protected:
  // For copies: the fields are filled by node_walker_copy_aux.
  explicit NodeWalker(const NodeWalker* source);
  friend void node_walker_copy_aux(const NodeWalker* self, NodeWalker_ptr copy);
};

NodeWalker_ptr NodeWalker_create(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                                 bool handle_null);
void NodeWalker_destroy(NodeWalker_ptr self);

// For a null node the handles-null flag; otherwise whether low <= type <
// low + num.
bool NodeWalker_can_handle(const NodeWalker* self, node_ptr node);
bool node_walker_can_handle_null_node(const NodeWalker* self);
const char* NodeWalker_get_name(const NodeWalker* self);
// Whether the two ranges share a code (the null flags take no part).
bool NodeWalker_collides(const NodeWalker* self, const NodeWalker* other);

// Appends an entry to the chain and returns its index (0 for the first).
int NodeWalker_add_node_transformation(NodeWalker_ptr self, NodeTransformationEntry entry);
// Removes the entry at the index; later entries move down by one.
void NodeWalker_remove_node_transformation(NodeWalker_ptr self, int index);
// Passes the node through every function of the chain in order.
node_ptr node_walker_run_transformation_chain(const NodeWalker* self, node_ptr node);

// Sets the master (null allowed); a walker moving to a different master is
// first unregistered from its old one.
void node_walker_set_master(NodeWalker_ptr self, MasterNodeWalker_ptr master);
// Copies the base fields into a copy: the name, no master, the range, the
// flag and the chain.
void node_walker_copy_aux(const NodeWalker* self, NodeWalker_ptr copy);
