// Peeling a node graph leaf by leaf, parents, printing; and the print
// functions of the lists and the keys of a hash table, which need nodes.
#include "node_fixture.h"

#include "tessel/core/node/printers/PrinterBase.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/NodeGraph.h"
#include "tessel/core/utils/NodeList.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/assoc.h"

#include <string>
#include <vector>

namespace {

// Prints an ATOM as its text.
class AtomPrinter : public PrinterBase {
public:
  explicit AtomPrinter(TesselEnv_ptr env) : PrinterBase(env, "Atoms", ATOM, 1, false) {}
  // The atom helper stores the unique string as the left child of an ATOM, so the cast on car(n)
  // only undoes that one. The second argument is ignored, since an atom prints the same in every
  // context.
  int print_node(node_ptr n, int) override {
    return printer_base_print_string(
        this, UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))));
  }
};

class NodeGraphTest : public NodeEnvTest {
protected:
  NodeGraphTest() {
    // The set package has to be up before make builds the first set. The destructor body closes it
    // again while the base fixture's environment still exists, because base members are destroyed
    // after it.
    set_pkg_init();
    printer = MasterPrinter_create(env);
    MasterNodeWalker_register_walker(printer, new AtomPrinter(env));
    out = std::tmpfile();
  }
  ~NodeGraphTest() override {
    std::fclose(out);
    MasterNodeWalker_destroy(printer);
    set_pkg_quit();
  }
  std::string written() {
    std::fflush(out);
    std::rewind(out);
    std::string s;
    for (int ch; (ch = std::fgetc(out)) != EOF;)
      s += static_cast<char>(ch);
    // A stream open for update needs a repositioning between reading and writing. This one goes to
    // the start without truncating, so a second, shorter output would leave the tail of the first
    // behind; each test therefore calls written once.
    std::rewind(out);
    return s;
  }
  // Set_AddMember returns the set to go on with, so its result must replace s. The caller releases
  // the returned set.
  Set_t make(std::initializer_list<node_ptr> elems) {
    Set_t s = Set_MakeEmpty();
    for (node_ptr e : elems)
      s = Set_AddMember(s, e);
    return s;
  }
  // The order is that of the set's iterator. The tests compare only one-member sets with it, so
  // they do not depend on that order.
  static std::vector<node_ptr> members(Set_t s) {
    std::vector<node_ptr> v;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      v.push_back(Set_GetMember(s, it));
    return v;
  }

  MasterPrinter_ptr printer;
  FILE* out;
  using V = std::vector<node_ptr>;
};

TEST_F(NodeGraphTest, PeelsLeafByLeaf) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  NodeGraph_ptr g = NodeGraph_create();
  Set_t ab = make({a, b}); // a depends on itself and on b
  Set_t bc = make({c});
  NodeGraph_add_children(g, a, ab);
  NodeGraph_add_children(g, b, bc);
  Set_ReleaseSet(ab);
  Set_ReleaseSet(bc);

  Set_t parents = NodeGraph_get_parents(g, b);
  EXPECT_EQ(members(parents), (V{a}));
  Set_ReleaseSet(parents);
  // The edge from a to itself is not recorded, so a has no parents, and the answer is a null
  // pointer rather than an empty set.
  EXPECT_EQ(NodeGraph_get_parents(g, a), nullptr);

  std::vector<V> rounds;
  while (!NodeGraph_is_empty(g)) {
    Set_t leaves = NodeGraph_get_leaves(g);
    // Without leaves nothing would be removed and the loop would not end, so a null set stops the
    // test here.
    ASSERT_NE(leaves, nullptr);
    rounds.push_back(members(leaves));
    NodeGraph_remove_nodes(g, leaves);
    Set_ReleaseSet(leaves);
  }
  // c came in only as a child of b, yet it is a node and the first leaf. Removing it frees b, then
  // a, whose edge to itself does not hold it back.
  EXPECT_EQ(rounds, (std::vector<V>{{c}, {b}, {a}}));
  EXPECT_EQ(NodeGraph_get_leaves(g), nullptr);

  // Clearing the removed nodes brings the whole graph back, so removing c alone leaves b with no
  // children but still listed.
  NodeGraph_clear_removed_nodes(g);
  Set_t only_c = make({c});
  NodeGraph_remove_nodes(g, only_c);
  Set_ReleaseSet(only_c);
  NodeGraph_print(g, printer, out);
  EXPECT_EQ(written(), "a ==> {b}\nb ==> {}\nRemoved nodes are:\n{c}\n");
  NodeGraph_destroy(g);
}

TEST_F(NodeGraphTest, ListPrintersAndHashKeys) {
  node_ptr a = atom("a"), b = atom("b");
  NodeList_ptr nl = NodeList_create();
  NodeList_append(nl, a);
  NodeList_append(nl, b);
  NodeList_print_nodes(nl, printer, out);
  NodeList_destroy(nl);
  Olist_ptr ol = Olist_create();
  Olist_append(ol, a);
  Olist_append(ol, b);
  Olist_print_node(ol, printer, out);
  Olist_destroy(ol);
  Slist_ptr sl = Slist_create();
  Slist_push(sl, a);
  Slist_push(sl, b);
  // With no print function the nodes go through the printer, the last pushed first: b, then a. The
  // callback below replaces only the node's text, so each star still gets its newline.
  Slist_print(sl, printer, nullptr, out, nullptr);
  Slist_print(
      sl, printer, [](FILE* f, void*, void*) { std::fputs("*", f); }, out, nullptr);
  Slist_destroy(sl);
  EXPECT_EQ(written(), "a b a, bb\na\n*\n*\n");

  hash_ptr h = new_assoc();
  insert_assoc(h, a, b);
  // A key whose value is Nil is left out when the last argument of assoc_get_keys is true and
  // listed when it is false. The full list is checked by length and membership, not by order.
  insert_assoc(h, b, Nil);
  EXPECT_EQ(elements(assoc_get_keys(h, nodemgr, true)), (V{a}));
  node_ptr all = assoc_get_keys(h, nodemgr, false);
  EXPECT_EQ(llength(all), 2);
  EXPECT_TRUE(in_list(a, all) && in_list(b, all));
  free_assoc(h);
}

} // namespace
