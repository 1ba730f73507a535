// Tests of the symbol table: layers and classes, define categories (and the
// memo emptied on removal), fresh names, name resolution and its messages,
// memo hashes, layer collectors, array variables and copies.
#include "../wff/expr_mgr_fixture.h"

#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Adds to the base fixture the shorthands these tests share. Nodes built with n() or in() are
// compared by pointer throughout, which works because equal shared names are one and the same
// node; fresh() builds unshared nodes instead.
class SymbTableTest : public ExprMgrTest {
protected:
  SymbType_ptr boolean_t() { return SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil); }
  node_ptr in(node_ptr ctx, const char* s) { return n(DOT, ctx, atom(s)); }
  std::string text(node_ptr e) { return wff(e); }
  // Takes ownership of the list and destroys it once its elements are copied out. A list that
  // still belongs to somebody else must therefore go through NodeList_copy first, as the layer
  // test at the end does with the table's own list.
  std::vector<node_ptr> to_vector(NodeList_ptr l) {
    std::vector<node_ptr> v;
    for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      v.push_back(NodeList_get_elem_at(l, it));
    NodeList_destroy(l);
    return v;
  }
  std::string message(ResolveSymbol_ptr rs) {
    char* s = ResolveSymbol_get_error_message(
        rs, MASTER_PRINTER(TesselEnv_get_value(env, ENV_WFF_PRINTER)));
    std::string r = s == nullptr ? "<none>" : s;
    std::free(s);
    return r;
  }
};

TEST_F(SymbTableTest, LayerNamesAndClasses) {
  SymbLayer_ptr t0 = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
  SymbLayer_ptr t1 = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
  // The numbers run on across both kinds of generated name: the two unnamed layers take 0 and 1,
  // so the base "L" is completed to "L2".
  SymbLayer_ptr l2 = SymbTable_create_layer_extended(st, "L", SYMB_LAYER_POS_DEFAULT, true);
  EXPECT_STREQ(SymbLayer_get_name(t0), "__TempLayer_0");
  EXPECT_STREQ(SymbLayer_get_name(t1), "__TempLayer_1");
  EXPECT_STREQ(SymbLayer_get_name(l2), "L2");
  EXPECT_EQ(SymbTable_get_layer(st, "L2"), l2);

  SymbTable_layer_add_to_class(st, "L2", "A");
  SymbTable_layer_add_to_class(st, "model", "A");
  SymbTable_layer_add_to_class(st, "L2", "B");
  SymbTable_layer_add_to_class(st, "L2", "A"); // already there
  // Two and not three: adding L2 to A a second time leaves the class with L2 and model.
  EXPECT_EQ(array_n(SymbTable_get_class_layer_names(st, "A")), 2);
  // L2 is now in both A and B; the class it joined first is the one expected back.
  EXPECT_STREQ(SymbTable_get_class_of_layer(st, "L2"), "A");

  // Classes refer to layers by name, so a rename has to reach every class that lists the layer. M
  // keeps L2's place at index 0 of A and its membership of B, the old name no longer finds
  // anything, and the layer object stays the same.
  SymbTable_rename_layer(st, "L2", "M");
  EXPECT_STREQ(array_fetch(char*, SymbTable_get_class_layer_names(st, "A"), 0), "M");
  EXPECT_TRUE(SymbTable_is_layer_in_class(st, "M", "B"));
  EXPECT_EQ(SymbTable_get_layer(st, "L2"), nullptr);
  EXPECT_EQ(SymbTable_get_layer(st, "M"), l2);

  // Removing the layer must also take its name out of its classes. With M gone from A, model moves
  // from index 1 to index 0.
  SymbTable_remove_layer(st, l2);
  EXPECT_FALSE(SymbTable_is_layer_in_class(st, "M", "A"));
  EXPECT_FALSE(SymbTable_is_layer_in_class(st, "M", "B"));
  EXPECT_STREQ(array_fetch(char*, SymbTable_get_class_layer_names(st, "A"), 0), "model");
  EXPECT_FALSE(SymbTable_has_layer(st, "M"));

  // The default class stands in for a missing class name.
  SymbTable_set_default_layers_class_name(st, "A");
  EXPECT_TRUE(SymbTable_is_layer_in_class(st, "model", nullptr));
}

