// The BDD encoder's cache: counted constants, duplicates handed out, the
// caching option, selective forgetting by dependency, and logs that name each
// cache by its serial and count its own insertions.
#include "tessel/core/utils/TesselEnvServices.h"
#include "enc_fixture.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEncCache.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/UStringMgr.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

class BddEncCacheTest : public EncLayerTest {
protected:
  BddEncCacheTest() { cache = BddEncCache_create(st, dd); }
  ~BddEncCacheTest() override { BddEncCache_destroy(cache); }

  node_ptr key(node_ptr e) { return NodeMgr_find_node(nodes, CONTEXT, Nil, e); }
  AddArray_ptr leaf_array(node_ptr n) { return AddArray_from_add(add_leaf(dd, n)); }
  bool cached(node_ptr k) {
    AddArray_ptr a = BddEncCache_get_evaluation(cache, k);
    if (a == nullptr) return false;
    if (a != BDD_ENC_EVALUATING) AddArray_destroy(dd, a);
    return true;
  }

  BddEncCache_ptr cache = nullptr;
};

TEST_F(BddEncCacheTest, ConstantsAreCountedAndFreedWithTheLastRemoval) {
  node_ptr c = name("c");
  add_ptr leaf = add_leaf(dd, c);
  BddEncCache_new_constant(cache, c, leaf);
  BddEncCache_new_constant(cache, c, leaf);
  BddEncCache_remove_constant(cache, c);
  EXPECT_TRUE(BddEncCache_is_constant_encoded(cache, c));
  add_ptr got = BddEncCache_lookup_constant(cache, c);
  EXPECT_EQ(got, leaf);
  add_free(dd, got);
  BddEncCache_remove_constant(cache, c);
  EXPECT_FALSE(BddEncCache_is_constant_encoded(cache, c));
  EXPECT_EQ(BddEncCache_lookup_constant(cache, c), nullptr);
  add_free(dd, leaf);
}

TEST_F(BddEncCacheTest, EvaluationsAreDuplicatedAndHonourTheCachingOption) {
  node_ptr k = key(num(7));
  BddEncCache_set_evaluation(cache, k, leaf_array(num(7)));
  AddArray_ptr first = BddEncCache_get_evaluation(cache, k);
  AddArray_destroy(dd, first);
  AddArray_ptr second = BddEncCache_get_evaluation(cache, k);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(add_get_leaf(dd, AddArray_get_add(second)), num(7));
  AddArray_destroy(dd, second);
  BddEncCache_clean_evaluation(cache);
  EXPECT_FALSE(cached(k));

  OptsHandler_set_option_value(opts, "enable_sexp2bdd_caching", "0");
  BddEncCache_set_evaluation(cache, k, leaf_array(num(7)));
  BddEncCache_set_evaluation(cache, name("x"), BDD_ENC_EVALUATING);
  EXPECT_FALSE(cached(k));
  EXPECT_FALSE(cached(name("x")));
}

// The evaluations of passing expressions are kept up to a count, the most
// recent ones; what was stored outside the brackets stays.
TEST_F(BddEncCacheTest, PassingEvaluationsAreBoundedAndTheModelsKept) {
  node_ptr model = key(num(1));
  BddEncCache_set_evaluation(cache, model, leaf_array(num(1)));
  std::vector<node_ptr> passing;
  for (int i = 10; i < 16; ++i) {
    BddEncCache_start_transient(cache);
    passing.push_back(key(num(i)));
    BddEncCache_set_evaluation(cache, passing.back(), leaf_array(num(i)));
    // Stored again: still one entry to forget.
    BddEncCache_set_evaluation(cache, passing.back(), leaf_array(num(i)));
    // Found in the cache: not stored anew, not forgotten.
    BddEncCache_set_evaluation(cache, model, leaf_array(num(1)));
    BddEncCache_end_transient(cache, 2);
  }
  EXPECT_TRUE(cached(model));
  for (std::size_t i = 0; i < passing.size(); ++i)
    EXPECT_EQ(cached(passing[i]), i >= passing.size() - 2) << i;
  // Removed meanwhile and stored again outside the brackets: kept.
  BddEncCache_remove_evaluation(cache, passing.back());
  BddEncCache_set_evaluation(cache, passing.back(), leaf_array(num(15)));
  BddEncCache_end_transient(cache, 0);
  EXPECT_TRUE(cached(passing.back()));
  EXPECT_FALSE(cached(passing[passing.size() - 2]));
  EXPECT_TRUE(cached(model));
}

