// Group trees: a long run of group makings, dissolutions and look-ups gives
// the same tree as a plain reference that nests a set of level ranges by
// containment, and the sibling links (first, last, elder, younger, parent)
// stay consistent throughout.
#include "libs/dd/mtr/mtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Range {
  unsigned low, size;
  bool fixed;
  unsigned end() const { return low + size; }
  bool contains(const Range& o) const { return low <= o.low && o.end() <= end(); }
  bool meets(const Range& o) const { return low < o.end() && o.low < end(); }
};

// The reference: the groups as a set of ranges, printed by nesting them
// (sorted by first level, the larger first among equals).
std::string reference(const Range& root, std::vector<Range> groups) {
  std::sort(groups.begin(), groups.end(), [](const Range& a, const Range& b) {
    return a.low != b.low ? a.low < b.low : a.size > b.size;
  });
  std::string out;
  std::vector<Range> open{root};
  auto head = [&](const Range& r) {
    out += "(" + std::to_string(r.low) + "," + std::to_string(r.size) + (r.fixed ? "F" : "");
  };
  head(root);
  for (const Range& g : groups) {
    while (!open.back().contains(g)) {
      out += ")";
      open.pop_back();
    }
    out += " ";
    head(g);
    open.push_back(g);
  }
  out += std::string(open.size(), ')');
  return out;
}

// The tree in the same form; checks the links on the way.
std::string printed(const MtrNode* n) {
  std::string out = "(" + std::to_string(n->low) + "," + std::to_string(n->size) +
                    (n->flags & MTR_FIXED ? "F" : "");
  const MtrNode* prev = nullptr;
  for (const MtrNode* c = n->child; c != nullptr; c = c->younger) {
    EXPECT_EQ(c->parent, n);
    EXPECT_EQ(c->elder, prev);
    out += " " + printed(c);
    prev = c;
  }
  EXPECT_EQ(n->youngest, prev) << "last child of " << n->low << "," << n->size;
  return out + ")";
}

// The node of the tree with exactly these levels, by walking every node.
MtrNode* node_at(MtrNode* n, unsigned low, unsigned size) {
  for (MtrNode* c = n->child; c != nullptr; c = c->younger) {
    if (c->low == low && c->size == size) return c;
    if (MtrNode* inner = node_at(c, low, size)) return inner;
  }
  return nullptr;
}

TEST(MtrGroupTest, RandomMakingsAndDissolutionsMatchTheReference) {
  const Range root{0, 64, false};
  MtrNode* tree = Mtr_InitGroupTree(0, 64);
  ASSERT_NE(tree, nullptr);
  std::vector<Range> groups;
  std::mt19937 rng(7);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  for (int step = 0; step < 4000; ++step) {
    const unsigned op = pick(10);
    if (op < 6) {
      // Mostly short ranges near the end of the others, as encoders ask.
      Range r{pick(64), 1 + pick(op < 3 ? 3 : 24), pick(2) != 0};
      if (op == 0 && !groups.empty()) r.low = std::min(63u, groups.back().end());
      r.size = std::min(r.size, 64 - r.low);
      const bool crosses = std::any_of(groups.begin(), groups.end(), [&](const Range& g) {
        return g.meets(r) && !g.contains(r) && !r.contains(g);
      });
      auto same = std::find_if(groups.begin(), groups.end(),
                               [&](const Range& g) { return g.low == r.low && g.size == r.size; });
      MtrNode* made = Mtr_MakeGroup(tree, r.low, r.size, r.fixed ? MTR_FIXED : MTR_DEFAULT);
      if (r.low == 0 && r.size == 64) {
        EXPECT_EQ(made, tree);
        Mtr_MakeGroup(tree, 0, 64, MTR_DEFAULT);
      } else if (crosses) {
        EXPECT_EQ(made, nullptr) << r.low << "+" << r.size;
      } else {
        ASSERT_NE(made, nullptr) << r.low << "+" << r.size;
        EXPECT_EQ(made->low, r.low);
        if (same != groups.end())
          same->fixed = r.fixed;
        else
          groups.push_back(r);
      }
    } else if (op < 8 && !groups.empty()) {
      const std::size_t k = pick(static_cast<unsigned>(groups.size()));
      MtrNode* g = node_at(tree, groups[k].low, groups[k].size);
      ASSERT_NE(g, nullptr);
      MtrNode* parent = g->parent;
      EXPECT_EQ(Mtr_DissolveGroup(g), parent);
      groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      const unsigned low = pick(64);
      const unsigned size = std::min(pick(20), 64 - low);
      const bool exists = std::any_of(groups.begin(), groups.end(), [&](const Range& g) {
        return g.low == low && g.size == size;
      });
      MtrNode* found = Mtr_FindGroup(tree, low, size);
      if (low == 0 && size == 64)
        EXPECT_EQ(found, tree);
      else if (exists)
        EXPECT_EQ(found, node_at(tree, low, size)) << low << "+" << size;
      else
        EXPECT_EQ(found, nullptr) << low << "+" << size;
    }
    ASSERT_EQ(printed(tree), reference(root, groups)) << "after step " << step;
  }
  Mtr_FreeTree(tree);
}

} // namespace
