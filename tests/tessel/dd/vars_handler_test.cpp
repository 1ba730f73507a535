// The variable-block handler: sharing and nesting of requests, placement of
// physical blocks, release and promotion, dissolution, level updates after a
// forced sifting, repeated reserve/release cycles that must not pile up, and
// placement against a plain reference over a random run.
#include "dd_fixture.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

class VarsHandlerTest : public DdEnvTest {
protected:
  VarsHandlerTest() : vh(VarsHandler_get_instance(env)) {}

  // The forest as VarsHandler_print shows it.
  std::string forest() {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    VarsHandler_print(vh, f);
    std::fclose(f);
    std::string r(buf, len);
    std::free(buf);
    return r;
  }
  int groups() {
    std::string f = forest();
    return static_cast<int>(std::count(f.begin(), f.end(), '\n'));
  }
  VarsReservation_ptr reserve(int level, int size, int chunk, bool shared, int want_first) {
    int first = -7;
    VarsReservation_ptr r = VarsHandler_reserve_group(vh, level, size, chunk, shared, &first);
    EXPECT_EQ(first, want_first) << level << "+" << size;
    return r;
  }
  // The fixed blocks the package keeps, as "low+size" from its group tree.
  std::string blocks() {
    std::string r;
    MtrNode* root = Cudd_ReadTree(DDMgr_get_dd_manager(dd));
    std::vector<MtrNode*> todo;
    if (root != nullptr)
      for (MtrNode* c = root->child; c != nullptr; c = c->younger)
        todo.push_back(c);
    for (MtrNode* n : todo)
      r += std::to_string(n->low) + "+" + std::to_string(n->size) + " ";
    return r;
  }

  VarsHandler_ptr vh;
};

TEST_F(VarsHandlerTest, SharingNestingAndPlacement) {
  // The first block in a manager without variables starts at level 1.
  VarsReservation_ptr a = reserve(-1, 4, 0, true, 1);
  EXPECT_EQ(dd_get_size(dd), 5);
  EXPECT_EQ(forest(), "P 1-4 idx:1 chunk:0 (1 users: 0)\n");
  EXPECT_EQ(blocks(), "1+4 ");

  struct Request {
    int level, size, chunk;
    bool can_group;
  };
  const Request asks[] = {
      {1, 4, 0, true},  // the same group
      {2, 2, 0, true},  // nests inside
      {3, 4, 0, false}, // crosses the border
      {2, 2, 9, false}, // inside, another chunk
      {0, 1, 5, true},  // meets no group
  };
  for (const Request& r : asks)
    EXPECT_EQ(VarsHandler_can_group(vh, r.level, r.size, r.chunk), r.can_group)
        << r.level << "+" << r.size << " chunk " << r.chunk;

  VarsReservation_ptr same = reserve(1, 4, 0, true, 1);
  VarsReservation_ptr inner = reserve(2, 2, 0, true, 2);
  EXPECT_EQ(blocks(), "1+4 ") << "a logical group makes no package group";
  // Another chunk inside, and a crossing request, go to the first free place
  // from the level asked for: here new variables at the bottom.
  VarsReservation_ptr other = reserve(2, 2, 9, true, 5);
  VarsReservation_ptr crossing = reserve(3, 4, 0, true, 7);
  EXPECT_EQ(dd_get_size(dd), 11);
  // Room before the first group is used.
  VarsReservation_ptr front = reserve(0, 1, 3, false, 0);
  EXPECT_EQ(forest(), "P 0-0 idx:0 chunk:3 (1 users: 5)\n"
                      "P 1-4 idx:1 chunk:0 (2 users: 0 1)\n"
                      "  L 2-3 idx:2 chunk:0 (1 users: 2)\n"
                      "P 5-6 idx:5 chunk:9 (1 users: 3)\n"
                      "P 7-10 idx:7 chunk:0 (1 users: 4)\n");

  // Releasing one of two users keeps the group; the last one removes it,
  // dissolves its block and promotes its sub-group with its user.
  EXPECT_FALSE(VarsHandler_release_group(vh, same));
  EXPECT_TRUE(VarsHandler_release_group(vh, a));
  EXPECT_EQ(forest(), "P 0-0 idx:0 chunk:3 (1 users: 5)\n"
                      "L 2-3 idx:2 chunk:0 (1 users: 2)\n"
                      "P 5-6 idx:5 chunk:9 (1 users: 3)\n"
                      "P 7-10 idx:7 chunk:0 (1 users: 4)\n");
  EXPECT_EQ(blocks(), "0+1 5+2 7+4 ");
  for (VarsReservation_ptr r : {inner, other, crossing, front})
    EXPECT_TRUE(VarsHandler_release_group(vh, r));
  EXPECT_EQ(forest(), "");
  EXPECT_EQ(blocks(), "");
}