TEST_F(SymbTableTest, DefineCategories) {
  node_ptr s = bool_var("s");
  node_ptr i = input_var("i");
  node_ptr c = constant("c");
  // Pairs a body with the category expected of a define over it. The category follows from the
  // kinds of symbol the body reads: d_sin is (s | i) & next(s), which reads state, input and next,
  // while d_c joins a constant with TRUE and so stays a constant.
  struct Case {
    const char* name;
    node_ptr body;
    SymbCategory category;
  } cases[] = {
      {"d_const", n(PLUS, num(3), num(4)), SYMBOL_CONSTANT},
      {"d_c", n(AND, c, n(TRUEEXP)), SYMBOL_CONSTANT},
      {"d_state", n(AND, s, n(TRUEEXP)), SYMBOL_STATE_DEFINE},
      {"d_input", n(NOT, i), SYMBOL_INPUT_DEFINE},
      {"d_si", n(OR, s, i), SYMBOL_STATE_INPUT_DEFINE},
      {"d_next", n(NEXT, s), SYMBOL_NEXT_DEFINE},
      {"d_sn", n(AND, s, n(NEXT, s)), SYMBOL_STATE_NEXT_DEFINE},
      // next() counts as "reads next" whatever it holds.
      {"d_snext_i", n(AND, s, n(NEXT, i)), SYMBOL_STATE_NEXT_DEFINE},
      {"d_in", n(AND, i, n(NEXT, s)), SYMBOL_INPUT_NEXT_DEFINE},
      {"d_sin", n(AND, n(OR, s, i), n(NEXT, s)), SYMBOL_STATE_INPUT_NEXT_DEFINE},
  };
  for (const Case& k : cases) {
    node_ptr d = define(k.name, k.body);
    EXPECT_EQ(SymbTable_get_symbol_category(st, d), k.category) << k.name;
  }
  // A define over a define reads what the inner one reads.
  node_ptr outer = define("d_outer", n(AND, name("d_input"), s));
  // d_input stands for !i, so d_input & s reads the input i through the inner define and the state
  // variable s directly.
  EXPECT_EQ(SymbTable_get_symbol_category(st, outer), SYMBOL_STATE_INPUT_DEFINE);
  EXPECT_EQ(SymbTable_get_symbol_category(st, s), SYMBOL_STATE_VAR);
  EXPECT_STREQ(SymbTable_sprint_category(SYMBOL_STATE_INPUT_NEXT_DEFINE),
               "state input next define");

  // The filters judge a define by what it reads: d_input passes as an input symbol and fails as a
  // state or frozen one. d_const reads no variable at all, yet the state and frozen filter accepts
  // it.
  EXPECT_TRUE(SymbTableIterFilterFun_take_i_symbols(st, name("d_input"), nullptr));
  EXPECT_FALSE(SymbTableIterFilterFun_take_sf_symbols(st, name("d_input"), nullptr));
  EXPECT_TRUE(SymbTableIterFilterFun_take_sf_symbols(st, name("d_const"), nullptr));
}

