// Reordering: every method preserves every referenced function and the
// reference bookkeeping; sifting finds the good order of the classic
// pairwise-conjunction function; fixed groups move as blocks; invalid method
// codes are refused; shuffling imposes an order; automatic reordering fires
// on growth.
#include "dd_fixture.h"

#include <algorithm>

using namespace ddtest;

namespace {

bool levelsContiguous(DdManager* dd, int firstIndex, int size) {
  int base = Cudd_ReadPerm(dd, firstIndex);
  for (int i = 1; i < size; ++i) {
    if (Cudd_ReadPerm(dd, firstIndex + i) != base + i) return false;
  }
  return true;
}

class EveryMethod : public ::testing::TestWithParam<int> {};

TEST_P(EveryMethod, PreservesFunctionsAndHonoursFixedGroups) {
  const int n = 10;
  DdManager* dd = makeManager(n);
  std::mt19937 rng(99 + GetParam());
  std::vector<Fn> fns;
  for (int i = 0; i < 8; ++i)
    fns.push_back(randomFn(dd, n, rng, 6));
  DdNode* pf = pairs(dd, n / 2);
  TT ptt = ttOf(dd, pf, n);
  ASSERT_NE(Cudd_MakeTreeNode(dd, 3, 3, MTR_FIXED), nullptr);
  ASSERT_NE(Cudd_MakeTreeNode(dd, 7, 2, MTR_FIXED), nullptr);
  long before = Cudd_ReadKeys(dd);
  (void)before;
  ASSERT_EQ(Cudd_ReduceHeap(dd, static_cast<Cudd_ReorderingType>(GetParam()), 1), 1);
  EXPECT_EQ(Cudd_ReadReorderings(dd), 1);
  for (const Fn& f : fns) {
    EXPECT_TRUE(ttOf(dd, f.bdd, n) == f.tt);
  }
  EXPECT_TRUE(ttOf(dd, pf, n) == ptt);
  EXPECT_TRUE(levelsContiguous(dd, 3, 3));
  EXPECT_TRUE(levelsContiguous(dd, 7, 2));
  // The tree follows its groups to their new levels.
  MtrNode* tree = Cudd_ReadTree(dd);
  for (MtrNode* g = tree->child; g != nullptr; g = g->younger) {
    EXPECT_EQ(static_cast<int>(g->low), Cudd_ReadPerm(dd, static_cast<int>(g->index)));
  }
  // Operations still work on the new order.
  DdNode* r = Cudd_bddAnd(dd, fns[0].bdd, fns[1].bdd);
  Cudd_Ref(r);
  EXPECT_TRUE(ttOf(dd, r, n) == (fns[0].tt & fns[1].tt));
  Cudd_RecursiveDeref(dd, r);
  for (const Fn& f : fns)
    Cudd_RecursiveDeref(dd, f.bdd);
  Cudd_RecursiveDeref(dd, pf);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

INSTANTIATE_TEST_SUITE_P(Methods, EveryMethod,
                         ::testing::Values(0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                           17, 18, 19, 21));

TEST(Reorder, SiftingShrinksTheInterleavingFunction) {
  const int k = 8;
  DdManager* dd = makeManager(2 * k);
  DdNode* f = pairs(dd, k);
  int bad = Cudd_DagSize(f);
  for (Cudd_ReorderingType m : {CUDD_REORDER_SIFT, CUDD_REORDER_WINDOW3_CONV}) {
    ASSERT_EQ(Cudd_ReduceHeap(dd, m, 1), 1);
  }
  int good = Cudd_DagSize(f);
  EXPECT_LT(good, bad / 4) << bad << " -> " << good;
  EXPECT_LE(good, 2 * k + 2);
  Cudd_RecursiveDeref(dd, f);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

TEST(Reorder, InvalidMethodsAreRefusedWhereTheyAreSet) {
  DdManager* dd = makeManager(4);
  Cudd_ReorderingType m;
  Cudd_ReorderingStatus(dd, &m);
  for (int code : {-1, 20, 22, 100}) {
    auto bad = static_cast<Cudd_ReorderingType>(code);
    EXPECT_EQ(Cudd_AutodynEnable(dd, bad), 0) << code;
    EXPECT_EQ(Cudd_AutodynEnableZdd(dd, bad), 0) << code;
    EXPECT_EQ(Cudd_ReduceHeap(dd, bad, 1), 0) << code;
  }
  Cudd_ReorderingType after;
  EXPECT_EQ(Cudd_ReorderingStatus(dd, &after), 0);
  EXPECT_EQ(after, m);
  // Enabling records the method; disabling keeps it; "same" keeps it too.
  EXPECT_EQ(Cudd_AutodynEnable(dd, CUDD_REORDER_WINDOW2), 1);
  Cudd_AutodynDisable(dd);
  EXPECT_EQ(Cudd_ReorderingStatus(dd, &after), 0);
  EXPECT_EQ(after, CUDD_REORDER_WINDOW2);
  EXPECT_EQ(Cudd_AutodynEnable(dd, CUDD_REORDER_SAME), 1);
  EXPECT_EQ(Cudd_ReorderingStatus(dd, &after), 1);
  EXPECT_EQ(after, CUDD_REORDER_WINDOW2);
  EXPECT_EQ(Cudd_ReduceHeap(dd, CUDD_REORDER_NONE, 1), 1);
  Cudd_Quit(dd);
}

TEST(Reorder, ShuffleImposesTheOrder) {
  const int n = 8;
  DdManager* dd = makeManager(n);
  std::mt19937 rng(5);
  Fn f = randomFn(dd, n, rng, 7);
  std::vector<int> order(n);
  for (int l = 0; l < n; ++l)
    order[l] = n - 1 - l;
  std::shuffle(order.begin(), order.end(), rng);
  ASSERT_EQ(Cudd_ShuffleHeap(dd, order.data()), 1);
  for (int l = 0; l < n; ++l) {
    EXPECT_EQ(Cudd_ReadInvPerm(dd, l), order[l]);
  }
  EXPECT_TRUE(ttOf(dd, f.bdd, n) == f.tt);
  order[0] = order[1];
  EXPECT_EQ(Cudd_ShuffleHeap(dd, order.data()), 0);
  Cudd_RecursiveDeref(dd, f.bdd);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

// Operations, releases that leave dead nodes, and shuffles (to a new order
// and to the order there is) in turn: no result read from the computed
// table outlives the nodes it names, whether a shuffle had entries to drop
// or found the table already empty.
TEST(Reorder, ComputedResultsStayRightAcrossShuffles) {
  const int n = 8;
  DdManager* dd = makeManager(n);
  std::mt19937 rng(11);
  Fn f = randomFn(dd, n, rng, 6);
  std::vector<int> order(n);
  for (int round = 0; round < 40; ++round) {
    Fn g = randomFn(dd, n, rng, 6);
    DdNode* both = Cudd_bddAnd(dd, f.bdd, g.bdd);
    Cudd_Ref(both);
    DdNode* either = Cudd_bddOr(dd, f.bdd, g.bdd);
    Cudd_Ref(either);
    ASSERT_TRUE(ttOf(dd, both, n) == (f.tt & g.tt)) << round;
    ASSERT_TRUE(ttOf(dd, either, n) == (f.tt | g.tt)) << round;
    Cudd_RecursiveDeref(dd, g.bdd);
    Cudd_RecursiveDeref(dd, either);
    for (int l = 0; l < n; ++l)
      order[l] = Cudd_ReadInvPerm(dd, l);
    if (round % 3 != 0) std::shuffle(order.begin(), order.end(), rng);
    ASSERT_EQ(Cudd_ShuffleHeap(dd, order.data()), 1);
    for (int l = 0; l < n; ++l) {
      ASSERT_EQ(Cudd_ReadInvPerm(dd, l), order[l]);
    }
    if (round % 2 == 0) { // again: no move
      ASSERT_EQ(Cudd_ShuffleHeap(dd, order.data()), 1);
    }
    ASSERT_TRUE(ttOf(dd, both, n) == (f.tt & g.tt)) << round;
    Cudd_RecursiveDeref(dd, f.bdd);
    f = Fn{both, f.tt & g.tt};
    if (Cudd_IsConstant(f.bdd)) {
      Cudd_RecursiveDeref(dd, f.bdd);
      f = randomFn(dd, n, rng, 6);
    }
  }
  Cudd_RecursiveDeref(dd, f.bdd);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

// A shuffle that rewrites no node (it moves variables past those no node
// links them to) neither collects nor empties the computed table: the
// results it holds stay right and are found again. A node whose child goes
// above it makes the shuffle collect first, a dead node as well as a live
// one: a dead node's children would be freed by its rewrite while the
// table still names them.
TEST(Reorder, ShufflesRewritingNoNodeKeepTheComputedTable) {
  struct Case {
    const char* what;
    std::vector<int> order;
    bool kill_link; // the only node linking x0 to x1 is dead at the shuffle
    bool collects;
  };
  const Case cases[] = {
      {"unused variables placed among the used ones", {0, 4, 1, 5, 2, 6, 3, 7}, false, false},
      {"unused variables placed on top", {6, 7, 4, 5, 0, 1, 2, 3}, true, false},
      {"x1 above x0, linked by a live node", {1, 0, 2, 3, 4, 5, 6, 7}, false, true},
      {"x1 above x0, linked by a dead node only", {1, 0, 2, 3, 4, 5, 6, 7}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = 8;
    DdManager* dd = makeManager(n);
    std::mt19937 rng(5);
    // Functions over x2, x3 only, and the link x0 & x1.
    std::vector<Fn> fns;
    for (int i = 0; i < 4; ++i) {
      Fn f = randomFn(dd, 2, rng, 4);
      DdNode* g = Cudd_bddPermute(dd, f.bdd, std::vector<int>{2, 3, 0, 1, 4, 5, 6, 7}.data());
      Cudd_Ref(g);
      Cudd_RecursiveDeref(dd, f.bdd);
      fns.push_back({g, ttOf(dd, g, n)});
    }
    DdNode* link = Cudd_bddAnd(dd, Cudd_bddIthVar(dd, 0), Cudd_bddIthVar(dd, 1));
    Cudd_Ref(link);
    const TT link_tt = ttOf(dd, link, n);
    DdNode* both = Cudd_bddAnd(dd, fns[0].bdd, fns[1].bdd);
    Cudd_Ref(both);
    DdNode* either = Cudd_bddOr(dd, fns[2].bdd, link);
    Cudd_Ref(either);
    const TT either_tt = fns[2].tt | link_tt;
    if (c.kill_link) {
      Cudd_RecursiveDeref(dd, either);
      Cudd_RecursiveDeref(dd, link);
    }
    const int collections = Cudd_ReadGarbageCollections(dd);
    const long dead = Cudd_ReadDead(dd);
    std::vector<int> order = c.order;
    ASSERT_EQ(Cudd_ShuffleHeap(dd, order.data()), 1);
    for (int l = 0; l < n; ++l) {
      ASSERT_EQ(Cudd_ReadInvPerm(dd, l), order[l]);
    }
    EXPECT_EQ(Cudd_ReadGarbageCollections(dd) != collections, c.collects);
    if (!c.collects) {
      EXPECT_EQ(Cudd_ReadDead(dd), dead);
    }
    // Nodes made now take the memory of any freed one.
    for (int i = 0; i < 6; ++i) {
      Fn g = randomFn(dd, n, rng, 6);
      EXPECT_TRUE(ttOf(dd, g.bdd, n) == g.tt);
      Cudd_RecursiveDeref(dd, g.bdd);
    }
    DdNode* again = Cudd_bddAnd(dd, fns[0].bdd, fns[1].bdd);
    EXPECT_EQ(again, both);
    EXPECT_TRUE(ttOf(dd, again, n) == (fns[0].tt & fns[1].tt));
    if (c.kill_link) {
      link = Cudd_bddAnd(dd, Cudd_bddIthVar(dd, 0), Cudd_bddIthVar(dd, 1));
      Cudd_Ref(link);
      either = Cudd_bddOr(dd, fns[2].bdd, link);
      Cudd_Ref(either);
    }
    EXPECT_TRUE(ttOf(dd, link, n) == link_tt);
    EXPECT_TRUE(ttOf(dd, either, n) == either_tt);
    Cudd_RecursiveDeref(dd, either);
    Cudd_RecursiveDeref(dd, link);
    Cudd_RecursiveDeref(dd, both);
    for (const Fn& f : fns)
      Cudd_RecursiveDeref(dd, f.bdd);
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
  }
}

// A shuffle that moves only the lowest levels of a large store looks at
// their nodes only: a live node linking the two moved variables still
// makes it collect and rewrite, and without one nothing is collected;
// every function keeps its truth table.
TEST(Reorder, ShufflesOfTheLowestLevelsFindTheNodesTheyRewrite) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a live node links x10 to x11" : "nothing links x10 to x11");
    const int n = 12;
    DdManager* dd = makeManager(n);
    std::mt19937 rng(11);
    std::vector<Fn> fns;
    for (int i = 0; i < 24; ++i)
      fns.push_back(randomFn(dd, 8, rng, 7)); // over x0..x7: the bulk of the store
    DdNode* low = linked ? Cudd_bddAnd(dd, Cudd_bddIthVar(dd, 10), Cudd_bddIthVar(dd, 11))
                         : Cudd_bddIthVar(dd, 11);
    Cudd_Ref(low);
    const TT low_tt = ttOf(dd, low, n);
    std::vector<int> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10};
    ASSERT_LT(8 * 4, Cudd_ReadKeys(dd)); // the moved levels hold a small part
    const int collections = Cudd_ReadGarbageCollections(dd);
    ASSERT_EQ(Cudd_ShuffleHeap(dd, order.data()), 1);
    for (int l = 0; l < n; ++l)
      ASSERT_EQ(Cudd_ReadInvPerm(dd, l), order[l]);
    EXPECT_EQ(Cudd_ReadGarbageCollections(dd) != collections, linked);
    EXPECT_TRUE(ttOf(dd, low, n) == low_tt);
    for (const Fn& f : fns) {
      TT wide(n);
      for (size_t a = 0; a < wide.size(); ++a)
        wide.set(a, f.tt.get(a & 0xff));
      EXPECT_TRUE(ttOf(dd, f.bdd, n) == wide);
      Cudd_RecursiveDeref(dd, f.bdd);
    }
    Cudd_RecursiveDeref(dd, low);
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
  }
}

TEST(Reorder, DissolvedGroupsNoLongerBindVariables) {
  DdManager* dd = makeManager(6);
  MtrNode* g = Cudd_MakeTreeNode(dd, 1, 3, MTR_FIXED);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Cudd_MakeTreeNode(dd, 2, 3, MTR_FIXED), nullptr); // crosses the border
  MtrNode* inner = Cudd_MakeTreeNode(dd, 2, 2, MTR_FIXED);    // nests
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->parent, g);
  EXPECT_NE(Mtr_DissolveGroup(g), nullptr);
  EXPECT_EQ(inner->parent, Cudd_ReadTree(dd));
  EXPECT_EQ(Mtr_DissolveGroup(Cudd_ReadTree(dd)), nullptr);
  Cudd_Quit(dd);
}

TEST(Reorder, AutomaticReorderingFiresOnGrowthAndKeepsResults) {
  const int k = 12;
  DdManager* dd = makeManager(2 * k);
  Cudd_AutodynEnable(dd, CUDD_REORDER_SIFT);
  std::vector<DdNode*> fs;
  for (int round = 0; round < 3; ++round)
    fs.push_back(pairs(dd, k));
  EXPECT_GT(Cudd_ReadReorderings(dd), 0);
  EXPECT_LT(Cudd_DagSize(fs[0]), 100);
  std::mt19937 rng(11);
  for (int s = 0; s < 2000; ++s) {
    size_t a = rng() & ((size_t(1) << (2 * k)) - 1);
    bool want = false;
    for (int i = 0; i < k; ++i)
      want |= ((a >> i) & 1) && ((a >> (i + k)) & 1);
    for (DdNode* f : fs) {
      ASSERT_EQ(evalBdd(dd, f, a), want);
    }
  }
  for (DdNode* f : fs) {
    EXPECT_EQ(f, fs[0]);
  }
  for (DdNode* f : fs)
    Cudd_RecursiveDeref(dd, f);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

TEST(Reorder, AddsSurviveReordering) {
  DdManager* dd = makeManager(6);
  DdNode* x[6];
  for (int i = 0; i < 6; ++i) {
    x[i] = Cudd_addIthVar(dd, i);
    Cudd_Ref(x[i]);
  }
  DdNode* two = Cudd_addConst(dd, leaf(L_NUM2));
  Cudd_Ref(two);
  DdNode* f = Cudd_addIte(dd, Cudd_addAnd(dd, x[0], x[5]), two, Cudd_addOr(dd, x[1], x[4]));
  Cudd_Ref(f);
  std::vector<CUDD_VALUE_TYPE> before;
  for (size_t a = 0; a < 64; ++a)
    before.push_back(evalAdd(f, a));
  int rev[6] = {5, 4, 3, 2, 1, 0};
  ASSERT_EQ(Cudd_ShuffleHeap(dd, rev), 1);
  ASSERT_EQ(Cudd_ReduceHeap(dd, CUDD_REORDER_SIFT_CONVERGE, 1), 1);
  for (size_t a = 0; a < 64; ++a) {
    EXPECT_EQ(evalAdd(f, a), before[a]);
  }
  Cudd_RecursiveDeref(dd, f);
  Cudd_RecursiveDeref(dd, two);
  for (DdNode* v : x)
    Cudd_RecursiveDeref(dd, v);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

} // namespace

namespace {

TEST(Reorder, GroupSiftingKeepsSymmetricVariablesTogether) {
  // Majority-like function symmetric in x0, x3, x6, spread over the order
  // between unrelated variables.
  DdManager* dd = makeManager(9);
  auto x = [&](int i) { return Cudd_bddIthVar(dd, i); };
  DdNode* f = Cudd_bddOr(dd, Cudd_bddAnd(dd, x(0), x(3)),
                         Cudd_bddOr(dd, Cudd_bddAnd(dd, x(3), x(6)), Cudd_bddAnd(dd, x(0), x(6))));
  Cudd_Ref(f);
  DdNode* g = Cudd_bddXor(dd, Cudd_bddAnd(dd, x(1), x(2)), Cudd_bddAnd(dd, x(4), x(8)));
  Cudd_Ref(g);
  DdNode* h = Cudd_bddAnd(dd, f, g);
  Cudd_Ref(h);
  TT want = ttOf(dd, h, 9);
  ASSERT_EQ(Cudd_ReduceHeap(dd, CUDD_REORDER_GROUP_SIFT_CONV, 1), 1);
  EXPECT_TRUE(ttOf(dd, h, 9) == want);
  for (DdNode* d : {f, g, h})
    Cudd_RecursiveDeref(dd, d);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

} // namespace

// Shuffles that keep the top of the order and move what lies below, with a
// tree of nested groups above, across and below the first level moved:
// fresh variables lifted into the middle (no node rewritten), used ones
// swapped inside a group and across groups. Each group starts at the
// first level its variables take, with that level's index, the children
// of each group stay in increasing order, every function keeps its truth
// table, and group sifting afterwards still works.
TEST(Reorder, ShufflesBelowTheTopKeepTheGroupTreeInStep) {
  const int n = 14;
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 10, 11, 3, 4, 5, 6, 7, 8, 9, 12, 13}, // fresh pair lifted into the middle
      {0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 11, 12, 13}, // a swap inside a nested group
      {0, 1, 2, 3, 4, 5, 6, 12, 13, 7, 8, 9, 10, 11}, // fresh pair lifted past used ones
      {0, 1, 2, 8, 9, 5, 6, 3, 4, 7, 10, 11, 12, 13}, // used variables across groups
  };
  for (const std::vector<int>& wanted : orders) {
    DdManager* dd = makeManager(n);
    std::mt19937 rng(23);
    std::vector<Fn> fns;
    for (int i = 0; i < 6; ++i)
      fns.push_back(randomFn(dd, 10, rng, 6));
    struct Group {
      int low;
      int size;
      unsigned type;
      MtrNode* node = nullptr;
    };
    std::vector<Group> groups = {{0, 3, MTR_FIXED}, {3, 5, MTR_DEFAULT}, {3, 2, MTR_FIXED},
                                 {5, 2, MTR_FIXED}, {10, 2, MTR_FIXED},  {12, 2, MTR_DEFAULT}};
    for (Group& g : groups) {
      g.node = Cudd_MakeTreeNode(dd, static_cast<unsigned>(g.low), static_cast<unsigned>(g.size),
                                 g.type);
      ASSERT_NE(g.node, nullptr);
    }
    std::vector<int> order = wanted;
    ASSERT_EQ(Cudd_ShuffleHeap(dd, order.data()), 1);
    for (int l = 0; l < n; ++l)
      ASSERT_EQ(Cudd_ReadInvPerm(dd, l), wanted[static_cast<size_t>(l)]);
    for (const Group& g : groups) {
      // The variables were indices low..low+size-1 (the order was the identity).
      int first = n;
      for (int i = g.low; i < g.low + g.size; ++i)
        first = std::min(first, Cudd_ReadPerm(dd, i));
      EXPECT_EQ(static_cast<int>(g.node->low), first) << "group of index " << g.low;
      EXPECT_EQ(static_cast<int>(g.node->index), Cudd_ReadInvPerm(dd, first));
    }
    std::vector<MtrNode*> stack{Cudd_ReadTree(dd)};
    while (!stack.empty()) {
      MtrNode* g = stack.back();
      stack.pop_back();
      MtrNode* last = nullptr;
      for (MtrNode* c = g->child; c != nullptr; c = c->younger) {
        if (last != nullptr) {
          EXPECT_LT(last->low, c->low);
        }
        EXPECT_EQ(c->elder, last);
        EXPECT_EQ(c->parent, g);
        last = c;
        stack.push_back(c);
      }
      EXPECT_EQ(g->youngest, last);
    }
    for (const Fn& f : fns)
      EXPECT_TRUE(ttOf(dd, f.bdd, 10) == f.tt);
    ASSERT_EQ(Cudd_ReduceHeap(dd, CUDD_REORDER_GROUP_SIFT, 1), 1);
    for (const Fn& f : fns) {
      EXPECT_TRUE(ttOf(dd, f.bdd, 10) == f.tt);
      Cudd_RecursiveDeref(dd, f.bdd);
    }
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
  }
}

// A variable inserted at a level moves the levels below it with dead nodes
// still in the store and results of earlier operations in the computed
// table: every kept function, every repeated operation and the reference
// bookkeeping stay right.
TEST(Reorder, NewVariableAtALevelKeepsFunctionsAndOperations) {
  const int n = 9;
  for (int level : {0, 3, n}) {
    SCOPED_TRACE(level);
    DdManager* dd = makeManager(n);
    std::mt19937 rng(17 + level);
    std::vector<Fn> fns;
    for (int i = 0; i < 8; ++i)
      fns.push_back(randomFn(dd, n, rng, 6));
    // Results left dead, but in the computed table.
    for (size_t i = 0; i + 1 < fns.size(); ++i) {
      DdNode* r = Cudd_bddAnd(dd, fns[i].bdd, fns[i + 1].bdd);
      Cudd_Ref(r);
      Cudd_RecursiveDeref(dd, r);
      r = Cudd_bddXor(dd, fns[i].bdd, fns[i + 1].bdd);
      Cudd_Ref(r);
      Cudd_RecursiveDeref(dd, r);
    }
    ASSERT_GT(Cudd_ReadDead(dd), 0);
    DdNode* v = Cudd_addNewVarAtLevel(dd, level);
    ASSERT_NE(v, nullptr);
    Cudd_Ref(v);
    EXPECT_EQ(Cudd_ReadPerm(dd, n), level);
    for (const Fn& f : fns) {
      EXPECT_TRUE(ttOf(dd, f.bdd, n) == f.tt);
    }
    for (size_t i = 0; i + 1 < fns.size(); ++i) {
      DdNode* r = Cudd_bddAnd(dd, fns[i].bdd, fns[i + 1].bdd);
      Cudd_Ref(r);
      EXPECT_TRUE(ttOf(dd, r, n) == (fns[i].tt & fns[i + 1].tt));
      Cudd_RecursiveDeref(dd, r);
      r = Cudd_bddXor(dd, fns[i].bdd, fns[i + 1].bdd);
      Cudd_Ref(r);
      EXPECT_TRUE(ttOf(dd, r, n) == (fns[i].tt ^ fns[i + 1].tt));
      Cudd_RecursiveDeref(dd, r);
    }
    Cudd_RecursiveDeref(dd, v);
    for (const Fn& f : fns)
      Cudd_RecursiveDeref(dd, f.bdd);
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
  }
}