// A variable's ADD and index are registered, looked up and forgotten
// together; a name never registered and one removed have neither.
TEST_F(BddEncCacheTest, VariablesKeepTheirIndexUntilRemoved) {
  node_ptr x = bool_var("x");
  node_ptr y = bool_var("y");
  node_ptr nx = NodeMgr_find_node(nodes, NEXT, x, Nil);
  struct Case {
    node_ptr name;
    int index;
  };
  const std::vector<Case> cases = {{x, 3}, {nx, 4}, {y, 7}};
  for (const Case& c : cases) {
    add_ptr v = add_new_var_with_index(dd, c.index);
    BddEncCache_new_boolean_var(cache, c.name, v, c.index);
    add_free(dd, v);
  }
  BddEncCache_remove_boolean_var(cache, y);
  for (const Case& c : cases) {
    const bool kept = c.name != y;
    EXPECT_EQ(BddEncCache_is_boolean_var_encoded(cache, c.name), kept);
    EXPECT_EQ(BddEncCache_boolean_var_index(cache, c.name), kept ? c.index : -1);
    add_ptr v = BddEncCache_lookup_boolean_var(cache, c.name);
    EXPECT_EQ(v != nullptr, kept);
    if (v != nullptr) {
      EXPECT_EQ(bdd_index(dd, v), c.index);
      add_free(dd, v);
    }
  }
  EXPECT_EQ(BddEncCache_boolean_var_index(cache, name("z")), -1);
  std::vector<std::pair<node_ptr, int>> walked;
  BddEncCache_for_each_boolean_var(cache, [&](node_ptr n, int i) { walked.emplace_back(n, i); });
  std::sort(walked.begin(), walked.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_EQ(walked, (std::vector<std::pair<node_ptr, int>>{{x, 3}, {nx, 4}}));
}

TEST_F(BddEncCacheTest, CleaningAboutSymbolsForgetsOnlyWhatDependsOnThem) {
  node_ptr x = bool_var("x");
  node_ptr y = bool_var("y");
  node_ptr over_x = key(NodeMgr_find_node(nodes, AND, x, y));
  node_ptr over_y = key(NodeMgr_find_node(nodes, NOT, y, Nil));
  node_ptr constant = key(num(3));
  node_ptr listed_constant = key(num(4));
  for (node_ptr k : {over_x, over_y, constant, listed_constant, x})
    BddEncCache_set_evaluation(cache, k, leaf_array(T()));
  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, x);
  NodeList_append(symbols, num(4));
  BddEncCache_clean_evaluation_about(cache, symbols);
  NodeList_destroy(symbols);
  EXPECT_FALSE(cached(over_x));
  EXPECT_FALSE(cached(x));
  EXPECT_FALSE(cached(listed_constant));
  EXPECT_TRUE(cached(over_y));
  EXPECT_TRUE(cached(constant));

  // A later cleaning finds both what stayed and what was stored again since.
  BddEncCache_set_evaluation(cache, over_x, leaf_array(T()));
  symbols = NodeList_create();
  NodeList_append(symbols, y);
  BddEncCache_clean_evaluation_about(cache, symbols);
  NodeList_destroy(symbols);
  EXPECT_FALSE(cached(over_x));
  EXPECT_FALSE(cached(over_y));
  EXPECT_TRUE(cached(constant));
}