// A symbol removed and redeclared with another kind is classified afresh,
// and so is every expression over it.
TEST_F(SymbTableTest, CategoryMemoEmptiedByRemoval) {
  SymbLayer_ptr first = SymbTable_create_layer(st, "first", SYMB_LAYER_POS_DEFAULT);
  node_ptr x = name("x");
  node_ptr y = name("y");
  // The same shared node serves as the body of d in both rounds. A category remembered for this
  // node in the first round would be found again in the second, although x and y have changed kind
  // by then.
  node_ptr body = n(AND, x, y);
  SymbLayer_declare_state_var(first, x, boolean_t());
  SymbLayer_declare_state_var(first, y, boolean_t());
  SymbLayer_declare_define(first, name("d"), Nil, body);
  // These two questions fill the memo. Without them the checks after the removal would pass even
  // if nothing were ever emptied.
  EXPECT_EQ(SymbTable_get_symbol_category(st, x), SYMBOL_STATE_VAR);
  EXPECT_EQ(SymbTable_get_symbol_category(st, name("d")), SYMBOL_STATE_DEFINE);
  // Must drop what is remembered for x, y and d, and also for the body, which is an expression and
  // not a symbol of the layer.
  SymbTable_remove_layer(st, first);

  SymbLayer_ptr second = SymbTable_create_layer(st, "second", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_input_var(second, x, boolean_t());
  SymbLayer_declare_input_var(second, y, boolean_t());
  SymbLayer_declare_define(second, name("d"), Nil, body);
  EXPECT_EQ(SymbTable_get_symbol_category(st, x), SYMBOL_INPUT_VAR);
  EXPECT_EQ(SymbTable_get_symbol_category(st, name("d")), SYMBOL_INPUT_DEFINE);
}

TEST_F(SymbTableTest, CategoryOfADeepDefine) {
  node_ptr s = bool_var("s");
  node_ptr body = s;
  // Nests 100000 conjunctions in the left operand. A walk that used a call frame per level could
  // run out of stack here, so this guards the way the category is computed as well as its value.
  for (int k = 0; k < 100000; ++k)
    body = n(AND, body, s);
  EXPECT_EQ(SymbTable_get_symbol_category(st, define("deep", body)), SYMBOL_STATE_DEFINE);
}

TEST_F(SymbTableTest, FreshAndDeterminisationNames) {
  node_ptr first = SymbTable_get_fresh_symbol_name(st, nullptr);
  // The first number is read from the name and not assumed. The prefix "__fresh_var_" has 12
  // characters, so the digits start at offset 12; the assertion on the prefix stops the test
  // before a shorter name could be read past its end.
  const std::string t = text(first);
  ASSERT_EQ(t.rfind("__fresh_var_", 0), 0u) << t;
  const int k = std::atoi(t.c_str() + 12);
  // The next number is taken: it is skipped.
  bool_var(("__fresh_var_" + std::to_string(k + 1)).c_str());
  // If the first name ended in 0, then 1 was declared just above and 2 is expected now.
  EXPECT_EQ(text(SymbTable_get_fresh_symbol_name(st, nullptr)),
            "__fresh_var_" + std::to_string(k + 2));
  // Asking for a fresh name does not declare it; the caller has to do that.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, first));

  bool_var("__det_0");
  // __det_0 is taken, so counting starts at 1. The second request gives 2 although __det_1 was
  // never declared: the counter moves on with each request, so two callers do not get the same
  // name.
  EXPECT_EQ(text(SymbTable_get_determinization_var_name(st)), "__det_1");
  EXPECT_EQ(text(SymbTable_get_determinization_var_name(st)), "__det_2");
}

TEST_F(SymbTableTest, NameResolution) {
  node_ptr m = name("m");
  node_ptr mx = in(m, "x");
  SymbLayer_declare_state_var(layer, mx, boolean_t());

  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, atom("x"), m);
  EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), mx);
  EXPECT_TRUE(ResolveSymbol_is_var(rs));
  EXPECT_TRUE(ResolveSymbol_is_defined(rs));
  EXPECT_FALSE(ResolveSymbol_is_ambiguous(rs));
  EXPECT_EQ(message(rs), "<none>");

  // An undeclared name still gets its qualified name, m.y, which is the one the message quotes.
  rs = SymbTable_resolve_symbol(st, atom("y"), m);
  EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), in(m, "y"));
  EXPECT_TRUE(ResolveSymbol_is_undefined(rs));
  EXPECT_TRUE(ResolveSymbol_is_error(rs));
  EXPECT_EQ(message(rs), "\"m.y\" undefined");

  // A global constant that is also a variable of the instance.
  SymbLayer_declare_constant(layer, atom("c"));
  SymbLayer_declare_state_var(layer, in(m, "c"), boolean_t());
  rs = SymbTable_resolve_symbol(st, atom("c"), m);
  // Both the global constant c and the variable m.c now match "c" as seen from m, and neither
  // wins. The message gives the name as written and the context apart.
  EXPECT_TRUE(ResolveSymbol_is_ambiguous(rs));
  EXPECT_EQ(message(rs), "Symbol \"c\" is ambiguous in \"m\"");
  // Alone, the global constant resolves to itself.
  rs = SymbTable_resolve_symbol(st, atom("c"), name("other"));
  EXPECT_TRUE(ResolveSymbol_is_constant(rs));
  EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), atom("c"));

  // Names as written, all resolved from inside m. self.x becomes m.x; the index -1, written as a
  // minus over 1, becomes the single number -1; the index i, which is not declared, stays a plain
  // atom and is not turned into m.i; an explicit context q takes the place of m.
  struct Case {
    node_ptr written;
    node_ptr qualified;
  } cases[] = {
      {fresh(DOT, n(SELF), atom("x")), mx},
      {fresh(ARRAY, atom("x"), fresh(UMINUS, num(1))), n(ARRAY, mx, num(-1))},
      {fresh(ARRAY, atom("x"), atom("i")), n(ARRAY, mx, atom("i"))},
      {fresh(CONTEXT, name("q"), atom("x")), in(name("q"), "x")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, c.written, m)),
              c.qualified)
        << text(c.written);

  // Undefined names raise the message as a located error.
  std::string err;
  rs = SymbTable_resolve_symbol(st, atom("z"), m);
  EXPECT_EQ(guarded(err, [&] { ResolveSymbol_throw_error(rs, env); }), 2);
  // The raised text may hold more than the message, such as its location, so it is searched and
  // not compared whole.
  EXPECT_NE(err.find("\"m.z\" undefined"), std::string::npos) << err;
}

