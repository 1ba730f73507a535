// The print functions of the lists and the keys of a hash table, which need
// nodes.
#include "node_fixture.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/PrinterBase.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/assoc.h"

#include <string>
#include <vector>

namespace {

// Everything is printed through one master printer that knows just atoms, into one temporary file
// that is read back at the end.
class NodeListPrintTest : public NodeEnvTest {
protected:
  NodeListPrintTest() {
    printer = MasterPrinter_create(env);
    MasterNodeWalker_register_walker(printer, new AtomPrinter(env));
    out = std::tmpfile();
  }
  ~NodeListPrintTest() override {
    std::fclose(out);
    MasterNodeWalker_destroy(printer);
  }
  std::string written() {
    // C requires a flush or a repositioning when a stream turns from writing to reading, and again
    // before it is written to.
    std::fflush(out);
    std::rewind(out);
    std::string s;
    for (int ch; (ch = std::fgetc(out)) != EOF;)
      s += static_cast<char>(ch);
    std::rewind(out);
    return s;
  }
  MasterPrinter_ptr printer;
  FILE* out;
  using V = std::vector<node_ptr>;
};

TEST_F(NodeListPrintTest, ListPrintersAndHashKeys) {
  node_ptr a = atom("a"), b = atom("b");
  NodeList_ptr nl = NodeList_create();
  NodeList_append(nl, a);
  NodeList_append(nl, b);
  // This writes "a b " with a trailing space, which separates it from the next list's "a, b" in
  // the expected text.
  NodeList_print_nodes(nl, printer, out);
  NodeList_destroy(nl);
  Olist_ptr ol = Olist_create();
  Olist_append(ol, a);
  Olist_append(ol, b);
  Olist_print_node(ol, printer, out);
  Olist_destroy(ol);
  Slist_ptr sl = Slist_create();
  // A push puts the element in front, so b is printed before a.
  Slist_push(sl, a);
  Slist_push(sl, b);
  // With no print function the nodes go through the printer; otherwise the function is called per
  // element. The newline after each element comes from Slist_print in both cases.
  Slist_print(sl, printer, nullptr, out, nullptr);
  Slist_print(
      sl, printer, [](FILE* f, void*, void*) { std::fputs("*", f); }, out, nullptr);
  Slist_destroy(sl);
  EXPECT_EQ(written(), "a b a, bb\na\n*\n*\n");

  hash_ptr h = new_assoc();
  insert_assoc(h, a, b);
  insert_assoc(h, b, Nil);
  // With true, keys whose value is Nil are left out, so b is missing. With false both appear, and
  // the checks below do not depend on their order.
  EXPECT_EQ(elements(assoc_get_keys(h, nodemgr, true)), (V{a}));
  node_ptr all = assoc_get_keys(h, nodemgr, false);
  EXPECT_EQ(llength(all), 2);
  EXPECT_TRUE(in_list(a, all) && in_list(b, all));
  free_assoc(h);
}

} // namespace
