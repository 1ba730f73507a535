// Module hierarchy nodes: counts of a fresh node, duplicate handling of the
// section lists, the assignment table behind HrcNode_can_declare_assign and
// list replacement, copies keeping children order, searches and unlinking.
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/hrc.h"

#include "../node/node_fixture.h"
#include "tessel/core/node/NodeType.h"

#include <vector>

namespace {

class HrcNodeTest : public NodeEnvTest {
protected:
  node_ptr decl(const char* name, node_ptr type = Nil) {
    return NodeMgr_cons(nodemgr, atom(name), type);
  }
  node_ptr assign(const char* name, const char* rhs) {
    return NodeMgr_new_node(nodemgr, ASSIGN, atom(name), atom(rhs));
  }
  static std::vector<void*> iter_all(Oiter i) {
    std::vector<void*> v;
    for (; !Oiter_is_end(i); i = Oiter_next(i))
      v.push_back(Oiter_element(i));
    return v;
  }
  static std::vector<HrcNode_ptr> children(HrcNode_ptr n) {
    std::vector<HrcNode_ptr> v;
    for (Siter i = Slist_first(HrcNode_get_child_hrc_nodes(n)); !Siter_is_end(i); i = Siter_next(i))
      v.push_back(static_cast<HrcNode_ptr>(Siter_element(i)));
    return v;
  }
  HrcNode_ptr named(const char* module, const char* instance) {
    HrcNode_ptr n = HrcNode_create(env);
    HrcNode_set_name(n, atom(module));
    if (instance != nullptr) HrcNode_set_instance_name(n, atom(instance));
    return n;
  }
};

TEST_F(HrcNodeTest, FreshNodeIsAnEmptyRootLeaf) {
  HrcNode_ptr n = HrcNode_create(env);
  EXPECT_TRUE(HrcNode_is_root(n));
  EXPECT_TRUE(HrcNode_is_leaf(n));
  EXPECT_EQ(HrcNode_get_flattened_instance_name(n), Nil);
  EXPECT_EQ(HrcNode_get_symbols_num(n), 0);
  EXPECT_EQ(HrcNode_get_vars_num(n), 0);
  EXPECT_EQ(HrcNode_get_functions_num(n), 0);
  EXPECT_EQ(HrcNode_get_undef(n), nullptr);
  EXPECT_EQ(HrcNode_get_root(n), n);
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, SharedListsKeepDuplicatesOutDeclarationListsDoNot) {
  HrcNode_ptr n = HrcNode_create(env);
  node_ptr init = NodeMgr_find_node(nodemgr, EQUAL, atom("x"), atom("y"));
  HrcNode_add_init_expr(n, init);
  HrcNode_add_init_expr(n, init);
  EXPECT_EQ(iter_all(HrcNode_get_init_exprs_iter(n)).size(), 1u);

  node_ptr x1 = decl("x", atom("boolean"));
  node_ptr x2 = decl("x", atom("integer"));
  HrcNode_add_state_variable(n, x1);
  HrcNode_add_state_variable(n, x2);
  HrcNode_add_input_variable(n, decl("i"));
  HrcNode_add_frozen_variable(n, decl("f"));
  HrcNode_add_define(n, decl("d"));
  EXPECT_EQ(HrcNode_get_state_vars_num(n), 2);
  EXPECT_EQ(HrcNode_get_vars_num(n), 4);
  EXPECT_EQ(HrcNode_get_symbols_num(n), 5);
  EXPECT_EQ(HrcNode_find_var(n, atom("x"), VAR), x1);
  EXPECT_EQ(HrcNode_find_var(n, atom("f"), VAR), Nil);
  EXPECT_NE(HrcNode_find_var_all(n, atom("f")), Nil);
  EXPECT_NE(HrcNode_find_define(n, atom("d")), Nil);

  HrcNode_add_constants(n, list({atom("a"), atom("b"), atom("a")}));
  HrcNode_add_constants(n, list({atom("b"), atom("c")}));
  EXPECT_EQ(iter_all(HrcNode_get_constants_iter(n)),
            (std::vector<void*>{atom("a"), atom("b"), atom("c")}));

  EXPECT_TRUE(HrcNode_remove_state_variable(n, x2));
  EXPECT_FALSE(HrcNode_remove_state_variable(n, x2));
  NodeMgr_free_node(nodemgr, x2);
  EXPECT_EQ(HrcNode_get_state_vars_num(n), 1);
  HrcNode_destroy(n);
}

// The lists that refuse duplicates keep refusing them, and only them, after
// their list is replaced and in a copy of the node.
TEST_F(HrcNodeTest, DuplicatesStayOutAfterReplacementAndInCopies) {
  HrcNode_ptr n = HrcNode_create(env);
  node_ptr e1 = NodeMgr_find_node(nodemgr, EQUAL, atom("x"), atom("y"));
  node_ptr e2 = NodeMgr_find_node(nodemgr, EQUAL, atom("y"), atom("z"));
  node_ptr e3 = NodeMgr_find_node(nodemgr, EQUAL, atom("z"), atom("x"));
  HrcNode_add_trans_expr(n, e1);
  Olist_ptr fresh = Olist_create();
  Olist_append(fresh, e2);
  HrcNode_replace_trans_exprs(n, fresh);
  HrcNode_add_trans_expr(n, e2);
  HrcNode_add_trans_expr(n, e1);
  HrcNode_add_trans_expr(n, e1);
  EXPECT_EQ(iter_all(HrcNode_get_trans_exprs_iter(n)), (std::vector<void*>{e2, e1}));

  node_ptr a = assign("v", "w");
  HrcNode_add_next_assign_expr(n, a);
  HrcNode_add_next_assign_expr(n, a);
  EXPECT_EQ(iter_all(HrcNode_get_next_assign_exprs_iter(n)), (std::vector<void*>{a}));

  HrcNode_ptr c = HrcNode_copy(n);
  HrcNode_add_trans_expr(c, e1);
  HrcNode_add_trans_expr(c, e3);
  EXPECT_EQ(iter_all(HrcNode_get_trans_exprs_iter(c)), (std::vector<void*>{e2, e1, e3}));
  std::vector<void*> copied = iter_all(HrcNode_get_next_assign_exprs_iter(c));
  ASSERT_EQ(copied.size(), 1u);
  HrcNode_add_next_assign_expr(c, static_cast<node_ptr>(copied[0]));
  EXPECT_EQ(iter_all(HrcNode_get_next_assign_exprs_iter(c)), copied);
  EXPECT_EQ(iter_all(HrcNode_get_trans_exprs_iter(n)), (std::vector<void*>{e2, e1}));
  HrcNode_destroy(c);
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, FindVarWithAnInvalidKindIsAnInternalError) {
  HrcNode_ptr n = HrcNode_create(env);
  EXPECT_EXIT(HrcNode_find_var(n, atom("x"), DEFINE), ::testing::ExitedWithCode(1),
              "HrcNode: [0-9]+ is not a valid variable type!");
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, AssignmentTableDecidesWhichAssignmentsMayBeAdded) {
  HrcNode_ptr n = HrcNode_create(env);
  node_ptr x = atom("x");
  EXPECT_TRUE(HrcNode_can_declare_assign(n, x, INVAR));

  HrcNode_add_next_assign_expr(n, assign("x", "a"));
  EXPECT_TRUE(HrcNode_can_declare_assign(n, x, SMALLINIT));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, x, NEXT));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, x, INVAR));

  HrcNode_add_init_assign_expr(n, assign("x", "b"));
  for (int kind : {SMALLINIT, NEXT, INVAR, URGENT})
    EXPECT_FALSE(HrcNode_can_declare_assign(n, x, kind)) << kind;

  // (NEXT . SMALLINIT): dropping the init list keeps next, dropping the next
  // list then removes the record.
  HrcNode_replace_init_assign_exprs(n, Olist_create());
  EXPECT_TRUE(HrcNode_can_declare_assign(n, x, SMALLINIT));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, x, NEXT));
  HrcNode_replace_next_assign_exprs(n, Olist_create());
  EXPECT_TRUE(HrcNode_can_declare_assign(n, x, INVAR));
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, ReplacingNextListOfInitThenNextLeavesInit) {
  HrcNode_ptr n = HrcNode_create(env);
  node_ptr x = atom("x");
  HrcNode_add_init_assign_expr(n, assign("x", "a"));
  HrcNode_add_next_assign_expr(n, assign("x", "b"));
  HrcNode_replace_next_assign_exprs(n, Olist_create());
  EXPECT_FALSE(HrcNode_can_declare_assign(n, x, SMALLINIT));
  EXPECT_TRUE(HrcNode_can_declare_assign(n, x, NEXT));
  HrcNode_replace_init_assign_exprs(n, Olist_create());
  EXPECT_TRUE(HrcNode_can_declare_assign(n, x, INVAR));
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, AssignedNamesMatchByStructureNotByNode) {
  HrcNode_ptr n = HrcNode_create(env);
  auto fresh_name = [this] {
    return NodeMgr_new_node(nodemgr, DOT, NodeMgr_new_node(nodemgr, ATOM, car(atom("m")), Nil),
                            NodeMgr_new_node(nodemgr, ATOM, car(atom("x")), Nil));
  };
  HrcNode_add_next_assign_expr(n, NodeMgr_new_node(nodemgr, ASSIGN, fresh_name(), atom("a")));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, fresh_name(), NEXT));
  EXPECT_TRUE(HrcNode_can_declare_assign(n, fresh_name(), SMALLINIT));
  HrcNode_replace_next_assign_exprs(n, Olist_create());
  EXPECT_TRUE(HrcNode_can_declare_assign(n, fresh_name(), NEXT));
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, ConflictingPlainAssignmentsAreKeptAndStayRecorded) {
  HrcNode_ptr n = HrcNode_create(env);
  node_ptr x = atom("x");
  HrcNode_add_next_assign_expr(n, assign("x", "a"));
  HrcNode_add_invar_assign_expr(n, assign("x", "b"));
  HrcNode_add_invar_assign_expr(n, assign("x", "c"));
  EXPECT_EQ(iter_all(HrcNode_get_invar_assign_exprs_iter(n)).size(), 2u);
  // Dropping next() leaves the plain assignments recorded.
  HrcNode_replace_next_assign_exprs(n, Olist_create());
  for (int kind : {SMALLINIT, NEXT, INVAR})
    EXPECT_FALSE(HrcNode_can_declare_assign(n, x, kind)) << kind;
  HrcNode_replace_invar_assign_exprs(n, Olist_create());
  EXPECT_TRUE(HrcNode_can_declare_assign(n, x, INVAR));
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, CopiesOwnTheirEntriesAndKeepChildrenOrder) {
  HrcNode_ptr root = named("main", nullptr);
  HrcNode_add_state_variable(root, decl("v"));
  HrcNode_add_next_assign_expr(root, assign("v", "w"));
  HrcNode_ptr a = named("A", "a");
  HrcNode_ptr b = named("B", "b");
  HrcNode_link_nodes(root, a);
  HrcNode_link_nodes(root, b);
  HrcNode_link_nodes(a, named("C", "c"));

  HrcNode_ptr copy = HrcNode_recursive_copy(root);
  std::vector<HrcNode_ptr> kids = children(copy);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(HrcNode_get_instance_name(kids[0]), atom("b"));
  EXPECT_EQ(HrcNode_get_instance_name(kids[1]), atom("a"));
  for (HrcNode_ptr k : kids)
    EXPECT_EQ(HrcNode_get_parent(k), copy);
  EXPECT_EQ(children(kids[1]).size(), 1u);
  EXPECT_TRUE(HrcNode_is_root(copy));
  EXPECT_FALSE(HrcNode_can_declare_assign(copy, atom("v"), NEXT));

  void* orig_var = iter_all(HrcNode_get_state_variables_iter(root))[0];
  void* copy_var = iter_all(HrcNode_get_state_variables_iter(copy))[0];
  EXPECT_NE(orig_var, copy_var);
  EXPECT_EQ(car(static_cast<node_ptr>(copy_var)), atom("v"));

  HrcNode_ptr renamed = HrcNode_copy_rename(a, atom("A2"));
  EXPECT_EQ(HrcNode_get_name(renamed), atom("A2"));
  EXPECT_TRUE(HrcNode_is_leaf(renamed));
  HrcNode_destroy(renamed);

  HrcNode_destroy_recur(root);
  HrcNode_destroy_recur(copy);
}