// A name written with unshared nodes (as a command reads it) resolves to
// its shared qualified name, and asking again with a fresh copy adds no
// shared node: dotted names, arrays with a name or an expression as index,
// and a name without a prefix.
TEST_F(SymbTableTest, UnsharedNamesAddNoSharedNodeWhenResolvedAgain) {
  node_ptr m = name("m");
  node_ptr mx = in(m, "x");
  SymbLayer_declare_state_var(layer, mx, boolean_t());
  // Builds a new ATOM node around the string of the shared atom. Looking up that atom can itself
  // create a shared node the first time a word is used.
  auto word = [&](const char* s) { return fresh(ATOM, car(atom(s))); };
  const struct {
    // A function and not a node, so that every call builds a new unshared copy and no answer can
    // come from recognising the same node again.
    std::function<node_ptr()> written;
    node_ptr context;
    node_ptr qualified;
  } cases[] = {
      {[&] { return fresh(DOT, word("m"), word("x")); }, Nil, mx},
      {[&] { return fresh(DOT, fresh(DOT, Nil, word("m")), word("x")); }, Nil, mx},
      {[&] { return fresh(ARRAY, word("x"), word("i")); }, m, n(ARRAY, mx, atom("i"))},
      {[&] {
         return fresh(ARRAY, word("x"), fresh(PLUS, word("i"), fresh(NUMBER, NODE_FROM_INT(1))));
       },
       m, n(ARRAY, mx, n(PLUS, atom("i"), num(1)))},
      {[&] { return fresh(DOT, Nil, word("q")); }, m, name("q")},
  };
  for (const auto& c : cases) {
    node_ptr first = c.written();
    EXPECT_EQ(ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, first, c.context)),
              c.qualified)
        << text(first);
    // The count is taken after the first resolution, which may create the shared name and the
    // atoms behind word(). From here on everything needed exists, so three more copies must leave
    // the count unchanged.
    const std::uint64_t shared = NodeMgr_get_shared_count(nodemgr);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(
          ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, c.written(), c.context)),
          c.qualified);
    EXPECT_EQ(NodeMgr_get_shared_count(nodemgr), shared) << text(first);
  }
}

