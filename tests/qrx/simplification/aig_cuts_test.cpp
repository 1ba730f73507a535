// Cut mapping: the cut operations case by case, the sum-of-products table
// checked cover by cover, and whole cones mapped as the bit-blaster maps
// them, every cut and the mapped cone evaluated against the AIG.
#include "qrx/simplification/AigManager.h"
#include "qrx/simplification/aig_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {

using qrx::AigManager;
using Cut = AigManager::Cut;
using Lit = AigManager::Lit;

// Sets one bit per leaf, at the node's id modulo 32. Ids 32 apart share a bit, so a signature can
// have fewer bits than the cut has leaves, but a subset of leaves always gives a subset of bits.
std::uint32_t sig(const std::vector<Lit>& leaves) {
  std::uint32_t s = 0;
  for (Lit l : leaves)
    s |= 1U << (AigManager::node(l)->id % 32);
  return s;
}
// Leaves are stored newest node first, and a leaf's position is its variable number in the truth
// table: cut({a, b}) makes b variable 0 and a variable 1, in whatever order the caller lists them.
// The copy checks no bound, so a caller may pass at most four leaves.
Cut cut(std::vector<Lit> leaves, std::uint16_t truth = 0) {
  std::sort(leaves.begin(), leaves.end(),
            [](Lit a, Lit b) { return AigManager::node(a)->id > AigManager::node(b)->id; });
  Cut c{truth, static_cast<std::int16_t>(leaves.size()), sig(leaves), {0, 0, 0, 0}};
  std::copy(leaves.begin(), leaves.end(), c.leaves);
  return c;
}
// Only the first size entries count; what the array holds beyond them is not compared.
std::vector<Lit> leaves_of(const Cut& c) {
  return {c.leaves, c.leaves + c.size};
}

// The value table of a cover: the OR of its cubes over the given tables.
std::uint64_t cover_table(const std::vector<char>& cover, const std::uint64_t* vars) {
  std::uint64_t t = 0;
  for (char code : cover) {
    std::uint64_t cube = ~0ULL;
    int c = code;
    // A cube is a number of four base-3 digits with variable 0 in the highest, so the loop peels
    // variable 3 off first. Digit 1 keeps the variable, 0 its negation, and 2 leaves it out. Code
    // 53 is 1222 and means variable 0 alone; code 80 is 2222 and covers every row.
    for (int k = 3; k >= 0; --k, c /= 3) {
      if (c % 3 == 1) cube &= vars[k];
      if (c % 3 == 0) cube &= ~vars[k];
    }
    t |= cube;
  }
  return t;
}

// The manager is declared before the literals because their initialisers call it. The variables
// are created in the order a to e, so the expected leaf lists below read backwards, d before a.
struct AigCutsTest : ::testing::Test {
  AigManager aig;
  Lit a = aig.aig_var(1), b = aig.aig_var(2), c = aig.aig_var(3), d = aig.aig_var(4),
      e = aig.aig_var(5);
};

