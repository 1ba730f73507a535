// The variable order of the BDD encoder written as an ordering file: with
// and without bits, and read back into the same order by a new encoder; an
// order forced on an existing encoder is the order it then has, its groups
// stay together under reordering, and BDDs keep their meaning.
#include "../compile/model_fixture.h"
#include "support/node_lists.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"
#include "tessel/core/enc/bdd/OrdGroups.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class BddEncOrderTest : public ModelTest {
protected:
  BddEncOrderTest() {
    char templ[] = "/tmp/wardex_orderXXXXXX";
    dir = mkdtemp(templ);
  }
  ~BddEncOrderTest() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // An encoder of the model layer placed by the ordering file's text.
  BddEnc_ptr encoder(BoolEnc_ptr be, const std::string& order) {
    const std::string path = dir + "/in.ord";
    std::ofstream(path) << order;
    OrdGroups_ptr groups = enc_utils_parse_ordering_file(env, path.c_str(), be);
    BddEnc_ptr enc = BddEnc_create(st, be, TesselEnv_dd_vars(env), groups);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    return enc;
  }
  std::string written(BddEnc_ptr enc, bool bits) {
    const std::string path = dir + (bits ? "/bits.ord" : "/vars.ord");
    EXPECT_EQ(BddEnc_write_var_ordering(enc, path.c_str(), bits), 0);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir;
};

TEST_F(BddEncOrderTest, TheWrittenOrderReadsBackIntoTheSameOrder) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : 0..3; y : boolean; z : {a, b, c};\n"));
  BoolEnc_ptr be = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(be), "model");
  const char* order = "y\nx.1\nz.0\nx.0\nz.1\n";
  BddEnc_ptr enc = encoder(be, order);
  EXPECT_EQ(written(enc, true), order);
  EXPECT_EQ(written(enc, false), "y\nx\nz\n");
  const std::string bits = written(enc, true);
  BddEnc_destroy(enc);

  // A new encoder placed by the written file has the same order.
  BddEnc_ptr again = encoder(be, bits);
  EXPECT_EQ(written(again, true), bits);
  BddEnc_destroy(again);
  BoolEnc_destroy(be);
}

// The order of some of the variables is the full order's, read from
// their own bits: scalars placed by their highest bit, bits and unknown
// names left out, each variable once, also after the order changes.
TEST_F(BddEncOrderTest, TheOrderOfSomeVariablesIsTheFullOrdersRestriction) {
  ASSERT_TRUE(
      read_model("MODULE main\nVAR x : 0..3; y : boolean; z : {a, b, c};\nIVAR i : boolean;\n"));
  BoolEnc_ptr be = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(be), "model");
  auto name = [&](const char* s) { return SymbTable_get_symbol_from_str(st, s); };
  const std::vector<node_ptr> all = {name("x"), name("y"), name("z"), name("i")};
  auto restricted = [&](BddEnc_ptr enc, const std::vector<node_ptr>& some) {
    NodeList_ptr full = BddEnc_get_var_ordering(enc, false);
    std::vector<node_ptr> want;
    const std::set<node_ptr> wanted(some.begin(), some.end());
    for (node_ptr v : test_support::elements(full))
      if (wanted.count(v) > 0) want.push_back(v);
    NodeList_destroy(full);
    return want;
  };
  auto of = [&](BddEnc_ptr enc, const std::vector<node_ptr>& some) {
    NodeList_ptr l = NodeList_create();
    for (node_ptr v : some)
      NodeList_append(l, v);
    NodeList_ptr order = BddEnc_get_var_ordering_of(enc, l);
    NodeList_destroy(l);
    const std::vector<node_ptr> got = test_support::elements(order);
    NodeList_destroy(order);
    return got;
  };
  node_ptr bit = BoolEnc_make_var_bit(be, name("x"), 0);
  for (const char* order :
       {"y\nx.1\nz.0\ni\nx.0\nz.1\n", "z.1\ni\nx.0\ny\nz.0\nx.1\n", "x.0\nx.1\nz.0\nz.1\ny\ni\n"}) {
    BddEnc_ptr enc = encoder(be, order);
    for (const std::vector<node_ptr>& some :
         {all, std::vector<node_ptr>{name("z"), name("x")}, std::vector<node_ptr>{name("i")},
          std::vector<node_ptr>{name("y"), bit, name("y"), name("nowhere"), name("z")}})
      EXPECT_EQ(of(enc, some), restricted(enc, some)) << order;
    // the same after the variables move
    dd_reorder(BddEnc_get_dd_manager(enc), REORDER_SIFT, 0);
    EXPECT_EQ(of(enc, all), restricted(enc, all)) << order;
    BddEnc_destroy(enc);
  }
  BoolEnc_destroy(be);
}

