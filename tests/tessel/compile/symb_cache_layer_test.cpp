// Tests of the symbol cache and of symbol layers: triggers, constant counts,
// compaction of the names arrays, iteration over holes, insertion policies
// and the per-kind counters.
#include "../wff/expr_mgr_fixture.h"
#include "support/tessel_startup.h"

#include "tessel/core/compile/symb_table/SymbCache.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

struct TriggerLog {
  std::vector<std::pair<node_ptr, int>> calls;
};

void record_trigger(SymbTable_ptr, node_ptr sym, SymbTableTriggerAction action, void* arg) {
  static_cast<TriggerLog*>(arg)->calls.emplace_back(sym, static_cast<int>(action));
}

class SymbCacheLayerTest : public ExprMgrTest {
protected:
  SymbType_ptr boolean_t() { return SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil); }
  node_ptr indexed(int i) { return name(("v" + std::to_string(i)).c_str()); }
  // The table's symbols of the kinds, in its order.
  std::vector<node_ptr> table_members(unsigned mask) {
    SymbTableIter it;
    SymbTable_gen_iter(st, &it, mask);
    NodeList_ptr list = SymbTable_iter_to_list(st, it);
    std::vector<node_ptr> r;
    for (ListIter_ptr li = NodeList_get_first_iter(list); !ListIter_is_end(li);
         li = ListIter_get_next(li))
      r.push_back(NodeList_get_elem_at(list, li));
    NodeList_destroy(list);
    return r;
  }
  std::vector<std::string> layer_names() {
    std::vector<std::string> r;
    NodeList_ptr layers = SymbTable_get_layers(st);
    for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      r.push_back(
          SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it))));
    return r;
  }
};

TEST_F(SymbCacheLayerTest, AddRemoveAndRedeclareTriggers) {
  TriggerLog log;
  for (auto action : {ST_TRIGGER_SYMBOL_ADD, ST_TRIGGER_SYMBOL_REMOVE, ST_TRIGGER_SYMBOL_REDECLARE})
    SymbTable_add_trigger(st, record_trigger, action, &log, false);
  node_ptr x = bool_var("x");
  EXPECT_EQ(log.calls, (std::vector<std::pair<node_ptr, int>>{{x, 0}}));
  log.calls.clear();
  SymbLayer_remove_var(layer, x);
  EXPECT_EQ(log.calls, (std::vector<std::pair<node_ptr, int>>{{x, 1}}));
  log.calls.clear();
  SymbLayer_declare_input_var(layer, x, boolean_t());
  EXPECT_EQ(log.calls, (std::vector<std::pair<node_ptr, int>>{{x, 0}, {x, 2}}));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, x));

  // Redeclaring a state variable frozen keeps its place and calls nothing.
  node_ptr y = bool_var("y");
  log.calls.clear();
  SymbLayer_redeclare_state_as_frozen_var(layer, y);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, y));
  EXPECT_EQ(SymbLayer_get_bool_frozen_vars_num(layer), 1);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(layer), 0);
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_VAR);
  NodeList_ptr order = SymbTable_iter_to_list(st, it);
  EXPECT_EQ(NodeList_get_length(order), 2);
  EXPECT_EQ(NodeList_get_elem_at(order, NodeList_get_first_iter(order)), x);
  NodeList_destroy(order);

  for (auto action : {ST_TRIGGER_SYMBOL_ADD, ST_TRIGGER_SYMBOL_REMOVE, ST_TRIGGER_SYMBOL_REDECLARE})
    SymbTable_remove_trigger(st, record_trigger, action);
}

TEST_F(SymbCacheLayerTest, ConstantSharedByTwoLayers) {
  TriggerLog log;
  SymbTable_add_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REMOVE, &log, false);
  SymbLayer_ptr other = SymbTable_create_layer(st, "other", SYMB_LAYER_POS_DEFAULT);
  node_ptr c = atom("c");
  SymbLayer_declare_constant(layer, c);
  ASSERT_TRUE(SymbLayer_can_declare_constant(other, c));
  SymbLayer_declare_constant(other, c);
  EXPECT_FALSE(SymbLayer_can_declare_constant(other, c));
  EXPECT_EQ(SymbTable_get_constants_num(st), 1);
  EXPECT_EQ(SymbTable_get_symbols_num(st), 1);

  SymbTable_remove_layer(st, other);
  EXPECT_EQ(log.calls.size(), 1u);
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, c));
  EXPECT_EQ(SymbTable_get_constants_num(st), 1);
  SymbTable_remove_trigger(st, record_trigger, ST_TRIGGER_SYMBOL_REMOVE);
}