TEST_F(AigCutsTest, MergeFilterMinimiseAndTruthTables) {
  Cut out{};
  ASSERT_TRUE(AigManager::merge_cuts(cut({a, b, c}), cut({c, d}), out));
  EXPECT_EQ(leaves_of(out), (std::vector<Lit>{d, c, b, a}));
  EXPECT_FALSE(AigManager::merge_cuts(cut({a, b, c}), cut({d, e}), out)) << "five leaves";
  EXPECT_FALSE(AigManager::merge_cuts(cut({a, b, c, d}), cut({a, b, c, e}), out));
  ASSERT_TRUE(AigManager::merge_cuts(cut({a}), cut({a}), out));
  EXPECT_EQ(leaves_of(out), (std::vector<Lit>{a}));
  ASSERT_TRUE(AigManager::merge_cuts(cut({b}), cut({a, b, c, d}), out));
  EXPECT_EQ(leaves_of(out), (std::vector<Lit>{d, c, b, a}));

  // Leaf b is variable 0 and a is variable 1. Once b is dropped, a moves down to variable 0, so
  // its table changes from 0xCCCC to 0xAAAA and the signature has to be rebuilt as well.
  Cut two = cut({a, b}, 0xCCCC); // depends on variable 1 only, leaf a
  EXPECT_TRUE(AigManager::cut_minimize_support(two, false));
  EXPECT_EQ(two.truth, 0xAAAA);
  EXPECT_EQ(leaves_of(two), (std::vector<Lit>{a}));
  EXPECT_EQ(two.signature, sig({a}));
  // A constant depends on no leaf. Only with the flag set may the cut shrink to size 0; without it
  // the cut keeps both leaves and reports no change.
  Cut constant = cut({a, b}, 0xFFFF);
  EXPECT_FALSE(AigManager::cut_minimize_support(constant, false));
  EXPECT_EQ(constant.size, 2);
  EXPECT_TRUE(AigManager::cut_minimize_support(constant, true));
  EXPECT_EQ(constant.size, 0);
  EXPECT_EQ(constant.truth, 0xFFFF);
  // 0x8888 is 0xAAAA and 0xCCCC, which needs both leaves, so there is nothing to drop.
  Cut full = cut({a, b}, 0x8888);
  EXPECT_FALSE(AigManager::cut_minimize_support(full, true));

  // The filter works both ways: it answers true when a listed cut already has a subset of the new
  // cut's leaves, and it removes listed cuts that the new one is a subset of.
  std::vector<Cut> list{cut({a, b, c})};
  EXPECT_FALSE(AigManager::filter_cut(cut({a, b}), list));
  EXPECT_TRUE(list.empty()) << "the larger cut is dominated";
  list = {cut({a}), cut({c, d})};
  EXPECT_TRUE(AigManager::filter_cut(cut({a, b}), list));
  EXPECT_EQ(list.size(), 2U);
  EXPECT_TRUE(AigManager::filter_cut(cut({c, d}), list)) << "an equal cut";

  // a AND NOT b over the trivial cuts, b newer than a.
  EXPECT_EQ(AigManager::cut_compute_truth_table(cut({a, b}), cut({a}, 0xAAAA), false,
                                                cut({b}, 0xAAAA), true),
            0x4444);
}

