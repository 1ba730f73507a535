// Node sets: insertion order, functional updates, frozen sharing with copy
// on write, the set algebra and the conversions to and from expressions.
#include "../node/node_fixture.h"

#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/set/Set.h"

#include <string>
#include <vector>

namespace {

class SetTest : public NodeEnvTest {
protected:
  SetTest() {
    set_pkg_init();
    a = atom("a");
    b = atom("b");
    c = atom("c");
  }
  ~SetTest() override { set_pkg_quit(); }

  static std::vector<node_ptr> members(Set_t s) {
    std::vector<node_ptr> v;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      v.push_back(Set_GetMember(s, it));
    return v;
  }
  Set_t make(std::initializer_list<node_ptr> elems) {
    Set_t s = Set_MakeEmpty();
    for (node_ptr e : elems)
      s = Set_AddMember(s, e);
    return s;
  }
  node_ptr number(int i) { return NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(i), Nil); }

  node_ptr a, b, c;
  using V = std::vector<node_ptr>;
};

TEST_F(SetTest, KeepsInsertionOrderAndConvertsBack) {
  Set_t s = Set_Make(list({a, b, a}));
  EXPECT_EQ(members(s), (V{a, b}));
  EXPECT_EQ(elements(Set_Set2Node(s, nodemgr)), (V{b, a}));
  Set_t abc = Set_AddMember(s, c);
  EXPECT_EQ(Set_Set2Union(abc, nodemgr),
            NodeMgr_find_node(nodemgr, UNION, c, NodeMgr_find_node(nodemgr, UNION, b, a)));
  EXPECT_EQ(Set_Set2Union(nullptr, nodemgr), Nil);
  EXPECT_TRUE(NodeList_is_empty(Set_Set2List(nullptr)));
  EXPECT_EQ(NodeList_get_length(Set_Set2List(abc)), 3);
  Set_t rest = Set_GetRest(abc, Set_GetNextIter(Set_GetFirstIter(abc)));
  EXPECT_EQ(members(rest), (V{b, c}));
  Set_ReleaseSet(rest);
  Set_ReleaseSet(abc);
}

TEST_F(SetTest, FrozenSetsAreCopiedOnWrite) {
  // Count 2: adding gives a new unfrozen set, the frozen one keeps one holder.
  Set_t frozen = Set_Freeze(make({a}));
  Set_t held = Set_Copy(frozen);
  EXPECT_EQ(held, frozen);
  Set_t changed = Set_AddMember(held, b);
  EXPECT_NE(changed, frozen);
  EXPECT_FALSE(Set_IsFrozen(changed));
  EXPECT_EQ(members(frozen), (V{a}));
  // Adding a member already there changes nothing, frozen or not.
  EXPECT_EQ(Set_AddMember(frozen, a), frozen);
  // Count 1: the frozen set is given up (freed) and a new set returned.
  Set_t last = Set_RemoveMember(frozen, a);
  EXPECT_EQ(last, nullptr);
  Set_ReleaseSet(changed);

  // Two releases after one copy free a frozen set.
  Set_t f = Set_Freeze(make({a, b}));
  Set_t g = Set_Copy(f);
  Set_ReleaseSet(g);
  EXPECT_TRUE(Set_IsMember(f, b));
  Set_ReleaseSet(f);

  // The union of the empty set and a frozen set shares the frozen set.
  Set_t h = Set_Freeze(make({c}));
  Set_t u = Set_Union(Set_MakeEmpty(), h);
  EXPECT_EQ(u, h);
  Set_ReleaseSet(u);
  Set_ReleaseSet(h);
  EXPECT_EQ(Set_Freeze(nullptr), nullptr);
  EXPECT_FALSE(Set_IsFrozen(nullptr));
}