TEST_F(SymbCacheLayerTest, CacheCompactsPastThreeQuartersHoles) {
  SymbLayer_ptr big = SymbTable_create_layer(st, "big", SYMB_LAYER_POS_DEFAULT);
  for (int i = 0; i < 200; ++i)
    SymbLayer_declare_state_var(big, indexed(i), boolean_t());
  // Seven survivors spread over the table keep their declaration order
  // through the compaction.
  std::vector<node_ptr> survivors;
  for (int i = 0; i < 200 && survivors.size() < 7; i += 29)
    survivors.push_back(indexed(i));
  int removed = 0;
  for (int i = 0; i < 200 && removed < 193; ++i) {
    node_ptr v = indexed(i);
    if (std::find(survivors.begin(), survivors.end(), v) != survivors.end()) continue;
    SymbLayer_remove_var(big, v);
    ++removed;
  }
  ASSERT_EQ(removed, 193);
  EXPECT_EQ(table_members(STT_ALL), survivors);
  EXPECT_EQ(SymbLayer_get_state_vars_num(big), 7);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(big), 7);
}

TEST_F(SymbCacheLayerTest, LayerIterationByKindFollowsRedeclarationAndCompaction) {
  // A layer of state variables and defines loses most variables (its array
  // halves) and has one survivor redeclared frozen: each kind's pass finds
  // exactly its own members, in declaration order.
  SymbLayer_ptr mixed = SymbTable_create_layer(st, "mixed", SYMB_LAYER_POS_DEFAULT);
  std::vector<node_ptr> defines;
  for (int i = 0; i < 200; ++i) {
    SymbLayer_declare_state_var(mixed, indexed(i), boolean_t());
    if (i % 50 == 0) {
      defines.push_back(name(("d" + std::to_string(i)).c_str()));
      SymbLayer_declare_define(mixed, defines.back(), Nil, Nil);
    }
  }
  for (int i = 0; i < 200; ++i)
    if (i % 40 != 0) SymbLayer_remove_var(mixed, indexed(i));
  SymbLayer_redeclare_state_as_frozen_var(mixed, indexed(80));
  auto members = [&](unsigned mask) {
    std::vector<node_ptr> r;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(mixed, it, mask)
    r.push_back(SymbLayer_iter_get_symbol(mixed, &it));
    return r;
  };
  struct Case {
    unsigned mask;
    std::vector<node_ptr> expected;
  };
  const Case cases[] = {
      {STT_STATE_VAR, {indexed(0), indexed(40), indexed(120), indexed(160)}},
      {STT_FROZEN_VAR, {indexed(80)}},
      {STT_DEFINE, defines},
      {STT_VAR, {indexed(0), indexed(40), indexed(80), indexed(120), indexed(160)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(members(c.mask), c.expected) << c.mask;
    // The table's own pass (over its cache) sees the same kinds.
    EXPECT_EQ(table_members(c.mask), c.expected) << c.mask;
  }
  EXPECT_EQ(members(STT_ALL).size(), 9U);
}

// What the passes over a layer and over the table read beside the names for
// "a variable of Boolean type" is what the lookup of each name answers:
// through Boolean and other variables of each kind, defines and constants,
// removals that compact both arrays, a frozen redeclaration, and a constant
// of another layer taking a live variable's name.
TEST_F(SymbCacheLayerTest, IteratorsKnowBooleanVariablesAsTheLookupDoes) {
  SymbLayer_ptr mixed = SymbTable_create_layer(st, "mixed", SYMB_LAYER_POS_DEFAULT);
  // Each declaration hands its own type to the cache.
  auto integer_t = [&] { return SymbType_create(env, SYMB_TYPE_INTEGER, Nil); };
  for (int i = 0; i < 500; ++i) {
    SymbType_ptr t = i % 7 == 0 ? integer_t() : boolean_t();
    if (i % 50 == 3) {
      SymbLayer_declare_define(mixed, indexed(i), Nil, Nil);
      SymbType_destroy(t);
    } else if (i % 3 == 0) {
      SymbLayer_declare_state_var(mixed, indexed(i), t);
    } else if (i % 3 == 1) {
      SymbLayer_declare_input_var(mixed, indexed(i), t);
    } else {
      SymbLayer_declare_frozen_var(mixed, indexed(i), t);
    }
  }
  SymbLayer_declare_constant(mixed, name("c"));
  auto check = [&](const char* when) {
    int seen = 0;
    SymbLayerIter li;
    SYMB_LAYER_FOREACH(mixed, li, STT_ALL) {
      node_ptr v = SymbLayer_iter_get_symbol(mixed, &li);
      EXPECT_EQ(SymbLayer_iter_is_bool_var(mixed, &li), SymbTable_is_symbol_bool_var(st, v))
          << when;
      ++seen;
    }
    SymbTableIter ti;
    SYMB_TABLE_FOREACH(st, ti, STT_ALL) {
      node_ptr v = SymbTable_iter_get_symbol(st, &ti);
      EXPECT_EQ(SymbTable_iter_is_bool_var(st, &ti), SymbTable_is_symbol_bool_var(st, v)) << when;
    }
    return seen;
  };
  EXPECT_EQ(check("declared"), 501);
  const std::uint32_t capacity = SymbLayer_get_names_capacity(mixed);
  for (int i = 0; i < 500; ++i)
    if (i % 50 != 3 && i % 20 != 0) SymbLayer_remove_var(mixed, indexed(i));
  EXPECT_LT(SymbLayer_get_names_capacity(mixed), capacity); // compacted
  SymbLayer_redeclare_state_as_frozen_var(mixed, indexed(60));
  EXPECT_EQ(check("removed, compacted and frozen"), 25 + 10 + 1);
  for (int i = 500; i < 540; ++i)
    SymbLayer_declare_state_var(mixed, indexed(i), i % 2 == 0 ? boolean_t() : integer_t());
  check("declared after compaction");
  // Another layer declares a constant named as a live Boolean variable: the
  // name answers as the constant from then on, in every pass.
  SymbLayer_ptr other = SymbTable_create_layer(st, "other", SYMB_LAYER_POS_DEFAULT);
  ASSERT_TRUE(SymbTable_is_symbol_bool_var(st, indexed(510)));
  SymbLayer_declare_constant(other, indexed(510));
  EXPECT_FALSE(SymbTable_is_symbol_bool_var(st, indexed(510)));
  check("a constant over a live variable");
}

TEST(SymbCacheCompaction, HalvesOnlyAfterThe193rdRemoval) {
  // Checked directly on a cache: 200 names make the capacity 256.
  test_support::TesselStartup up;
  TesselEnv_ptr env = up.env;
  NodeMgr_ptr nm = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
  SymbCache_ptr cache = SymbCache_create(nullptr, env);
  std::vector<node_ptr> names;
  for (int i = 0; i < 200; ++i) {
    names.push_back(NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(i), Nil));
    SymbCache_new_define(cache, names.back(), Nil, Nil);
  }
  EXPECT_EQ(SymbCache_get_names_capacity(cache), 256u);
  for (int i = 0; i < 192; ++i)
    SymbCache_remove_define(cache, names[i]);
  EXPECT_EQ(SymbCache_get_names_capacity(cache), 256u);
  SymbCache_remove_define(cache, names[192]);
  EXPECT_EQ(SymbCache_get_names_capacity(cache), 128u);
  SymbTableIter it;
  std::vector<node_ptr> got;
  for (SymbCache_gen_iter(cache, &it, STT_ALL); !SymbCache_is_iter_end(cache, &it);
       SymbCache_next_iter(cache, &it))
    got.push_back(SymbCache_iter_get_symbol(cache, &it));
  EXPECT_EQ(got, std::vector<node_ptr>(names.begin() + 193, names.end()));
  SymbCache_destroy(cache);
}

// A symbol cache of no table, over numbers as names.
class SymbCacheKinds : public ::testing::Test {
protected:
  ~SymbCacheKinds() override { SymbCache_destroy(cache); }
  node_ptr name(int i) { return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(i), Nil); }

  test_support::TesselStartup up;
  TesselEnv_ptr env = up.env;
  NodeMgr_ptr nm = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
  SymbCache_ptr cache = SymbCache_create(nullptr, env);
};

