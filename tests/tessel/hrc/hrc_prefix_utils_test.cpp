// Contexts and prefixed names of the hierarchy utilities, derived module
// names, and the dependency record of a hierarchy node.
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/HrcPrefixUtils.h"
#include "tessel/core/hrc/HrcVarDependencies.h"

#include "../node/node_fixture.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"

namespace {

// Checks the prefix helpers by comparing node pointers. Expected names are built with
// NodeMgr_find_node, which hands back one shared node for equal contents, so EXPECT_EQ on two
// nodes tests structural equality. Names are built by dot and path, passed to the helper under
// test and compared with a second name built the same way. The dependency test deliberately steps
// outside that sharing with one unshared node.
class HrcPrefixUtilsTest : public NodeEnvTest {
protected:
  node_ptr dot(node_ptr l, node_ptr r) { return NodeMgr_find_node(nodemgr, DOT, l, r); }
  // a.b.c as the flattener names it: DOT(DOT(DOT(nil, a), b), c).
  node_ptr path(std::initializer_list<const char*> names) {
    // Starting from Nil makes path({"a"}) the node DOT(nil, a), which differs from the bare
    // atom("a"). The tests below rely on that difference.
    node_ptr n = Nil;
    for (const char* s : names)
      n = dot(n, atom(s));
    return n;
  }
  std::string module_name(const char* module, node_ptr suffix) {
    HrcNode_ptr n = HrcNode_create(env);
    HrcNode_set_name(n, atom(module));
    node_ptr r = hrc_prefix_utils_assign_module_name(n, suffix);
    HrcNode_destroy(n);
    EXPECT_EQ(node_get_type(r), ATOM);
    return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(r)));
  }
};

TEST_F(HrcPrefixUtilsTest, ContextsAreRemovedAddedAndWrapped) {
  node_ptr abc = path({"a", "b", "c"});
  // What remains is DOT(b, c) with no nil at the bottom, so it is not equal to path({"b", "c"}).
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodemgr, abc, path({"a"})), dot(atom("b"), atom("c")));
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodemgr, abc, path({"a", "b"})), atom("c"));
  // A context that is not a prefix of the name leaves the name as it was.
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodemgr, abc, path({"x"})), abc);
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodemgr, Nil, path({"a"})), Nil);

  // b.c rebuilt over a, and a name without a context put under one.
  EXPECT_EQ(hrc_prefix_utils_add_context(nodemgr, path({"a"}), dot(atom("b"), atom("c"))), abc);
  EXPECT_EQ(hrc_prefix_utils_add_context(nodemgr, path({"a", "b"}), atom("c")), abc);

  node_ptr e = NodeMgr_find_node(nodemgr, NOT, atom("x"), Nil);
  node_ptr in_b = NodeMgr_find_node(nodemgr, CONTEXT, path({"b"}), e);
  // The two contexts merge into one CONTEXT node over a.b instead of nesting, and the inner
  // expression is kept.
  EXPECT_EQ(hrc_prefix_utils_contextualize_expr(env, in_b, path({"a"})),
            NodeMgr_find_node(nodemgr, CONTEXT, path({"a", "b"}), e));
  EXPECT_EQ(hrc_prefix_utils_contextualize_expr(env, e, path({"a"})),
            NodeMgr_find_node(nodemgr, CONTEXT, path({"a"}), e));
  EXPECT_EQ(hrc_prefix_utils_contextualize_expr(env, Nil, path({"a"})), Nil);
  EXPECT_EQ(hrc_prefix_utils_concat_context(env, path({"a"}), atom("b")), path({"a", "b"}));
  EXPECT_EQ(hrc_prefix_utils_pop_context(env, abc), path({"a", "b"}));
}

TEST_F(HrcPrefixUtilsTest, PrefixesAreFoundOnTheLeftSpine) {
  node_ptr abc = path({"a", "b", "c"});
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(path({"a"}), abc));
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(abc, abc));
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(Nil, abc));
  EXPECT_FALSE(hrc_prefix_utils_is_subprefix(path({"b"}), abc));
  // Nil counts as a prefix of a.b.c because the left spine of the DOTs ends in it. A bare atom has
  // no such spine.
  EXPECT_FALSE(hrc_prefix_utils_is_subprefix(Nil, atom("a")));
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(abc), path({"a", "b"}));
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(atom("a")), Nil);

  Set_t names = Set_MakeEmpty();
  for (node_ptr n : {path({"a", "x"}), path({"b", "y"}), abc, path({"a"})})
    names = Set_AddMember(names, n);
  Set_t under_a = hrc_prefix_utils_get_prefix_symbols(names, path({"a"}));
  // Only a.x and a.b.c are counted: b.y lies elsewhere, and a itself is not under a.
  ASSERT_EQ(Set_GiveCardinality(under_a), 2);
  EXPECT_EQ(Set_GetMember(under_a, Set_GetFirstIter(under_a)), path({"a", "x"}));
  EXPECT_TRUE(Set_IsMember(under_a, abc));
  Set_ReleaseSet(under_a);
  Set_ReleaseSet(names);
}

TEST_F(HrcPrefixUtilsTest, DerivedModuleNamesAreSanitised) {
  EXPECT_EQ(module_name("counter", NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(3), Nil)),
            "counter_3");
  EXPECT_EQ(module_name("counter", Nil), "counter");
  // The outer quotes stay outermost with an underscore just inside each, and the dot becomes an
  // underscore. A suffix is treated alike, as a.b shows below.
  EXPECT_EQ(module_name("\"my.mod\"", Nil), "\"_my_mod_\"");
  EXPECT_EQ(module_name("m", atom("a.b")), "m_a_b");
}

TEST_F(HrcPrefixUtilsTest, DependenciesKeepOneCopyAndHashConsFormals) {
  HrcVarDependencies_ptr d = HrcVarDependencies_create(nodemgr);
  HrcVarDependencies_add_variable(d, atom("x"));
  HrcVarDependencies_add_variable(d, atom("x"));
  HrcVarDependencies_add_define(d, atom("d"));
  // NodeMgr_new_node bypasses sharing, so this node has the text of atom("p") but another address.
  // Finding atom("p") in the set afterwards proves the shared node was stored, and the lookup has
  // to accept the unshared one too.
  node_ptr fresh_formal = NodeMgr_new_node(nodemgr, ATOM, car(atom("p")), Nil);
  HrcVarDependencies_add_parameter(d, fresh_formal, atom("x"));
  EXPECT_EQ(Set_GiveCardinality(HrcVarDependencies_get_variables_set(d)), 1);
  EXPECT_EQ(Set_GiveCardinality(HrcVarDependencies_get_defines_set(d)), 1);
  EXPECT_TRUE(Set_IsMember(HrcVarDependencies_get_formal_par_set(d), atom("p")));
  EXPECT_TRUE(Set_IsMember(HrcVarDependencies_get_actual_par_set(d), atom("x")));
  EXPECT_TRUE(HrcVarDependencies_has_formal_parameter(d, fresh_formal));
  EXPECT_FALSE(HrcVarDependencies_has_formal_parameter(d, atom("q")));
  EXPECT_EQ(HrcVarDependencies_get_node_manager(d), nodemgr);
  HrcVarDependencies_destroy(d);
  // The unshared node belongs to the test, which frees it only after the record that was given it
  // is gone.
  NodeMgr_free_node(nodemgr, fresh_formal);
}

} // namespace