TEST_F(SymbTableTest, ParametersAreReplacedByTheirActuals) {
  node_ptr m = name("m");
  node_ptr a = name("a");
  SymbLayer_declare_state_var(layer, in(a, "v"), boolean_t());
  // Inside m, p stands for a, and the actual is read in the Nil context and not in m. So p.v
  // written in m becomes a.v and not m.a.v.
  SymbLayer_declare_parameter(layer, in(m, "p"), Nil, atom("a"));
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, fresh(DOT, atom("p"), atom("v")), m);
  EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), in(a, "v"));
  EXPECT_TRUE(ResolveSymbol_is_var(rs));
}

// The resolver remembers the prefixes of shared names (and, inside a scope,
// of unshared ones): what it remembers must follow a parameter's new actual
// and must not outlive the scope.
TEST_F(SymbTableTest, RememberedPrefixesFollowParameterChanges) {
  node_ptr m = name("m");
  node_ptr a = name("a");
  node_ptr b = name("b");
  SymbLayer_declare_state_var(layer, in(a, "v"), boolean_t());
  SymbLayer_declare_state_var(layer, in(b, "v"), boolean_t());
  auto resolved = [&](node_ptr e) {
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, e, m));
  };
  // One shared node is asked about before and after the parameter changes, so a prefix remembered
  // for it would be met again.
  node_ptr shared = n(DOT, atom("p"), atom("v"));
  SymbLayer_ptr params = SymbTable_create_layer(st, "params", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_parameter(params, in(m, "p"), Nil, atom("a"));
  // The question is put twice so that the second answer can come from what the first one left
  // behind.
  EXPECT_EQ(resolved(shared), in(a, "v"));
  EXPECT_EQ(resolved(shared), in(a, "v"));
  // The actual is changed by removing the layer that declares p and declaring p again in a new
  // one. If the remembered prefix survived this, the name would still resolve to a.v.
  SymbTable_remove_layer(st, params);
  params = SymbTable_create_layer(st, "params", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_parameter(params, in(m, "p"), Nil, atom("b"));
  EXPECT_EQ(resolved(shared), in(b, "v"));

  // A name over an unshared prefix, remembered inside a scope and changed
  // after it.
  node_ptr prefix = fresh(DOT, atom("p"), atom("v"));
  node_ptr unshared = fresh(DOT, prefix, atom("w"));
  {
    // Unshared prefixes are remembered while this object lives, and its destructor at the closing
    // brace ends that. Nodes resolved inside must not be altered before then.
    ResolveSymbolScope scope(SymbTable_get_resolver(st));
    EXPECT_EQ(resolved(unshared), in(in(b, "v"), "w"));
    EXPECT_EQ(resolved(unshared), in(in(b, "v"), "w"));
  }
  // Turns p.v into q.v in place, at the same address, so an answer kept past the scope would still
  // be b.v.w. As q is not a parameter, it is qualified by m and gives m.q.v.w. Such a change is
  // possible only because the prefix is unshared; altering a shared node would change it for all
  // its users.
  setcar(prefix, atom("q"));
  EXPECT_EQ(resolved(unshared), in(in(in(m, "q"), "v"), "w"));
}

TEST_F(SymbTableTest, HandledHashesEmptiedOnRemoval) {
  // The table is created at the first request and found by its name later, so callers need not
  // keep the pointer. The clearing action passed here is what ties its contents to removals.
  hash_ptr h = SymbTable_get_handled_hash_ptr(st, "memo", nullptr, nullptr, nullptr, nullptr,
                                              SymbTable_clear_handled_remove_action_hash, nullptr);
  EXPECT_EQ(SymbTable_get_handled_hash_ptr(st, "memo", nullptr, nullptr, nullptr, nullptr,
                                           SymbTable_clear_handled_remove_action_hash, nullptr),
            h);
  node_ptr x = bool_var("x");
  insert_assoc(h, x, num(1));
  bool_var("y"); // declaring leaves the memo alone
  EXPECT_EQ(find_assoc(h, x), num(1));
  // Removing a symbol can make remembered results wrong, so it triggers the clearing action.
  SymbLayer_remove_var(layer, x);
  EXPECT_EQ(st_count(h), 0);
}

TEST_F(SymbTableTest, HandledNodeMapsEmptiedOnRemoval) {
  PtrMap<node_ptr>* m = SymbTable_get_handled_node_map(st, "memo");
  EXPECT_EQ(SymbTable_get_handled_node_map(st, "memo"), m);
  // A hash of the same name is a table of its own.
  hash_ptr h = SymbTable_get_handled_hash_ptr(st, "memo", nullptr, nullptr, nullptr, nullptr,
                                              SymbTable_clear_handled_remove_action_hash, nullptr);
  EXPECT_EQ(st_count(h), 0);
  node_ptr x = bool_var("x");
  m->insert_or_assign(x, num(1));
  bool_var("y"); // declaring leaves the memo alone
  // An assertion, since the next line dereferences the result.
  ASSERT_NE(m->find(x), nullptr);
  EXPECT_EQ(*m->find(x), num(1));
  SymbLayer_remove_var(layer, x);
  // The map is emptied but not replaced, so the pointer obtained at the start still works.
  EXPECT_TRUE(m->empty());
  m->insert_or_assign(num(2), num(3)); // usable again after emptying
  EXPECT_EQ(m->size(), 1u);
}

TEST_F(SymbTableTest, LayerCollectors) {
  node_ptr a = bool_var("a");
  node_ptr i = input_var("i");
  node_ptr f = frozen_var("f");
  SymbLayer_ptr other = SymbTable_create_layer(st, "other", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(other, name("o"), boolean_t());
  // The list names a layer that does not exist, which is passed over without an error. The layer
  // "other" is not listed, so its variable o must not appear in the results.
  array_t* names = array_alloc(const char*, 2);
  array_insert_last(const char*, names, "model");
  array_insert_last(const char*, names, "missing");
  EXPECT_EQ(to_vector(SymbTable_get_layers_sf_vars(st, names)), (std::vector<node_ptr>{a, f}));
  EXPECT_EQ(to_vector(SymbTable_get_layers_i_vars(st, names)), (std::vector<node_ptr>{i}));
  // The order is that of declaration, a, i, f: the input variable stands between the other two and
  // is not appended after them.
  EXPECT_EQ(to_vector(SymbTable_get_layers_sf_i_vars(st, names)), (std::vector<node_ptr>{a, i, f}));
  array_free(names);
}

TEST_F(SymbTableTest, ArrayVariablesAndTypes) {
  node_ptr a = name("a");
  // Declares the array as a whole; the elements are separate variables declared one by one below.
  // Both bounds belong to the range, so 0 to 4 means five elements.
  SymbLayer_declare_variable_array(layer, a, SymbType_create_array(boolean_t(), 0, 4));
  for (int k = 0; k <= 4; ++k)
    SymbLayer_declare_state_var(layer, n(ARRAY, a, num(k)), boolean_t());
  // An element needs a number as index and a declaration of its own: a[4] qualifies, a[5] lies
  // beyond the bound, and a[i] has a name as index.
  EXPECT_TRUE(SymbTable_is_symbol_array_var_element(st, n(ARRAY, a, num(4))));
  EXPECT_FALSE(SymbTable_is_symbol_array_var_element(st, n(ARRAY, a, num(5))));
  EXPECT_FALSE(SymbTable_is_symbol_array_var_element(st, n(ARRAY, a, atom("i"))));
  EXPECT_EQ(SymbTable_get_var_array_from_element(st, n(ARRAY, a, num(2))), a);
  EXPECT_EQ(SymbTable_get_array_upper_bound_variable(st, a), n(ARRAY, a, num(4)));
  // The array's own declaration states no kind; its elements were declared as state variables.
  EXPECT_TRUE(SymbTable_is_symbol_state_var_array(st, a));
  EXPECT_FALSE(SymbTable_is_symbol_input_var_array(st, a));
  EXPECT_TRUE(SymbTable_contains_array_variables(st));

  node_ptr x = bool_var("x");
  node_ptr d = define("d", x);
  // A define is declared without a type here, so its type has to come from its body, the boolean
  // x.
  EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_symbol_type(st, d)));
}

