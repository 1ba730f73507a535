// Walker ranges and their collisions, registration with a master, the
// transformation chain and the copy of a master with its walkers.
#include "node_fixture.h"

#include "tessel/core/node/MasterNodeWalker.h"

#include <string>

namespace {

// A walker that can be copied, as every walker class that is copied must be.
class CopyableWalker : public NodeWalker {
public:
  // Passes the range and the null flag straight to NodeWalker, so a CopyableWalker answers range
  // and collision queries as a plain walker does. Only its copying differs.
  CopyableWalker(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool null_too)
      : NodeWalker(env, name, low, num, null_too) {}
  // Object_copy on a plain NodeWalker ends the process, as the last test of this file expects, so
  // a walker class has to override copy() before it can be duplicated. The copy is made in two
  // steps, the constructor that takes the source and then node_walker_copy_aux on the finished
  // object.
  Object_ptr copy() const override {
    auto* c = new CopyableWalker(this);
    node_walker_copy_aux(this, c);
    return c;
  }

private:
  // Private, so that a copy can be made only through copy(), which also runs the aux step.
  explicit CopyableWalker(const CopyableWalker* source) : NodeWalker(source) {}
};

using NodeWalkerTest = NodeEnvTest;

TEST_F(NodeWalkerTest, RangesAndCollisions) {
  // A range is its lowest type and a count: psl covers 1000 to 1061, core 100 to 271 and part 250
  // to 260. The walker "empty" has count 0 and accepts only null nodes.
  NodeWalker_ptr psl = NodeWalker_create(env, "psl", 1000, 62, false);
  NodeWalker_ptr core = NodeWalker_create(env, "core", 100, 172, false);
  NodeWalker_ptr part = NodeWalker_create(env, "part", 250, 11, false);
  NodeWalker_ptr empty = NodeWalker_create(env, "empty", 300, 0, true);
  // Each pair is asked in both orders because a collision must not depend on which walker comes
  // first. Part lies wholly inside core, so a test of only one walker's end points could miss one
  // of the two orders.
  EXPECT_FALSE(NodeWalker_collides(psl, core));
  EXPECT_FALSE(NodeWalker_collides(core, psl));
  EXPECT_TRUE(NodeWalker_collides(core, part));
  EXPECT_TRUE(NodeWalker_collides(part, core));
  EXPECT_FALSE(NodeWalker_collides(core, empty));

  node_ptr n271 = NodeMgr_find_node(nodemgr, 271, Nil, Nil);
  node_ptr n272 = NodeMgr_find_node(nodemgr, 272, Nil, Nil);
  node_ptr n300 = NodeMgr_find_node(nodemgr, 300, Nil, Nil);
  // The upper bound is exclusive: 100 + 172 = 272, so 271 is the last type of core and 272 the
  // first one outside it.
  EXPECT_TRUE(NodeWalker_can_handle(core, n271));
  EXPECT_FALSE(NodeWalker_can_handle(core, n272));
  // A null node has no type to compare with the range; the flag given at creation decides, false
  // for core and true for "empty".
  EXPECT_FALSE(NodeWalker_can_handle(core, Nil));
  EXPECT_FALSE(NodeWalker_can_handle(empty, n300)); // count 0: no node
  EXPECT_TRUE(NodeWalker_can_handle(empty, Nil));
  EXPECT_STREQ(NodeWalker_get_name(core), "core");
  // None of these walkers was registered, so no master owns them and the test destroys each one.
  for (NodeWalker_ptr w : {psl, core, part, empty})
    NodeWalker_destroy(w);
}

TEST_F(NodeWalkerTest, RegistrationRefusesCollisionsAndToleratesRepeats) {
  MasterNodeWalker_ptr master = MasterNodeWalker_create(env);
  NodeWalker_ptr core = NodeWalker_create(env, "core", 100, 172, true);
  NodeWalker_ptr psl = NodeWalker_create(env, "psl", 1000, 62, true);
  EXPECT_TRUE(MasterNodeWalker_register_walker(master, core));
  EXPECT_TRUE(MasterNodeWalker_register_walker(master, psl)); // null flags do not collide
  // Registering the same walker again is answered with false and adds no entry, unlike a collision
  // with another walker, which raises an error.
  EXPECT_FALSE(MasterNodeWalker_register_walker(master, core));
  EXPECT_EQ(master->walkers.size(), 2U);
  EXPECT_EQ(master->walkers.front(), core); // the first registered gets null nodes

  NodeWalker_ptr part = NodeWalker_create(env, "part", 250, 11, false);
  testing::internal::CaptureStderr();
  // A collision does not return to the caller as false: it leaves through the error manager, so
  // the call runs under ErrorMgr_protect, which gives back status 2. Part's 250 to 260 falls
  // inside core's 100 to 271.
  int status = ErrorMgr_protect(errmgr, [&] { MasterNodeWalker_register_walker(master, part); });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.find("The walker 'part' partition collides with the registered walker 'core'\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(master->walkers.size(), 2U);
  // The refused walker must be left without a master, since the test still owns it and destroys it
  // on the next line.
  EXPECT_EQ(part->master, nullptr);
  NodeWalker_destroy(part);

  // Unregistering goes by name and returns the walker taken off, or null when no walker has that
  // name, in which case the list stays as it was.
  EXPECT_EQ(MasterNodeWalker_unregister_walker(master, "none"), nullptr);
  EXPECT_EQ(master->walkers.size(), 2U);
  EXPECT_EQ(MasterNodeWalker_get_walker(master, "psl"), psl);
  // Taking a walker off hands it back to the caller with its master cleared. Destroying the master
  // would no longer reach psl, so it is destroyed by hand below.
  EXPECT_EQ(MasterNodeWalker_unregister_walker(master, "psl"), psl);
  EXPECT_EQ(psl->master, nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(master, "psl"), nullptr);
  NodeWalker_destroy(psl);

  // A destroyed walker leaves its master.
  NodeWalker_destroy(core);
  EXPECT_TRUE(master->walkers.empty());
  MasterNodeWalker_destroy(master);
}

TEST_F(NodeWalkerTest, DestroyingAWalkerNeverTakesANamesakeOff) {
  MasterNodeWalker_ptr master = MasterNodeWalker_create(env);
  NodeWalker_ptr first = NodeWalker_create(env, "same", 100, 10, false);
  NodeWalker_ptr second = NodeWalker_create(env, "same", 200, 10, false);
  // The ranges 100 to 109 and 200 to 209 are disjoint, so both walkers register in spite of their
  // equal names. Destruction has to take the walker off by identity: a search by name would find
  // the first one and leave a dangling pointer to the second.
  MasterNodeWalker_register_walker(master, first);
  MasterNodeWalker_register_walker(master, second);
  NodeWalker_destroy(second);
  ASSERT_EQ(master->walkers.size(), 1U);
  EXPECT_EQ(master->walkers.front(), first);
  EXPECT_EQ(first->master, master);
  MasterNodeWalker_destroy(master); // destroys first
}

TEST_F(NodeWalkerTest, TransformationChainRunsInOrder) {
  NodeWalker_ptr w = NodeWalker_create(env, "w", 100, 172, false);
  node_ptr a = atom("a");
  // Each step wraps the node: NOT(x), then NEXT(x).
  auto wrap = [](NodeWalker_ptr self, node_ptr n, void* type) {
    // The step finds the node manager through the walker it is run for, and takes the node type as
    // an integer packed in the argument pointer. It captures nothing, so it can stand where a
    // plain function pointer is wanted.
    NodeMgr_ptr nm = NODE_MGR(TesselEnv_get_value(self->environment, ENV_NODE_MGR));
    return NodeMgr_find_node(nm, NODE_TO_INT(type), n, Nil);
  };
  // With no steps the chain gives its input back unchanged.
  EXPECT_EQ(node_walker_run_transformation_chain(w, a), a);
  // Adding returns the position of the step, counted from 0, which is the number that removal
  // takes.
  EXPECT_EQ(NodeWalker_add_node_transformation(w, {wrap, NODE_FROM_INT(NOT)}), 0);
  EXPECT_EQ(NodeWalker_add_node_transformation(w, {wrap, NODE_FROM_INT(NEXT)}), 1);
  node_ptr r = node_walker_run_transformation_chain(w, a);
  // Nodes from NodeMgr_find_node are unique, so comparing pointers compares whole trees. The first
  // step yields NOT(a) and the second wraps that result, giving NEXT(NOT(a)) and not the reverse.
  EXPECT_EQ(r, NodeMgr_find_node(nodemgr, NEXT, NodeMgr_find_node(nodemgr, NOT, a, Nil), Nil));
  NodeWalker_remove_node_transformation(w, 0);
  EXPECT_EQ(node_walker_run_transformation_chain(w, a), NodeMgr_find_node(nodemgr, NEXT, a, Nil));
  // Removing step 0 moved the NEXT step down to position 0, so the same index removes it too. Once
  // the last step has gone the chain pointer is null again.
  NodeWalker_remove_node_transformation(w, 0);
  EXPECT_EQ(w->chain, nullptr);
  NodeWalker_destroy(w);
}

TEST_F(NodeWalkerTest, CopiedMasterOwnsCopiesInOrder) {
  MasterNodeWalker_ptr master = MasterNodeWalker_create(env);
  auto* w1 = new CopyableWalker(env, "one", 100, 10, false);
  auto* w2 = new CopyableWalker(env, "two", 200, 10, true);
  MasterNodeWalker_register_walker(master, w1);
  MasterNodeWalker_register_walker(master, w2);
  auto* copy = MASTER_NODE_WALKER(Object_copy(OBJECT(master)));
  ASSERT_EQ(copy->walkers.size(), 2U);
  EXPECT_STREQ(NodeWalker_get_name(copy->walkers[0]), "one");
  EXPECT_STREQ(NodeWalker_get_name(copy->walkers[1]), "two");
  // Each copied walker must point to the new master and be a new object. If the two masters shared
  // a walker, destroying both would destroy it twice.
  for (NodeWalker_ptr w : copy->walkers) {
    EXPECT_EQ(w->master, copy);
    EXPECT_NE(w, w1);
    EXPECT_NE(w, w2);
  }
  // The null flag travels with the copy: "two" was created with true.
  EXPECT_TRUE(node_walker_can_handle_null_node(copy->walkers[1]));
  EXPECT_EQ(master->walkers[0], w1);
  EXPECT_EQ(w1->master, master);
  MasterNodeWalker_destroy(copy);
  // Destroying the copy takes only its own walkers along; the source still holds both of its own.
  EXPECT_EQ(master->walkers.size(), 2U);
  MasterNodeWalker_destroy(master);
}

TEST_F(NodeWalkerTest, CopyingAPlainWalkerIsUnreachable) {
  NodeWalker_ptr w = NodeWalker_create(env, "plain", 100, 1, false);
  // EXPECT_EXIT runs the statement in a child process, so the exit with code 4 does not touch the
  // walker here, which still has to be destroyed.
  EXPECT_EXIT(Object_copy(OBJECT(w)), testing::ExitedWithCode(4), "reached invalid code");
  NodeWalker_destroy(w);
}

} // namespace