// The questions answered without a lookup in the map of every symbol (a
// Boolean variable from its record, a constant from the table of constant
// names) agree with the records through declarations, a constant declared
// twice and removed, a frozen redeclaration, and names removed and declared
// again as another kind.
TEST_F(SymbCacheKinds, BooleanVariablesAndConstantsFollowTheRecords) {
  auto boolean = [&] { return SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil); };
  auto word = [&] {
    return SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD,
                           NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(4), Nil));
  };
  const node_ptr b = name(1), w = name(2), f = name(3), d = name(4), c = name(5), r = name(6);
  struct Expected {
    bool boolean_var, constant;
  };
  auto check = [&](const char* step, std::vector<std::pair<node_ptr, Expected>> rows) {
    for (auto [n, e] : rows) {
      EXPECT_EQ(SymbCache_is_symbol_bool_var(cache, n), e.boolean_var) << step << " " << n;
      EXPECT_EQ(SymbCache_is_symbol_constant(cache, n), e.constant) << step << " " << n;
    }
  };
  SymbCache_new_state_var(cache, b, boolean());
  SymbCache_new_input_var(cache, w, word());
  SymbCache_new_state_var(cache, f, boolean());
  SymbCache_redeclare_state_as_frozen_var(cache, f);
  SymbCache_new_define(cache, d, Nil, Nil);
  SymbCache_new_constant(cache, c);
  SymbCache_new_constant(cache, c);
  SymbCache_new_constant(cache, r);
  check("declared", {{b, {true, false}},
                     {w, {false, false}},
                     {f, {true, false}},
                     {d, {false, false}},
                     {c, {false, true}},
                     {r, {false, true}}});
  SymbCache_remove_constant(cache, c);
  check("one of two declarations of c removed", {{c, {false, true}}});
  SymbCache_remove_constant(cache, c);
  SymbCache_remove_constant(cache, r);
  SymbCache_remove_var(cache, b);
  check("removed", {{b, {false, false}}, {c, {false, false}}, {r, {false, false}}});
  SymbCache_new_input_var(cache, c, boolean()); // a former constant
  SymbCache_new_constant(cache, b);             // a former Boolean variable
  SymbCache_new_state_var(cache, r, word());
  check("declared again",
        {{b, {false, true}}, {c, {true, false}}, {r, {false, false}}, {w, {false, false}}});
}