TEST_F(SymbTableTest, CopyLeavesOutTheBlacklist) {
  node_ptr e = name("e");
  SymbLayer_declare_constant(layer, atom("red"));
  SymbLayer_declare_constant(layer, atom("blue"));
  SymbLayer_declare_state_var(
      layer, e, SymbType_create(env, SYMB_TYPE_ENUM, list({atom("red"), atom("blue")})));
  node_ptr left_out = bool_var("gone");
  // This define does not mention the variable to be left out, so it can be carried into the copy.
  node_ptr d = define("d", n(EQUAL, e, atom("red")));
  SymbLayer_ptr other = SymbTable_create_layer(st, "other", SYMB_LAYER_POS_DEFAULT);
  // A constant may belong to several layers at once. The copy has to keep red in both "other" and
  // "model".
  SymbLayer_declare_constant(other, atom("red"));
  SymbTable_layer_add_to_class(st, "other", "Artifacts Class");

  Set_t blacklist = Set_MakeSingleton(left_out);
  SymbTable_ptr copy = SymbTable_copy(st, blacklist);
  // The set is needed only while copying, so it is released before the copy is looked at.
  Set_ReleaseSet(blacklist);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(copy, e));
  EXPECT_FALSE(SymbTable_is_symbol_declared(copy, left_out));
  EXPECT_TRUE(SymbTable_is_symbol_define(copy, d));
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(SymbTable_get_layer(copy, "other"), atom("red")));
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(SymbTable_get_layer(copy, "model"), atom("red")));
  EXPECT_TRUE(SymbTable_is_layer_in_class(copy, "other", "Artifacts Class"));
  // The copy has type objects of its own. Sharing them would tie the two tables together when one
  // of them is destroyed.
  EXPECT_NE(SymbTable_get_var_type(copy, e), SymbTable_get_var_type(st, e));
  // Inclusion holds in one direction: everything in the copy is in the original, but the original
  // also has the variable left out.
  EXPECT_TRUE(SymbTable_is_included(copy, st));
  EXPECT_FALSE(SymbTable_is_included(st, copy));

  // The copy is independent of the original.
  SymbTable_remove_layer(copy, SymbTable_get_layer(copy, "model"));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, e));
  // The caller owns the copy and must destroy it; st belongs to the fixture.
  SymbTable_destroy(copy);
}

} // namespace