TEST_F(HrcNodeTest, SearchesAndFlattenedInstanceNames) {
  HrcNode_ptr root = named("main", nullptr);
  HrcNode_ptr a = named("M", "a");
  HrcNode_ptr b = named("M", "b");
  HrcNode_ptr c = named("M", "c");
  HrcNode_link_nodes(root, a);
  HrcNode_link_nodes(root, b);
  HrcNode_link_nodes(a, c);

  EXPECT_EQ(
      HrcNode_get_flattened_instance_name(c),
      NodeMgr_find_node(nodemgr, DOT, NodeMgr_find_node(nodemgr, DOT, Nil, atom("a")), atom("c")));
  EXPECT_EQ(HrcNode_get_root(c), root);
  // b was added last, so it comes first; nothing below a match is searched.
  EXPECT_EQ(HrcNode_find_hrc_node_by_mod_type(root, atom("M")), b);
  Olist_ptr ms = HrcNode_find_hrc_nodes_by_mod_type(root, atom("M"));
  EXPECT_EQ(iter_all(Olist_first(ms)), (std::vector<void*>{b, a}));
  Olist_destroy(ms);
  Olist_ptr mains = HrcNode_find_hrc_nodes_by_mod_type(root, atom("main"));
  EXPECT_EQ(Olist_get_size(mains), 1);
  Olist_destroy(mains);
  EXPECT_EQ(HrcNode_find_hrc_node_by_instance_name(root, atom("c")), c);
  EXPECT_EQ(HrcNode_find_hrc_node_by_instance_name(root, atom("z")), nullptr);
  HrcNode_destroy_recur(root);
}