// The kind questions read the map alone while the payloads come from the
// records: across thousands of declarations (several record blocks and
// growths of the map), removals, records taken again for names of another
// kind and a frozen redeclaration, every name's kind answers agree with a
// model of the declarations, and each declared name still reaches its own
// record (its type or body).
TEST_F(SymbCacheKinds, KindsFromTheMapAgreeWithTheRecords) {
  struct Model {
    SymbTableType kind = STT_NONE;
    bool boolean = false;
    SymbType_ptr type = nullptr; // variables
    node_ptr body = Nil;         // defines
  };
  const int n = 3000;
  std::vector<Model> model(n);
  auto declare = [&](int i, int how) {
    Model& m = model[static_cast<std::size_t>(i)];
    m = Model();
    switch (how % 4) {
    case 0:
      m = {STT_STATE_VAR, true, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil), Nil};
      SymbCache_new_state_var(cache, name(i), m.type);
      break;
    case 1:
      m = {STT_INPUT_VAR, false, SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, name(-4)), Nil};
      SymbCache_new_input_var(cache, name(i), m.type);
      break;
    case 2:
      m = {STT_DEFINE, false, nullptr, name(-1000 - i)};
      SymbCache_new_define(cache, name(i), Nil, m.body);
      break;
    default:
      m = {STT_CONSTANT, false, nullptr, Nil};
      SymbCache_new_constant(cache, name(i));
      break;
    }
  };
  auto check = [&](const char* step) {
    for (int i = 0; i < n; ++i) {
      const Model& m = model[static_cast<std::size_t>(i)];
      node_ptr x = name(i);
      ASSERT_EQ(SymbCache_get_symbol_kind(cache, x), m.kind) << step << " " << i;
      EXPECT_EQ(SymbCache_is_symbol_declared(cache, x), m.kind != STT_NONE) << step << " " << i;
      EXPECT_EQ(SymbCache_is_symbol_var(cache, x), (m.kind & STT_VAR) != 0) << step << " " << i;
      EXPECT_EQ(SymbCache_is_symbol_state_var(cache, x), m.kind == STT_STATE_VAR) << step;
      EXPECT_EQ(SymbCache_is_symbol_frozen_var(cache, x), m.kind == STT_FROZEN_VAR) << step;
      EXPECT_EQ(SymbCache_is_symbol_define(cache, x), m.kind == STT_DEFINE) << step;
      EXPECT_EQ(SymbCache_is_symbol_bool_var(cache, x), m.boolean) << step << " " << i;
      if (m.kind & STT_VAR) {
        EXPECT_EQ(SymbCache_get_var_type(cache, x), m.type) << step << " " << i;
      }
      if (m.kind == STT_DEFINE) {
        EXPECT_EQ(SymbCache_get_define_body(cache, x), m.body) << step << " " << i;
      }
    }
  };
  for (int i = 0; i < n; ++i)
    declare(i, i);
  check("declared");
  for (int i = 0; i < n; i += 3) {
    if (model[static_cast<std::size_t>(i)].kind == STT_CONSTANT)
      SymbCache_remove_constant(cache, name(i));
    else if (model[static_cast<std::size_t>(i)].kind == STT_DEFINE)
      SymbCache_remove_define(cache, name(i));
    else
      SymbCache_remove_var(cache, name(i));
    model[static_cast<std::size_t>(i)] = Model();
  }
  check("a third removed");
  for (int i = 0; i < n; i += 6)
    declare(i, i + 1); // the freed records, for names of another kind
  for (int i = 4; i < n; i += 12) {
    ASSERT_EQ(model[static_cast<std::size_t>(i)].kind, STT_STATE_VAR);
    SymbCache_redeclare_state_as_frozen_var(cache, name(i));
    model[static_cast<std::size_t>(i)].kind = STT_FROZEN_VAR;
  }
  check("declared again and frozen");
}

