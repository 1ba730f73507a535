// Instance contexts (joining a context with a name, finding the enclosing
// context) and the phase record of the model pipeline.
#include "../node/node_fixture.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"

namespace {

// Builds context nodes through the sharing lookup, so joined and popped contexts can be compared
// by pointer. A context is a left-nested chain of DOT nodes ending in Nil: a.x is DOT(DOT(Nil, a),
// x).
class ContextsTest : public NodeEnvTest {
protected:
  node_ptr mk(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodemgr, type, l, r); }
  node_ptr concat(node_ptr c, node_ptr n) { return CompileFlatten_concat_contexts(env, c, n); }
  node_ptr pop(node_ptr n) { return CompileFlatten_pop_context(env, n); }
};

TEST_F(ContextsTest, ConcatPrefixesTheInnermostLeftEnd) {
  node_ptr x = atom("x");
  node_ptr a = mk(DOT, Nil, atom("a"));
  node_ptr b = atom("b");
  node_ptr num3 = mk(NUMBER, NODE_FROM_INT(3), Nil);
  // Even an empty context wraps a bare name in DOT(Nil, x), so names come out in one form.
  EXPECT_EQ(mk(DOT, Nil, x), concat(Nil, x));
  EXPECT_EQ(mk(DOT, a, x), concat(a, mk(DOT, Nil, x)));
  EXPECT_EQ(mk(DOT, mk(DOT, a, b), x), concat(a, mk(DOT, b, x)));
  // For BIT and ARRAY the context goes into the left child and the index stays untouched. The BIT
  // index is a raw integer, not a node.
  EXPECT_EQ(mk(BIT, mk(DOT, a, x), NODE_FROM_INT(3)), concat(a, mk(BIT, x, NODE_FROM_INT(3))));
  EXPECT_EQ(mk(ARRAY, mk(DOT, a, x), num3), concat(a, mk(ARRAY, x, num3)));
  EXPECT_EQ(mk(DOT, a, num3), concat(a, num3));
  EXPECT_EQ(a, concat(a, Nil));
  EXPECT_EQ(Nil, concat(Nil, Nil));
  // equal arguments, fresh or shared, give the same node
  node_ptr fresh = NodeMgr_new_node(nodemgr, DOT, Nil, atom("a"));
  // The node fresh has the same content as a but another address, so the result may not depend on
  // which of the two was passed.
  EXPECT_EQ(concat(a, x), concat(fresh, x));
  NodeMgr_free_node(nodemgr, fresh);
}

TEST_F(ContextsTest, PopGivesTheEnclosingContext) {
  node_ptr a = mk(DOT, Nil, atom("a"));
  node_ptr ax = mk(DOT, a, atom("x"));
  EXPECT_EQ(a, pop(ax));
  EXPECT_EQ(Nil, pop(a));
  EXPECT_EQ(Nil, pop(atom("x")));
  EXPECT_EQ(Nil, pop(Nil));
  // An index is looked through first: popping a.x[1] gives a, not a.x.
  EXPECT_EQ(a, pop(mk(ARRAY, ax, mk(NUMBER, NODE_FROM_INT(1), Nil))));
  EXPECT_EQ(a, pop(mk(BIT, ax, NODE_FROM_INT(0))));
}

TEST(PhaseRecordTest, FlagsStartClearAndOnlyThreeUnset) {
  cmp_struct_ptr r = cmp_struct_init();
  using Get = int (*)(cmp_struct_ptr);
  using Set = void (*)(cmp_struct_ptr);
  // Pairing each getter with its setter lets one loop check every flag in the table.
  const std::pair<Get, Set> flags[] = {
      {cmp_struct_get_read_model, cmp_struct_set_read_model},
      {cmp_struct_get_hrc_built, cmp_struct_set_hrc_built},
      {cmp_struct_get_flatten_hrc, cmp_struct_set_flatten_hrc},
      {cmp_struct_get_encode_variables, cmp_struct_set_encode_variables},
      {cmp_struct_get_process_selector, cmp_struct_set_process_selector},
      {cmp_struct_get_build_frames, cmp_struct_set_build_frames},
      {cmp_struct_get_build_model, cmp_struct_set_build_model},
      {cmp_struct_get_build_flat_model, cmp_struct_set_build_flat_model},
      {cmp_struct_get_build_bool_model, cmp_struct_set_build_bool_model},
      {cmp_struct_get_bmc_init, cmp_struct_set_bmc_init},
      {cmp_struct_get_bmc_setup, cmp_struct_set_bmc_setup},
      {cmp_struct_get_fairness, cmp_struct_set_fairness},
      {cmp_struct_get_coi, cmp_struct_set_coi},
  };
  for (auto [get, set] : flags) {
    // Flags set in earlier rounds are still on here, so a setter that also touched a later flag
    // would fail this check. Setting twice must still read 1, which rules out a counter or a
    // toggle.
    EXPECT_EQ(0, get(r));
    set(r);
    set(r);
    EXPECT_EQ(1, get(r));
  }
  // Clearing these three must leave the others on; coi stands for them.
  cmp_struct_unset_read_model(r);
  cmp_struct_unset_bmc_init(r);
  cmp_struct_unset_bmc_setup(r);
  EXPECT_EQ(0, cmp_struct_get_read_model(r));
  EXPECT_EQ(0, cmp_struct_get_bmc_init(r));
  EXPECT_EQ(0, cmp_struct_get_bmc_setup(r));
  EXPECT_EQ(1, cmp_struct_get_coi(r));

  // A second record made and freed leaves the first as it was.
  cmp_struct_ptr second = cmp_struct_init();
  // The first record still has coi set, so a 0 here shows that the records share no state.
  EXPECT_EQ(0, cmp_struct_get_coi(second));
  cmp_struct_quit(second);
  EXPECT_EQ(1, cmp_struct_get_coi(r));
  cmp_struct_quit(r);
  // Quitting a null record must be harmless.
  cmp_struct_quit(nullptr);
}

} // namespace