TEST_F(HrcNodeTest, UnlinkDropsInstanceNameParentAndActuals) {
  HrcNode_ptr root = named("main", nullptr);
  HrcNode_ptr a = named("M", "a");
  HrcNode_link_nodes(root, a);
  HrcNode_add_actual_parameter(a, NodeMgr_cons(nodemgr, atom("e"), Nil));
  HrcNode_add_formal_parameter(a, decl("p"));
  HrcNode_unlink_nodes(root, a);
  EXPECT_TRUE(HrcNode_is_leaf(root));
  EXPECT_EQ(HrcNode_get_instance_name(a), Nil);
  EXPECT_TRUE(HrcNode_is_root(a));
  EXPECT_EQ(HrcNode_get_actual_parameters_length(a), 0);
  EXPECT_EQ(HrcNode_get_formal_parameters_length(a), 1);
  HrcNode_destroy(a);
  HrcNode_destroy(root);
}

TEST_F(HrcNodeTest, CleanupEmptiesTheNodeAndDestroysChildren) {
  HrcNode_ptr root = named("main", nullptr);
  HrcNode_set_lineno(root, 7);
  HrcNode_add_define(root, decl("d"));
  HrcNode_add_invar_assign_expr(root, assign("x", "y"));
  HrcNode_link_nodes(root, named("M", "a"));
  HrcNode_cleanup(root);
  EXPECT_EQ(HrcNode_get_lineno(root), 0);
  EXPECT_EQ(HrcNode_get_crude_name(root), Nil);
  EXPECT_EQ(HrcNode_get_symbols_num(root), 0);
  EXPECT_TRUE(HrcNode_is_leaf(root));
  EXPECT_TRUE(HrcNode_can_declare_assign(root, atom("x"), INVAR));
  HrcNode_add_define(root, decl("e"));
  EXPECT_EQ(HrcNode_get_defines_num(root), 1);
  HrcNode_destroy(root);
}

TEST_F(HrcNodeTest, DeepHierarchiesAreWalkedWithoutRecursion) {
  HrcNode_ptr root = named("main", nullptr);
  HrcNode_ptr n = root;
  for (int i = 0; i < 50000; ++i) {
    HrcNode_ptr child = named("M", "m");
    HrcNode_link_nodes(n, child);
    n = child;
  }
  EXPECT_EQ(HrcNode_find_hrc_node_by_mod_type(root, atom("Z")), nullptr);
  HrcNode_ptr copy = HrcNode_recursive_copy(root);
  HrcNode_destroy_recur(copy);
  HrcNode_destroy_recur(root);
}

TEST_F(HrcNodeTest, PackageKeepsAnEmptyRootInTheEnvironment) {
  Hrc_init(env);
  auto root = HRC_NODE(TesselEnv_get_value(env, ENV_HRC_HIERARCHY));
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(HrcNode_is_root(root));
  HrcNode_link_nodes(root, named("M", "a"));
  Hrc_quit(env);
  EXPECT_EQ(TesselEnv_get_value(env, ENV_HRC_HIERARCHY), nullptr);
}

} // namespace