// A model with state variables of one, two and two bits and an input.
const char* const kOrderModel =
    "MODULE main\nVAR x : 0..3; y : boolean; z : {a, b, c};\nIVAR i : boolean;\n";

class BddEncForceOrderTest : public BddEncOrderTest {
protected:
  BddEncForceOrderTest() {
    EXPECT_TRUE(read_model(kOrderModel));
    be = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(be), "model");
    enc = BddEnc_create(st, be, TesselEnv_dd_vars(env), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    f = BddEnc_expr_to_bdd(enc, expr(kFormula), Nil);
    states = BddEnc_count_states_inputs_of_bdd(enc, f);
  }
  ~BddEncForceOrderTest() override {
    bdd_free(dd, f);
    BddEnc_destroy(enc);
    BoolEnc_destroy(be);
  }

  void force_from_text(const std::string& text) {
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    BddEnc_force_order_from_file(enc, in);
    std::fclose(in);
  }
  std::string order(bool bits) {
    NodeList_ptr names = BddEnc_get_var_ordering(enc, bits);
    std::string r = print_lines(names);
    NodeList_destroy(names);
    return r;
  }
  // The BDD made before still means the formula: the same node as a fresh
  // evaluation, the same count; every next variable lies right below its
  // current one.
  void expect_meaning_kept() {
    BddEnc_clean_evaluation_cache(enc);
    bdd_ptr again = BddEnc_expr_to_bdd(enc, expr(kFormula), Nil);
    EXPECT_EQ(again, f);
    EXPECT_EQ(BddEnc_count_states_inputs_of_bdd(enc, f), states);
    bdd_free(dd, again);
    for (node_ptr cur : {bit("x", 1), bit("x", 0), name("y"), bit("z", 1), bit("z", 0)}) {
      const int level = dd_get_level_at_index(dd, BddEnc_get_var_index_from_name(enc, cur));
      const int next = BddEnc_get_var_index_from_name(enc, op(NEXT, cur));
      EXPECT_EQ(dd_get_level_at_index(dd, next), level + 1) << print(cur);
    }
  }

  node_ptr bit(const char* var, int i) { return op(BIT, name(var), NODE_FROM_INT(i)); }

  static constexpr const char* kFormula = "(x = 2 & y) | (z = b & !i) | (x = 1 & z != a)";
  BoolEnc_ptr be = nullptr;
  BddEnc_ptr enc = nullptr;
  bdd_ptr f = nullptr;
  double states = 0;
};

TEST_F(BddEncForceOrderTest, AForcedOrderIsTheOrderTheEncoderThenHas) {
  // Bits, scalar names (their bits together) and partial orders: the names
  // no group mentions keep their places around the groups.
  const struct {
    const char* file;
    const char* bits;
  } cases[] = {
      {"z.0\ni\nx.1\ny\nz.1\nx.0\n", "z.0\ni\nx.1\ny\nz.1\nx.0\n"},
      {"y\nz\ni\nx\n", "y\nz.1\nz.0\ni\nx.1\nx.0\n"},
      {"x.0\nx.1\ny\nz.0\nz.1\ni\n", "x.0\nx.1\ny\nz.0\nz.1\ni\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    force_from_text(c.file);
    EXPECT_EQ(order(true), c.bits);
    expect_meaning_kept();
  }
}

TEST_F(BddEncForceOrderTest, EmptyGroupsGiveTheOrderOfTheCommitList) {
  force_from_text("z.0\ni\nx.1\ny\nz.1\nx.0\n");
  OrdGroups_ptr none = OrdGroups_create();
  BddEnc_force_order(enc, none);
  OrdGroups_destroy(none);
  bool interleaved = false;
  std::vector<SymbLayer_ptr> layers{SymbTable_get_layer(st, "model"),
                                    SymbTable_get_layer(st, "model_bool")};
  // The bits are listed with their variables and again with their layer.
  std::string listed;
  std::set<node_ptr> seen;
  for (node_ptr v : BddEnc_bool_vars_of_layers(enc, layers, &interleaved))
    if (seen.insert(v).second) listed += print(v) + "\n";
  EXPECT_EQ(order(true), listed);
  expect_meaning_kept();
}

TEST_F(BddEncForceOrderTest, ForcedGroupsStayTogetherUnderReordering) {
  force_from_text("z\ny\nx\ni\n");
  for (int method : {REORDER_RANDOM, REORDER_SIFT, REORDER_RANDOM_PIVOT}) {
    SCOPED_TRACE(method);
    dd_reorder(dd, method, 0);
    const std::string bits = order(true);
    EXPECT_NE(bits.find("z.1\nz.0\n"), std::string::npos) << bits;
    EXPECT_NE(bits.find("x.1\nx.0\n"), std::string::npos) << bits;
    expect_meaning_kept();
  }
}

} // namespace
