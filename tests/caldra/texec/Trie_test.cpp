// Tries of names and interval sets of integers, the containers of the
// trace-executor writer.
#include "caldra/core/texec/Trie.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnv.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The walk as text: "<c,depth[,word]" before the children, ">" after.
std::string walk_text(Trie_ptr t) {
  std::string s;
  Trie_callback_iterate(
      t,
      [&](char c, int depth, bool ends, const char* word) {
        s += "<" + std::string(1, c) + std::to_string(depth);
        if (ends) s += std::string(",") + word;
      },
      [&](char, int, bool, const char*) { s += ">"; });
  return s;
}

std::vector<std::pair<int, int>> intervals(IntervalTree_ptr t) {
  std::vector<std::pair<int, int>> out;
  IntervalTree_for_each_interval(t, [&](int lo, int hi) { out.emplace_back(lo, hi); });
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Trie, ContainsExactlyTheInsertedWordsAndWalksInCharacterOrder) {
  Trie_ptr t = Trie_create();
  EXPECT_FALSE(Trie_contains(t, "x"));
  EXPECT_EQ(walk_text(t), ""); // an empty trie is not walked
  char xy[] = "xy";
  char x[] = "x";
  char b[] = "b";
  Trie_insert(t, xy);
  Trie_insert(t, xy); // twice: one path
  EXPECT_TRUE(Trie_contains(t, "xy"));
  EXPECT_FALSE(Trie_contains(t, "x")); // a proper prefix only once inserted
  EXPECT_FALSE(Trie_contains(t, "xyz"));
  EXPECT_FALSE(Trie_contains(t, ""));
  Trie_insert(t, x);
  Trie_insert(t, b);
  EXPECT_TRUE(Trie_contains(t, "x"));
  // The prefix's end is reported at the inner node, before the longer
  // word's next character; siblings come in character order.
  EXPECT_EQ(walk_text(t), "<b0,b><x0,x<y1,xy>>");
  Trie_destroy(t, false);
}

TEST(Trie, LongWordsAreWalkedAndFreedWithoutRecursion) {
  Trie_ptr t = Trie_create();
  std::string long_word(200000, 'a');
  char* w = strdup(long_word.c_str());
  Trie_insert(t, w);
  EXPECT_TRUE(Trie_contains(t, long_word.c_str()));
  int pre = 0;
  int deepest = 0;
  Trie_callback_iterate(
      t,
      [&](char, int depth, bool, const char*) {
        ++pre;
        deepest = std::max(deepest, depth);
      },
      nullptr);
  EXPECT_EQ(pre, 200000);
  EXPECT_EQ(deepest, 199999);
  Trie_destroy(t, true);
}

TEST(IntervalTree, EdgeCases) {
  struct Case {
    std::vector<int> inserts;
    std::vector<std::pair<int, int>> expected;
    int query;
    int next_free;
  };
  const std::vector<Case> cases = {
      {{}, {{0, 0}}, 0, 1},
      {{1, 3, 2}, {{0, 3}}, 0, 4}, // 2 merges [0, 1] and [3, 3]
      {{-1}, {{-1, 0}}, -1, 1},    // extends below
      {{5, 7}, {{0, 0}, {5, 5}, {7, 7}}, 5, 6},
      {{5, 7, 6}, {{0, 0}, {5, 7}}, 2, 2}, // a number outside every interval
      {{-2, -1}, {{-2, 0}}, -2, 1},        // the root is merged into from below
      {{INT_MAX, INT_MIN}, {{INT_MIN, INT_MIN}, {0, 0}, {INT_MAX, INT_MAX}}, INT_MIN, INT_MIN + 1},
  };
  for (const Case& c : cases) {
    IntervalTree_ptr t = IntervalTree_create();
    for (int n : c.inserts)
      IntervalTree_insert(t, n);
    EXPECT_EQ(intervals(t), c.expected) << "after " << ::testing::PrintToString(c.inserts);
    EXPECT_EQ(IntervalTree_get_next_not_included_number(t, c.query), c.next_free);
    IntervalTree_destroy(t);
  }
}

// The intervals as TWODOTS nodes over NUMBER bounds, in preorder: a node,
// its left subtree, its right subtree (not sorted).
TEST(IntervalTree, IntervalsComeAsRangesInPreorder) {
  TesselEnv_ptr env = TesselEnv_create();
  NodeMgr_ptr nm = NodeMgr_create(env);
  IntervalTree_ptr t = IntervalTree_create();
  for (int n : {-1, 5, 3, 9, 10})
    IntervalTree_insert(t, n);
  NodeList_ptr list = IntervalTree_get_intervals(t, nm);
  std::vector<std::pair<int, int>> got;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr r = NodeList_get_elem_at(list, it);
    ASSERT_EQ(node_get_type(r), TWODOTS);
    ASSERT_EQ(node_get_type(car(r)), NUMBER);
    ASSERT_EQ(node_get_type(cdr(r)), NUMBER);
    got.emplace_back(node_get_int(car(r)), node_get_int(cdr(r)));
  }
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{-1, 0}, {5, 5}, {3, 3}, {9, 10}}));
  NodeList_destroy(list);
  IntervalTree_destroy(t);
  NodeMgr_destroy(nm);
  TesselEnv_destroy(env);
}

// Symbolic values are numbered as the writer numbers them: increasing,
// never 0 and never a numeric value.
TEST(IntervalTree, NumbersSymbolicValuesAroundTheNumericOnes) {
  IntervalTree_ptr t = IntervalTree_create();
  IntervalTree_insert(t, 3);
  std::vector<int> given;
  int r = -1;
  for (int i = 0; i < 3; ++i)
    given.push_back(r = IntervalTree_get_next_not_included_number(t, r + 1));
  EXPECT_EQ(given, (std::vector<int>{1, 2, 4}));
  IntervalTree_destroy(t);
}

TEST(IntervalTree, AgreesWithASetOnRandomSequences) {
  std::mt19937 rng(141);
  for (int round = 0; round < 10000; ++round) {
    IntervalTree_ptr t = IntervalTree_create();
    std::set<int> model{0};
    const int range = 4 + static_cast<int>(rng() % 60);
    const int ops = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < ops; ++i) {
      const int n = static_cast<int>(rng() % range) - range / 2;
      if (rng() % 3 != 0) {
        IntervalTree_insert(t, n);
        model.insert(n);
      } else {
        int expected = n;
        while (model.count(expected) != 0)
          ++expected;
        ASSERT_EQ(IntervalTree_get_next_not_included_number(t, n), expected)
            << "round " << round << " query " << n;
      }
    }
    // The intervals are the maximal runs of the set.
    std::vector<std::pair<int, int>> runs;
    for (int v : model) {
      if (!runs.empty() && runs.back().second == v - 1)
        runs.back().second = v;
      else
        runs.emplace_back(v, v);
    }
    ASSERT_EQ(intervals(t), runs) << "round " << round;
    IntervalTree_destroy(t);
  }
}

} // namespace