TEST(SopTable, EveryCoverIsAnIrredundantPrimeCoverOfItsFunction) {
  AigManager::SopTable table;
  AigManager::cnf_init_sop_data(table);
  ASSERT_EQ(table.size(), 65536U);
  EXPECT_TRUE(table[0].empty());
  // The columns of the four variables over 16 rows. Negating one in the 64-bit arithmetic sets the
  // bits above row 15, which is why each comparison masks with 0xFFFF.
  const std::uint64_t vars[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
  for (unsigned f = 0; f < 65536; ++f) {
    const std::vector<char>& cover = table[f];
    ASSERT_EQ(cover_table(cover, vars) & 0xFFFF, f) << "function " << f;
    for (std::size_t i = 0; i < cover.size(); ++i) {
      ASSERT_LT(static_cast<unsigned>(cover[i]), 81U);
      std::vector<char> rest = cover;
      rest.erase(rest.begin() + static_cast<long>(i));
      // The whole cover equals f, so if it still does with one cube left out, that cube was not
      // needed. Function 0 has an empty cover and never gets here.
      ASSERT_NE(cover_table(rest, vars) & 0xFFFF, f) << "redundant cube in " << f;
      for (int k = 0, w = 27; k < 4; ++k, w /= 3) {
        const int digit = (cover[i] / w) % 3;
        if (digit == 2) continue;
        // Raising a digit to 2 removes that literal from the cube: 53 + 27 = 80 turns variable 0
        // into the constant. The wider cube has to reach a row where f is false, otherwise the
        // literal was superfluous and the cube not prime.
        const std::vector<char> bigger{static_cast<char>(cover[i] + (2 - digit) * w)};
        ASSERT_NE(cover_table(bigger, vars) & ~static_cast<std::uint64_t>(f) & 0xFFFF, 0U)
            << "cube of " << f << " not prime";
      }
    }
  }
}

// The covers of the whole process, each computed at its first use, are the
// table's, also when several threads ask for them at once in different
// orders.
TEST(SopTable, TheProcessCoversAreTheTablesFromEveryThread) {
  AigManager::SopTable table;
  AigManager::cnf_init_sop_data(table);
  const AigManager::SopCovers shared;
  std::vector<int> bad(4, 0);
  std::vector<std::thread> readers;
  // Each thread counts in its own element of bad, and the reference table is filled before the
  // first thread starts, so neither needs a lock. The counts are read only after the joins.
  for (unsigned k = 0; k < bad.size(); ++k)
    readers.emplace_back([&, k] {
      for (unsigned i = 0; i < 65536; ++i) {
        // An odd factor permutes the numbers modulo 65536, so each thread meets every function
        // exactly once, in its own order and from its own starting point.
        const auto f = static_cast<std::uint16_t>(i * (2 * k + 1) + k * 16411);
        bad[k] += shared[f] != table[f];
      }
    });
  for (std::thread& t : readers)
    t.join();
  EXPECT_EQ(bad, std::vector<int>(4, 0));
}

// The bit-blaster's flow on random cones: cuts enumerated bottom-up, the
// best chosen, and the mapped gates' covers evaluated in increasing node
// order must give the root's function.
TEST_F(AigCutsTest, MappedConesComputeTheirRoots) {
  AigManager::SopTable* table = new AigManager::SopTable;
  aig.set_sop_table(table); // owned by the manager from now on
  AigManager::cnf_init_sop_data(*table);
  std::mt19937 rng(23);
  // Six inputs are the limit here, as the truth tables used for checking have 64 rows.
  std::vector<Lit> pool{a, b, c, d, e, aig.aig_var(6)};
  for (int round = 0; round < 8; ++round) {
    for (int step = 0; step < 40; ++step) {
      // One operand comes from the twelve newest entries, which makes the cones deep; the other
      // comes from the whole pool, which makes them share nodes. The pool is kept from round to
      // round.
      Lit x = pool[pool.size() - 1 - rng() % std::min<std::size_t>(pool.size(), 12)];
      Lit y = pool[rng() % pool.size()];
      pool.push_back(aig.aig_and(rng() % 2 ? x : AigManager::aig_not(x),
                                 rng() % 2 ? y : AigManager::aig_not(y)));
    }
    const Lit root = pool.back();
    // The local rules may have reduced the last AND to an input or a constant, which leaves
    // nothing to map.
    if (!AigManager::is_gate(root)) continue;
    AigManager::RefMap refs;
    std::vector<Lit> stack;
    aig.find_parents(stack, root, refs);
    // Cuts bottom-up: nodes by increasing number.
    std::vector<Lit> nodes;
    for (const auto& [l, n] : refs)
      nodes.push_back(AigManager::lit(AigManager::node(l)));
    // A gate is made after its inputs and so has a larger id. Increasing order therefore finishes
    // the cut lists of both inputs before the gate combines them.
    std::sort(nodes.begin(), nodes.end(),
              [](Lit p, Lit q) { return AigManager::node(p)->id < AigManager::node(q)->id; });
    AigManager::CutMap cuts;
    for (Lit n : nodes) {
      std::vector<Cut>& list = cuts[n];
      // The trivial cut, the node as its own variable 0, is what lets a parent use this node as a
      // leaf.
      list.push_back(cut({n}, 0xAAAA));
      if (!AigManager::is_gate(n)) continue;
      const Lit in0 = AigManager::node(n)->child0, in1 = AigManager::node(n)->child1;
      const std::vector<Cut> left = cuts[AigManager::lit(AigManager::node(in0))];
      const std::vector<Cut> right = cuts[AigManager::lit(AigManager::node(in1))];
      for (const Cut& l : left)
        for (const Cut& r : right) {
          Cut m{};
          // The order matters: the merge fills m, and only a merge that fits in four leaves may go
          // to the filter, which can remove entries from the list. The limit of eight includes the
          // trivial cut.
          if (list.size() >= 8 || !AigManager::merge_cuts(l, r, m) ||
              AigManager::filter_cut(m, list))
            continue;
          m.truth = AigManager::cut_compute_truth_table(m, l, AigManager::is_complemented(in0), r,
                                                        AigManager::is_complemented(in1));
          // Dropping leaves can make the cut a subset or a duplicate of a listed one, so a changed
          // cut is filtered a second time.
          if (AigManager::cut_minimize_support(m, true) && AigManager::filter_cut(m, list))
            continue;
          std::uint64_t leaf_tables[4] = {0, 0, 0, 0};
          for (int j = 0; j < m.size; ++j)
            leaf_tables[j] = qrx_test::aig_table(m.leaves[j]);
          std::uint64_t got = 0;
          // In each row the leaf values form the index into the 16-bit table: leaves 0 and 2 true
          // and the others false read bit 5. Positions past the cut's size stay 0, so a two-leaf
          // cut reads only bits 0 to 3.
          for (int row = 0; row < 64; ++row) {
            unsigned minterm = 0;
            for (int j = 0; j < 4; ++j)
              minterm |= ((leaf_tables[j] >> row) & 1U) << j;
            got |= static_cast<std::uint64_t>((m.truth >> minterm) & 1U) << row;
          }
          ASSERT_EQ(got, qrx_test::aig_table(n)) << "a cut's truth table";
          list.push_back(m);
        }
    }
    AigManager::compute_best_cuts(stack, root, cuts, refs, *aig.get_sop_table());
    std::vector<Lit> mapped;
    AigManager::get_nodes_in_mapping(stack, root, cuts, refs, mapped);
    ASSERT_FALSE(mapped.empty());
    qrx::hsh::HashMap<unsigned long, std::uint64_t> value;
    // The mapping lists a gate before the gates it uses as leaves, so it is walked from the back.
    // A gate leaf must already have its value from its own cover; only inputs take theirs from the
    // AIG.
    for (std::size_t i = mapped.size(); i-- > 0;) {
      const Cut& best = cuts[mapped[i]].front();
      std::uint64_t leaf_tables[4] = {0, 0, 0, 0};
      for (int j = 0; j < best.size; ++j) {
        auto it = value.find(best.leaves[j]);
        leaf_tables[j] = it != value.end() ? it->second : qrx_test::aig_table(best.leaves[j]);
        if (it == value.end()) {
          ASSERT_FALSE(AigManager::is_gate(best.leaves[j])) << "a gate leaf mapped later";
        }
      }
      // The cover of the function and of its complement agree.
      const std::uint64_t on = cover_table((*table)[best.truth], leaf_tables);
      // The complement has its own entry in the table, computed separately, so the two covers must
      // split all 64 rows between them.
      const std::uint64_t off = cover_table((*table)[best.truth ^ 0xFFFF], leaf_tables);
      ASSERT_EQ(on, ~off);
      value[mapped[i]] = on;
    }
    // Values are kept per node, so the root is compared without its complement bit.
    const Lit root_node = AigManager::lit(AigManager::node(root));
    EXPECT_EQ(value[root_node], qrx_test::aig_table(root_node));
    // An input needs no gate, so its mapping is empty.
    std::vector<Lit> leaf_root;
    AigManager::get_nodes_in_mapping(stack, a, cuts, refs, leaf_root);
    EXPECT_TRUE(leaf_root.empty());
  }
}

} // namespace