// Keys naming defines are dropped when a define they reach along define
// references (through other layers too) is removed, and only then; a define
// declared again with another body is followed through its new body.
TEST_F(BddEncCacheTest, CleaningAboutDefinesFollowsDefineReferences) {
  node_ptr x = bool_var("x");
  node_ptr y = bool_var("y");
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_DEFAULT);
  node_ptr a = name("a"), b = name("b"), c = name("c"), d1 = name("d1"), d2 = name("d2");
  SymbLayer_declare_define(layer, a, Nil, NodeMgr_find_node(nodes, AND, b, y));
  SymbLayer_declare_define(layer, c, Nil, y);
  SymbLayer_declare_define(layer, d1, Nil, a);
  SymbLayer_declare_define(layer, d2, Nil, d1);
  SymbLayer_declare_define(extra, b, Nil, x);
  node_ptr chain = key(d2);
  node_ptr over_d1 = key(NodeMgr_find_node(nodes, OR, d1, y));
  node_ptr unrelated = key(c);
  node_ptr removed = key(b);
  // A key past the bound of the walk for its defines: d1 at the bottom of
  // 400 disjunctions.
  node_ptr deep = d1;
  for (int i = 0; i < 400; ++i)
    deep = NodeMgr_find_node(nodes, OR, y, deep);
  node_ptr large = key(deep);
  for (node_ptr k : {chain, over_d1, unrelated, removed, large})
    BddEncCache_set_evaluation(cache, k, leaf_array(T()));
  auto clean_about = [&](std::vector<node_ptr> removed_symbols) {
    NodeList_ptr symbols = NodeList_create();
    for (node_ptr s : removed_symbols)
      NodeList_append(symbols, s);
    BddEncCache_clean_evaluation_about(cache, symbols);
    NodeList_destroy(symbols);
  };
  clean_about({name("nothing")}); // indexes the keys, drops none
  for (node_ptr k : {chain, over_d1, unrelated, removed})
    EXPECT_TRUE(cached(k));
  EXPECT_TRUE(cached(large));
  clean_about({b});
  EXPECT_FALSE(cached(large));
  EXPECT_FALSE(cached(chain));
  EXPECT_FALSE(cached(over_d1));
  EXPECT_FALSE(cached(removed));
  EXPECT_TRUE(cached(unrelated));
  SymbTable_remove_layer(st, extra);

  // c declared again over a define of a new layer, its old key still
  // stored: removing that define drops it.
  SymbLayer_ptr again = SymbTable_create_layer(st, "again", SYMB_LAYER_POS_DEFAULT);
  node_ptr e = name("e");
  SymbLayer_declare_define(again, e, Nil, x);
  SymbLayer_remove_symbol(layer, c);
  SymbLayer_declare_define(again, c, Nil, NodeMgr_find_node(nodes, NOT, e, Nil));
  node_ptr over_x = key(NodeMgr_find_node(nodes, NOT, x, Nil));
  BddEncCache_set_evaluation(cache, over_x, leaf_array(T()));
  clean_about({name("nothing")});
  EXPECT_TRUE(cached(unrelated));
  clean_about({e});
  EXPECT_FALSE(cached(unrelated));
  EXPECT_TRUE(cached(over_x));
}

TEST_F(BddEncCacheTest, LogsNameCachesBySerialAndCountInsertionsPerCache) {
  std::string log;
  {
    CapturedLog captured(env);
    OptsHandler_set_int_option_value(opts, "verbose_level", 5);
    BddEncCache_ptr other = BddEncCache_create(st, dd);
    BddEncCache_set_evaluation(cache, key(num(1)), leaf_array(num(1)));
    BddEncCache_set_evaluation(cache, key(num(2)), leaf_array(num(2)));
    BddEncCache_set_evaluation(other, key(num(1)), leaf_array(num(1)));
    OptsHandler_set_int_option_value(opts, "verbose_level", 0);
    log = captured.text();
    BddEncCache_destroy(other);
  }
  EXPECT_NE(log.find("BddEncCache 1: (1) inserting evaluation of expression: \n--->  '1'\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("BddEncCache 1: (2) inserting"), std::string::npos) << log;
  EXPECT_NE(log.find("BddEncCache 2: (1) inserting"), std::string::npos) << log;
}

} // namespace