TEST_F(SetTest, Algebra) {
  Set_t abc = make({a, b, c});
  Set_t ca = make({c, a});
  Set_t inter = Set_Intersection(Set_Copy(abc), ca);
  EXPECT_EQ(members(inter), (V{a, c}));
  Set_ReleaseSet(inter);
  EXPECT_EQ(Set_Intersection(Set_Copy(abc), nullptr), nullptr);

  Set_t diff = Set_Difference(Set_Copy(abc), ca);
  EXPECT_EQ(members(diff), (V{b}));
  EXPECT_TRUE(Set_IsSingleton(diff));
  EXPECT_EQ(Set_Difference(diff, abc), nullptr); // became empty

  Set_t uni = Set_Union(Set_Copy(ca), abc);
  EXPECT_EQ(members(uni), (V{c, a, b}));
  EXPECT_TRUE(Set_Equals(uni, abc));
  EXPECT_TRUE(Set_Contains(abc, ca));
  EXPECT_FALSE(Set_Contains(ca, abc));
  EXPECT_TRUE(Set_Contains(ca, nullptr));
  EXPECT_TRUE(Set_Contains(nullptr, nullptr));
  EXPECT_TRUE(Set_Equals(nullptr, nullptr));
  EXPECT_TRUE(Set_Intersects(ca, abc));
  EXPECT_FALSE(Set_Intersects(ca, nullptr));
  EXPECT_EQ(Set_GiveCardinality(nullptr), 0);
  EXPECT_FALSE(Set_IsSingleton(nullptr));

  // A frozen intersection operand loses exactly one hold.
  Set_t frozen = Set_Freeze(Set_Copy(abc));
  Set_t keep = Set_Copy(frozen);
  Set_t r = Set_Intersection(frozen, ca);
  EXPECT_EQ(members(r), (V{a, c}));
  EXPECT_EQ(members(keep), (V{a, b, c}));
  Set_ReleaseSet(r);
  Set_ReleaseSet(keep);

  for (Set_t s : {abc, ca, uni})
    Set_ReleaseSet(s);
}

TEST_F(SetTest, FromUnionAddsLeavesAndRanges) {
  node_ptr x = atom("x");
  node_ptr range = NodeMgr_find_node(nodemgr, TWODOTS, number(1), number(3));
  node_ptr expr =
      NodeMgr_find_node(nodemgr, UNION, range, NodeMgr_find_node(nodemgr, UNION, x, number(5)));
  Set_t s = Set_MakeFromUnion(nodemgr, expr);
  EXPECT_EQ(members(s), (V{number(1), number(2), number(3), x, number(5)}));
  Set_ReleaseSet(s);
  EXPECT_EQ(Set_MakeFromUnion(nodemgr, NodeMgr_find_node(nodemgr, TWODOTS, number(3), number(1))),
            nullptr);

  // A deep chain of unions does not recurse on the call stack.
  node_ptr deep = number(0);
  for (int i = 1; i < 200000; ++i)
    deep = NodeMgr_find_node(nodemgr, UNION, deep, number(i % 7));
  Set_t d = Set_MakeFromUnion(nodemgr, deep);
  EXPECT_EQ(Set_GiveCardinality(d), 7);
  Set_ReleaseSet(d);
}

TEST_F(SetTest, SetsOfSetsReleaseTheirMembers) {
  Set_t inner = make({a});
  Set_t outer = Set_MakeSingleton(reinterpret_cast<node_ptr>(inner));
  Set_ReleaseSetOfSet(outer); // frees inner too (checked by the sanitizer build)
}

TEST_F(SetTest, PrintsMembersInBraces) {
  FILE* f = std::tmpfile();
  Set_PrintSet(nullptr, f, nullptr, nullptr, nullptr);
  Set_t s = make({a, b});
  Set_PrintSet(
      nullptr, f, s,
      [](FILE* out, node_ptr m, void*) {
        std::fputs(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(m))), out);
      },
      nullptr);
  std::rewind(f);
  char buf[64] = {0};
  std::fgets(buf, sizeof buf, f);
  EXPECT_STREQ(buf, "{}{a, b}");
  std::fclose(f);
  Set_ReleaseSet(s);
}

} // namespace
