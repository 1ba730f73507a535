// The node graph: peeling a chain leaf by leaf, parents without removed
// nodes, self-children, and the printout.
#include "../node/node_fixture.h"

#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/set/NodeGraph.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Takes a graph of three atoms through building, peeling, restoring, querying and printing. Sets
// travel with their hold: make() hands one to the caller, and members() gives it up while turning
// the set into a vector, so a graph result can be compared in one expression. Vectors compare in
// order, so the order of members counts too. Each test destroys its graph before the destructor
// closes the set package.
class NodeGraphTest : public NodeEnvTest {
protected:
  NodeGraphTest() { set_pkg_init(); }
  ~NodeGraphTest() override { set_pkg_quit(); }

  static std::vector<node_ptr> members(Set_t s) {
    std::vector<node_ptr> v;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      v.push_back(Set_GetMember(s, it));
    // Ends the caller's hold, so whoever needs the set afterwards passes Set_Copy(s).
    Set_ReleaseSet(s);
    return v;
  }
  static Set_t make(std::initializer_list<node_ptr> elems) {
    Set_t s = Set_MakeEmpty();
    for (node_ptr e : elems)
      s = Set_AddMember(s, e);
    return s;
  }
  // a -> b -> c, a -> c, and c its own child
  NodeGraph_ptr chain() {
    NodeGraph_ptr g = NodeGraph_create();
    Set_t kids[] = {make({b, c}), make({c}), make({c})};
    NodeGraph_add_children(g, a, kids[0]);
    NodeGraph_add_children(g, b, kids[1]);
    NodeGraph_add_children(g, c, kids[2]);
    for (Set_t k : kids)
      Set_ReleaseSet(k);
    return g;
  }
  // Initialised before the constructor body runs set_pkg_init(), so atom() has to work without the
  // set package.
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  using V = std::vector<node_ptr>;
};

TEST_F(NodeGraphTest, PeelsAChainLeafByLeaf) {
  NodeGraph_ptr g = chain();
  EXPECT_FALSE(NodeGraph_is_empty(g));
  EXPECT_EQ(members(NodeGraph_get_parents(g, c)), (V{a, b}));
  EXPECT_EQ(members(NodeGraph_get_parents(g, a)), V{});
  EXPECT_EQ(members(NodeGraph_get_parents(g, atom("unknown"))), V{});
  // c comes first although it is its own child: a self edge does not stop a node from being a
  // leaf.
  const V expected[] = {{c}, {b}, {a}};
  for (const V& want : expected) {
    Set_t leaves = NodeGraph_get_leaves(g);
    EXPECT_EQ(members(Set_Copy(leaves)), want);
    NodeGraph_remove_nodes(g, leaves);
    Set_ReleaseSet(leaves);
  }
  EXPECT_TRUE(NodeGraph_is_empty(g));
  EXPECT_EQ(members(NodeGraph_get_leaves(g)), V{});
  NodeGraph_clear_removed_nodes(g);
  EXPECT_FALSE(NodeGraph_is_empty(g));
  Set_t cs = make({c});
  NodeGraph_remove_nodes(g, cs);
  Set_ReleaseSet(cs);
  EXPECT_EQ(members(NodeGraph_get_parents(g, c)), (V{a, b}));
  EXPECT_EQ(members(NodeGraph_get_leaves(g)), V{b});
  NodeGraph_destroy(g);
}

TEST_F(NodeGraphTest, PrintsTheNodesLeftAndTheRemovedOnes) {
  NodeGraph_ptr g = chain();
  Set_t bs = make({b});
  NodeGraph_remove_nodes(g, bs);
  Set_ReleaseSet(bs);
  FILE* f = std::tmpfile();
  NodeGraph_print(g, TesselEnv_wff_printer(env), f);
  std::rewind(f);
  std::string out;
  for (int ch; (ch = std::fgetc(f)) != EOF;)
    out += static_cast<char>(ch);
  std::fclose(f);
  // With b removed, a's children {b, c} print as {c}, and c's self edge is left out.
  EXPECT_EQ(out, "a ==> {c}\nc ==> {}\nRemoved nodes are:\n{b}\n");
  NodeGraph_destroy(g);
}

} // namespace