// A constant declared over a live variable of the same name (another layer
// declares the value of an enumeration named as a variable) takes the name,
// kept or removed again: the teardown frees the type of the record the name
// has, not the constant's count read as a type through the variable's entry.
TEST_F(SymbCacheKinds, ConstantOverALiveVariable) {
  for (int i : {1, 2}) {
    SymbCache_new_state_var(cache, name(i), SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    SymbCache_new_constant(cache, name(i));
    EXPECT_EQ(SymbCache_get_symbol_kind(cache, name(i)), STT_CONSTANT);
    EXPECT_FALSE(SymbCache_is_symbol_bool_var(cache, name(i)));
  }
  SymbCache_remove_constant(cache, name(2));
  EXPECT_EQ(SymbCache_get_symbol_kind(cache, name(2)), STT_NONE);
}

bool take_all(SymbTable_ptr, node_ptr, void*) {
  return true;
}

TEST_F(SymbCacheLayerTest, FilterOnAHoleMovesToTheNextName) {
  node_ptr a = bool_var("a");
  node_ptr b = bool_var("b");
  node_ptr c = bool_var("c");
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_ALL);
  SymbTable_iter_next(st, &it);
  ASSERT_EQ(SymbTable_iter_get_symbol(st, &it), b);
  SymbLayer_remove_var(layer, b); // the iterator now stands on a hole
  SymbTable_iter_set_filter(st, &it, take_all, nullptr);
  EXPECT_EQ(SymbTable_iter_get_symbol(st, &it), c);
  (void)a;
}

