// The master of one node operation: holds its walkers in registration order
// and owns them. Derived masters (the master printer, the master normaliser,
// the type checker) dispatch each node to the first registered walker that
// can handle it; registered ranges never overlap, so a non-null node has at
// most one candidate.
//
//   MasterNodeWalker_ptr m = MasterNodeWalker_create(env);
//   MasterNodeWalker_register_walker(m, w1);   // false when w1 is already there
//   NodeWalker_ptr w = MasterNodeWalker_get_walker(m, "name");
//   MasterNodeWalker_destroy(m);               // destroys the walkers still in it
//
// A walker whose range collides with a registered one is refused through
// ErrorMgr_rpterr, which does not return (it unwinds to the innermost
// recovery point).
#pragma once

#include "tessel/core/node/NodeWalker.h"

#include <vector>

#define MASTER_NODE_WALKER(x) (static_cast<MasterNodeWalker_ptr>(x))
#define MASTER_NODE_WALKER_CHECK_INSTANCE(x) ((void)(x))

class MasterNodeWalker : public EnvObject {
public:
  // The init of derived masters (master_node_walker_init).
  explicit MasterNodeWalker(TesselEnv_ptr env);
  MasterNodeWalker(const MasterNodeWalker&) = delete;
  MasterNodeWalker& operator=(const MasterNodeWalker&) = delete;
  // The deinit: destroys every registered walker.
  ~MasterNodeWalker() override;

  // A new master of the same kind with copies of the walkers, in order.
  Object_ptr copy() const override;

  std::vector<NodeWalker_ptr> walkers; // registered walkers, in order; owned

protected:
  // A new, empty master of the same kind (used by copy).
  virtual MasterNodeWalker_ptr make_empty() const;
};

MasterNodeWalker_ptr MasterNodeWalker_create(TesselEnv_ptr env);
void MasterNodeWalker_destroy(MasterNodeWalker_ptr self);

// True when registered; false when this very walker is registered already.
bool MasterNodeWalker_register_walker(MasterNodeWalker_ptr self, NodeWalker_ptr walker);
// Removes the first walker with that name, clears its master and returns it
// (not destroyed); null when none has that name.
NodeWalker_ptr MasterNodeWalker_unregister_walker(MasterNodeWalker_ptr self, const char* name);
NodeWalker_ptr MasterNodeWalker_get_walker(MasterNodeWalker_ptr self, const char* name);
// Unregisters the walker of that name and destroys it; nothing happens for
// a null master or a name not registered.
void MasterNodeWalker_remove_walker(MasterNodeWalker_ptr self, const char* name);