namespace {

// Layers of every insertion policy made and removed in a random order:
// the table lists them where a search from the front for the first layer
// each must go before places them, and each symbol's layer is the one that
// declared it (a constant's, the first that has it in table order).
TEST_F(SymbTableTest, LayersComingAndGoingKeepTheirPlacesAndTheirSymbols) {
  // The default policy fills three of the six places, so about half of the new layers compete for
  // position with others of equal rank.
  const LayerInsertPolicy policies[] = {SYMB_LAYER_POS_FORCE_TOP, SYMB_LAYER_POS_TOP,
                                        SYMB_LAYER_POS_DEFAULT,   SYMB_LAYER_POS_DEFAULT,
                                        SYMB_LAYER_POS_DEFAULT,   SYMB_LAYER_POS_BOTTOM};
  // The expected order starts from the layers the fixture has already made. The table's list is
  // copied because to_vector destroys what it is given.
  std::vector<node_ptr> want = to_vector(NodeList_copy(SymbTable_get_layers(st)));
  // The table lists layers as plain nodes, so they are cast back. Inside this test the name hides
  // the fixture's own layer.
  auto layer = [](node_ptr l) { return reinterpret_cast<SymbLayer_ptr>(l); };
  struct Made {
    SymbLayer_ptr layer;
    node_ptr var, def;
  };
  std::vector<Made> made;
  node_ptr shared = atom("shared_constant");
  unsigned seed = 5;
  auto rnd = [&](unsigned n) {
    // The seed is fixed, so each run repeats the same steps and a failing step number can be
    // reproduced. Unsigned overflow wraps by definition. With a 32-bit unsigned, seed 5 becomes
    // 1222621274, whose upper half is 18655; the first draw, rnd(6), therefore gives 1.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 400; ++step) {
    // Creates a layer about twice as often as it removes one. The test for an empty list comes
    // first, so the removal branch always has a layer to pick and rnd is never called with 0
    // there.
    if (made.empty() || rnd(3) != 0) {
      const LayerInsertPolicy p = policies[rnd(6)];
      const std::string name = "layer" + std::to_string(step);
      SymbLayer_ptr l = SymbTable_create_layer(st, name.c_str(), p);
      auto at = want.begin();
      // Stops at the first layer the new one must precede, or at the end if there is none. A layer
      // that need not go before its equals thus lands behind them.
      while (at != want.end() && !SymbLayer_must_insert_before(l, layer(*at)))
        ++at;
      want.insert(at, reinterpret_cast<node_ptr>(l));
      // The step number makes these names unique over the whole run, so the layer of each variable
      // and define is never in doubt.
      Made m{l, in(Nil, ("v" + std::to_string(step)).c_str()),
             in(Nil, ("d" + std::to_string(step)).c_str())};
      SymbLayer_declare_state_var(l, m.var, boolean_t());
      SymbLayer_declare_define(l, m.def, Nil, m.var);
      // About half of the layers also declare the same constant, so its first holder changes as
      // layers come and go.
      if (rnd(2) == 0) SymbLayer_declare_constant(l, shared);
      made.push_back(m);
    } else {
      const std::size_t k = rnd(static_cast<unsigned>(made.size()));
      // Every layer in made was also put into want, so the search succeeds. The others keep their
      // relative order, which is what the table must do too.
      want.erase(std::find(want.begin(), want.end(), reinterpret_cast<node_ptr>(made[k].layer)));
      SymbTable_remove_layer(st, made[k].layer);
      made.erase(made.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // Stops at the first difference, since an order that is wrong once would spoil the comparisons
    // of later steps.
    ASSERT_EQ(to_vector(NodeList_copy(SymbTable_get_layers(st))), want) << "step " << step;
    // Checks all surviving layers after every step, because a removal could also damage what is
    // recorded for symbols of other layers.
    for (const Made& m : made) {
      EXPECT_EQ(SymbTable_variable_get_layer(st, m.var), m.layer);
      EXPECT_EQ(SymbTable_define_get_layer(st, m.def), m.layer);
      EXPECT_EQ(SymbTable_symbol_get_layer(st, m.def), m.layer);
    }
    // Stays null when no present layer declares the constant, and the table is then expected to
    // answer null as well.
    SymbLayer_ptr first = nullptr;
    for (node_ptr l : want)
      if (first == nullptr && SymbLayer_is_symbol_in_layer(layer(l), shared)) first = layer(l);
    EXPECT_EQ(SymbTable_symbol_get_layer(st, shared), first) << "step " << step;
  }
}

} // namespace