TEST_F(SymbCacheLayerTest, LayerCompactionAndCounters) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  for (int i = 0; i < 60; ++i)
    SymbLayer_declare_input_var(l, indexed(i), boolean_t());
  EXPECT_EQ(SymbLayer_get_names_capacity(l), 64u);
  EXPECT_EQ(SymbLayer_get_bool_input_vars_num(l), 60);
  for (int i = 0; i < 48; ++i)
    SymbLayer_remove_var(l, indexed(i));
  EXPECT_EQ(SymbLayer_get_names_capacity(l), 64u);
  SymbLayer_remove_var(l, indexed(48));
  EXPECT_EQ(SymbLayer_get_names_capacity(l), 32u);
  EXPECT_EQ(SymbLayer_get_input_vars_num(l), 11);
  EXPECT_EQ(SymbLayer_get_bool_input_vars_num(l), 11);
  SymbLayerIter li;
  SymbLayer_gen_iter(l, &li, STT_ALL);
  EXPECT_EQ(SymbLayer_iter_count(l, li), 11u);
  EXPECT_EQ(SymbLayer_iter_get_symbol(l, &li), indexed(49));

  // A layer of capacity 8 never shrinks.
  SymbLayer_ptr small = SymbTable_create_layer(st, "small", SYMB_LAYER_POS_DEFAULT);
  for (int i = 100; i < 108; ++i)
    SymbLayer_declare_state_var(small, indexed(i), boolean_t());
  for (int i = 100; i < 107; ++i)
    SymbLayer_remove_var(small, indexed(i));
  EXPECT_EQ(SymbLayer_get_names_capacity(small), 8u);

  // Parameters and array defines stay until the layer goes.
  node_ptr p = name("p");
  node_ptr ad = name("ad");
  SymbLayer_declare_parameter(small, p, Nil, num(1));
  SymbLayer_declare_array_define(small, ad, Nil, n(ARRAY_DEF, Nil, Nil));
  SymbLayer_remove_symbol(small, p);
  SymbLayer_remove_symbol(small, ad);
  EXPECT_TRUE(SymbTable_is_symbol_parameter(st, p));
  EXPECT_TRUE(SymbTable_is_symbol_array_define(st, ad));
  EXPECT_EQ(SymbLayer_get_parameters_num(small), 1);
}

TEST_F(SymbCacheLayerTest, ReservedLayerBehavesAsAGrownOne) {
  // Room taken at once for n symbols gives the capacity that declaring them
  // one by one reaches, so lookups, order and compaction stay as they were.
  for (int n : {1, 8, 9, 200, 7000}) {
    SymbLayer_ptr grown =
        SymbTable_create_layer(st, ("g" + std::to_string(n)).c_str(), SYMB_LAYER_POS_DEFAULT);
    SymbLayer_ptr reserved =
        SymbTable_create_layer(st, ("r" + std::to_string(n)).c_str(), SYMB_LAYER_POS_DEFAULT);
    SymbLayer_reserve(reserved, n);
    std::vector<node_ptr> in_reserved;
    for (int i = 0; i < n; ++i) {
      SymbLayer_declare_define(
          grown, name(("g" + std::to_string(n) + "_" + std::to_string(i)).c_str()), Nil, Nil);
      in_reserved.push_back(name(("r" + std::to_string(n) + "_" + std::to_string(i)).c_str()));
      SymbLayer_declare_define(reserved, in_reserved.back(), Nil, Nil);
    }
    EXPECT_EQ(SymbLayer_get_names_capacity(reserved), SymbLayer_get_names_capacity(grown)) << n;
    EXPECT_EQ(SymbLayer_get_defines_num(reserved), n);
    for (node_ptr d : in_reserved) {
      EXPECT_TRUE(SymbLayer_is_symbol_in_layer(reserved, d));
      EXPECT_FALSE(SymbLayer_is_symbol_in_layer(grown, d));
      EXPECT_TRUE(SymbTable_is_symbol_define(st, d));
    }
    SymbLayerIter it;
    std::vector<node_ptr> order;
    SYMB_LAYER_FOREACH(reserved, it, STT_ALL)
    order.push_back(SymbLayer_iter_get_symbol(reserved, &it));
    EXPECT_EQ(order, in_reserved) << n;
    // Past the room taken (the name map then grows from its denser array),
    // every name old and new is still found.
    for (int i = n; i < 3 * n; ++i) {
      in_reserved.push_back(name(("r" + std::to_string(n) + "_" + std::to_string(i)).c_str()));
      SymbLayer_declare_define(reserved, in_reserved.back(), Nil, Nil);
    }
    EXPECT_EQ(SymbLayer_get_defines_num(reserved), 3 * n);
    for (node_ptr d : in_reserved) {
      EXPECT_TRUE(SymbLayer_is_symbol_in_layer(reserved, d));
      EXPECT_TRUE(SymbTable_is_symbol_define(st, d));
    }
  }
}