// A reservation nested inside a group is found by descending into the group
// that contains it, so reserve/release cycles leave nothing behind.
TEST_F(VarsHandlerTest, ThousandCyclesLeaveVariablesAndGroupsAsTheyWere) {
  VarsReservation_ptr base = reserve(-1, 8, 0, true, 1);
  VarsReservation_ptr layer = reserve(2, 4, 0, true, 2);
  const int vars = dd_get_size(dd);
  const std::string before = forest();
  const int count = groups();
  for (int i = 0; i < 1000; ++i) {
    VarsReservation_ptr inner = reserve(3, 2, 0, true, 3);   // nested two deep
    VarsReservation_ptr sibling = reserve(6, 2, 0, true, 6); // beside the layer
    VarsReservation_ptr again = reserve(2, 4, 0, true, 2);   // shares the layer
    EXPECT_TRUE(VarsHandler_release_group(vh, inner));
    EXPECT_TRUE(VarsHandler_release_group(vh, sibling));
    EXPECT_FALSE(VarsHandler_release_group(vh, again));
  }
  EXPECT_EQ(dd_get_size(dd), vars);
  EXPECT_EQ(groups(), count);
  EXPECT_EQ(forest(), before);
  EXPECT_TRUE(VarsHandler_release_group(vh, layer));
  EXPECT_TRUE(VarsHandler_release_group(vh, base));
  EXPECT_EQ(groups(), 0);
}

// Physical blocks land where a plain scan of the sorted blocks puts them:
// the first free place from the level asked for, else new variables at the
// bottom. A long random run of reservations (below, inside and beyond the
// blocks, after releases have emptied the top of the order) and releases is
// compared with that reference, and so are the compatibility answers.
TEST_F(VarsHandlerTest, PlacementMatchesAPlainScanOverARandomRun) {
  struct Block {
    int low, high, chunk;
    VarsReservation_ptr r;
  };
  std::vector<Block> ref; // sorted by low level
  auto place = [&](int level, int size) {
    const int nvars = dd_get_size(dd);
    if (level >= 0) {
      int d = level;
      for (const Block& b : ref) {
        if (b.high < d) continue;
        if (b.low - d >= size) break;
        d = b.high + 1;
      }
      if (d + size <= nvars) return d;
    }
    return nvars > 0 ? nvars : 1;
  };
  auto compatible = [&](int level, int size, int chunk) {
    const int last = level + size - 1;
    for (const Block& b : ref) {
      if (b.high < level || b.low > last) continue;
      if (b.low == level && b.high == last && b.chunk == chunk) return true;
      return b.low <= level && b.high >= last && b.chunk == chunk;
    }
    return true;
  };
  std::mt19937 rng(11);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 1500; ++step) {
    const int top =
        ref.empty() ? 0 : std::max_element(ref.begin(), ref.end(), [](auto& a, auto& b) {
                            return a.high < b.high;
                          })->high;
    const int op = pick(10);
    if (op < 5 || ref.empty()) {
      const int size = 1 + pick(4);
      const int chunk = pick(3);
      int level = pick(dd_get_size(dd) + 4);
      if (op == 0) level = -1;
      if (op == 1) level = top + 1;
      const int want = place(level, size);
      VarsReservation_ptr r = reserve(level, size, chunk, false, want);
      Block b{want, want + size - 1, chunk, r};
      ref.insert(std::upper_bound(ref.begin(), ref.end(), b,
                                  [](const Block& x, const Block& y) { return x.low < y.low; }),
                 b);
    } else if (op < 8) {
      // Releases favour the highest blocks, so that the top of the order
      // empties.
      std::size_t k = static_cast<std::size_t>(pick(static_cast<int>(ref.size())));
      if (op == 7) k = ref.size() - 1;
      EXPECT_TRUE(VarsHandler_release_group(vh, ref[k].r));
      ref.erase(ref.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      for (int q = 0; q < 4; ++q) {
        const int level = pick(dd_get_size(dd) + 4);
        const int size = 1 + pick(5);
        const int chunk = pick(3);
        EXPECT_EQ(VarsHandler_can_group(vh, level, size, chunk), compatible(level, size, chunk))
            << level << "+" << size << " chunk " << chunk << " at step " << step;
      }
    }
    std::string want_forest;
    std::string want_blocks;
    for (const Block& b : ref) {
      want_forest += "P " + std::to_string(b.low) + "-" + std::to_string(b.high) +
                     " idx:" + std::to_string(b.low) + " chunk:" + std::to_string(b.chunk) +
                     " (1 users: " + std::to_string(b.r->id) + ")\n";
      want_blocks += std::to_string(b.low) + "+" + std::to_string(b.high - b.low + 1) + " ";
    }
    ASSERT_EQ(forest(), want_forest) << "after step " << step;
    ASSERT_EQ(blocks(), want_blocks) << "after step " << step;
  }
  for (const Block& b : ref)
    EXPECT_TRUE(VarsHandler_release_group(vh, b.r));
}