TEST_F(SymbCacheLayerTest, InsertionPolicies) {
  SymbTable_create_layer(st, "bottom", SYMB_LAYER_POS_BOTTOM);
  SymbTable_create_layer(st, "d1", SYMB_LAYER_POS_DEFAULT);
  SymbTable_create_layer(st, "f1", SYMB_LAYER_POS_FORCE_TOP);
  SymbTable_create_layer(st, "f2", SYMB_LAYER_POS_FORCE_TOP);
  SymbTable_create_layer(st, "t1", SYMB_LAYER_POS_TOP);
  SymbTable_create_layer(st, "d2", SYMB_LAYER_POS_UNSET);
  EXPECT_EQ(layer_names(),
            (std::vector<std::string>{"f2", "f1", "t1", "model", "d1", "d2", "bottom"}));
  SymbCache_ptr cache = SymbCache_create(st, env);
  SymbLayer_ptr unnamed = SymbLayer_create(nullptr, SYMB_LAYER_POS_UNSET, cache);
  EXPECT_EQ(SymbLayer_get_name(unnamed), nullptr);
  SymbLayer_set_name(unnamed, "named");
  EXPECT_STREQ(SymbLayer_get_name(unnamed), "named");
  EXPECT_EQ(SymbLayer_get_insert_policy(unnamed), SYMB_LAYER_POS_DEFAULT);
  SymbLayer_destroy_raw(unnamed);
  SymbCache_destroy(cache);
}

TEST_F(SymbCacheLayerTest, DeclaringATakenNameIsAnInternalError) {
  node_ptr x = bool_var("x");
  std::string err;
  SymbType_ptr t = boolean_t();
  EXPECT_EQ(guarded(err, [&] { SymbLayer_declare_input_var(layer, x, t); }), 2);
  EXPECT_NE(err.find("Error: Cannot declare input variable 'x'\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Symbol already declared"), std::string::npos) << err;
  SymbType_destroy(t);
  EXPECT_EQ(guarded(err, [&] { SymbLayer_declare_define(layer, x, Nil, num(1)); }), 2);
  EXPECT_NE(err.find("SymbLayer_declare_define: name already declared\n"), std::string::npos);
}

} // namespace

namespace {

TEST_F(SymbCacheLayerTest, VerboseLogOfLayers) {
  test_streams::Sink sink;
  Logger_ptr saved = static_cast<Logger_ptr>(TesselEnv_get_value(env, ENV_LOGGER));
  Logger_ptr logger = Logger_create(sink.file);
  TesselEnv_set_value(env, ENV_LOGGER, logger);
  set_verbose_level(OptsHandler_get_instance(env), 4);
  SymbLayer_ptr v = SymbTable_create_layer(st, "v", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(v, name("x"), boolean_t());
  SymbLayer_remove_var(v, name("x"));
  set_verbose_level(OptsHandler_get_instance(env), 0);
  TesselEnv_set_value(env, ENV_LOGGER, saved);
  SymbTable_remove_layer(st, v);
  Logger_destroy(logger);
  EXPECT_EQ(sink.text, "SymbTable: created new layer 'v'\n"
                       "SymbLayer 'v': declared new state variable 'x'\n"
                       "SymbLayer 'v': removed variable 'x'\n");
}

} // namespace