// Blocks move as a whole under a forced sifting; the handler follows their
// anchors, and dissolving a block frees its levels for the package.
TEST_F(VarsHandlerTest, BlocksUnderForcedSifting) {
  VarsReservation_ptr data = reserve(-1, 4, 0, true, 1);   // variables 1..4
  VarsReservation_ptr select = reserve(-1, 2, 1, true, 5); // variables 5..6
  VarsReservation_ptr nested = reserve(6, 1, 1, true, 6);
  // A multiplexer: small with the selector block above the data block,
  // large the other way round, so sifting moves the blocks.
  std::vector<bdd_ptr> v;
  for (int i = 0; i <= 6; ++i)
    v.push_back(bdd_new_var_with_index(dd, i));
  bdd_ptr f = bdd_false(dd);
  for (int k = 0; k < 4; ++k) {
    bdd_ptr s0 = (k & 1) != 0 ? bdd_dup(v[6]) : bdd_not(dd, v[6]);
    bdd_ptr s1 = (k & 2) != 0 ? bdd_dup(v[5]) : bdd_not(dd, v[5]);
    bdd_ptr term = bdd_and(dd, s0, s1);
    bdd_and_accumulate(dd, &term, v[static_cast<std::size_t>(k + 1)]);
    bdd_or_accumulate(dd, &f, term);
    for (bdd_ptr t : {term, s1, s0})
      bdd_free(dd, t);
  }
  const int before = bdd_size(dd, f);
  dd_reorder(dd, REORDER_SIFT, 0);
  VarsHandler_update_levels(vh);
  EXPECT_LT(bdd_size(dd, f), before);
  EXPECT_LT(select->low, data->low) << "the selector block moved up";

  // Each block's variables stay on consecutive levels in their order, and
  // the groups and reservations follow their anchors.
  for (auto [r, size] : {std::pair{data, 4}, std::pair{select, 2}}) {
    const int anchor = dd_get_index_at_level(dd, r->low);
    EXPECT_EQ(r->high - r->low + 1, size);
    for (int k = 0; k < size; ++k)
      EXPECT_EQ(dd_get_index_at_level(dd, r->low + k), anchor + k);
  }
  EXPECT_EQ(dd_get_index_at_level(dd, nested->low), 6);
  EXPECT_EQ(nested->high, nested->low);
  EXPECT_EQ(forest(), "P " + std::to_string(select->low) + "-" + std::to_string(select->high) +
                          " idx:5 chunk:1 (1 users: 1)\n  L " + std::to_string(nested->low) + "-" +
                          std::to_string(nested->low) + " idx:6 chunk:1 (1 users: 2)\nP " +
                          std::to_string(data->low) + "-" + std::to_string(data->high) +
                          " idx:1 chunk:0 (1 users: 0)\n");

  // Dissolving the selector block removes it with its nested group and
  // invalidates every reservation on them.
  VarsReservation_ptr select_too = reserve(select->low, 2, 1, true, select->low);
  VarsHandler_dissolve_group(vh, select);
  EXPECT_EQ(nested->low, -1);
  EXPECT_EQ(select_too->high, -1);
  EXPECT_FALSE(VarsHandler_release_group(vh, nested)) << "invalid: only freed";
  VarsHandler_dissolve_group(vh, select_too); // invalid: nothing removed
  EXPECT_EQ(groups(), 1);
  EXPECT_EQ(blocks(), std::to_string(data->low) + "+4 ");
  EXPECT_TRUE(VarsHandler_release_group(vh, data));

  bdd_free(dd, f);
  for (bdd_ptr x : v)
    bdd_free(dd, x);
}

// Making a block holds automatic reordering off and restores it after.
TEST_F(VarsHandlerTest, ReorderingIsBackOnAfterABlock) {
  dd_autodyn_enable(dd, REORDER_WINDOW2);
  VarsReservation_ptr r = reserve(-1, 2, 0, false, 1);
  int method = 0;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, REORDER_WINDOW2);
  EXPECT_TRUE(VarsHandler_release_group(vh, r));
  dd_autodyn_disable(dd);
}

} // namespace
