// Copy-on-write literal sets: sharing, copies only on real changes, union
// and intersection with their corner cases.
#include "qrx/dpll/ProofLitSet.h"

#include <gtest/gtest.h>

namespace {

using qrx::proof::ProofLitSet;

// Elements in iteration order, so the comparisons below also check that the set is sorted.
std::vector<int> lits(const ProofLitSet& s) {
  return {s.begin(), s.end()};
}

TEST(ProofLitSet, SharesUntilWritten) {
  ProofLitSet never;
  ProofLitSet::iterator pos;
  // Lookups must work on a set that was never written to.
  EXPECT_FALSE(never.find(3));
  EXPECT_FALSE(never.do_find(3, &pos));
  EXPECT_TRUE(never.empty());

  ProofLitSet a;
  for (int l : {7, 2, 5, 2})
    a.insert(l);
  EXPECT_EQ(lits(a), (std::vector<int>{2, 5, 7}));
  ProofLitSet b = a;
  b.insert(5); // present: no copy
  b.erase(4);  // absent: no copy
  EXPECT_TRUE(a.shares_with(b));
  // 3 is new, so b must detach from a before the write; a still holds {2, 5, 7}.
  b.insert(3);
  EXPECT_FALSE(a.shares_with(b));
  EXPECT_FALSE(a.find(3));
  a.erase(7);
  EXPECT_TRUE(b.find(7));
  ProofLitSet c = b;
  c.clear();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(lits(b), (std::vector<int>{2, 3, 5, 7}));
}

TEST(ProofLitSet, UnionAndIntersection) {
  ProofLitSet a, b, null_set;
  for (int l : {1, 4, 6})
    a.insert(l);
  for (int l : {2, 4, 9})
    b.insert(l);
  ProofLitSet u;
  u.insert(a); // into a null set: shared, not copied
  EXPECT_TRUE(u.shares_with(a));
  // u still shares with a here, so the union has to go into a copy. The common 4 appears once.
  u.insert(b);
  EXPECT_EQ(lits(u), (std::vector<int>{1, 2, 4, 6, 9}));
  EXPECT_EQ(lits(a), (std::vector<int>{1, 4, 6}));

  ProofLitSet i = a;
  i.intersect(b, 6); // {1,4,6} ∩ ({2,4,9} ∪ {6})
  EXPECT_EQ(lits(i), (std::vector<int>{4, 6}));
  ProofLitSet j = a;
  j.intersect(null_set, 6);
  EXPECT_EQ(lits(j), (std::vector<int>{6}));
  ProofLitSet k;
  // The extra literal only widens the right-hand side: 1 is not added to a null receiver, although
  // a contains it too.
  k.intersect(a, 1);
  EXPECT_TRUE(k.empty());

  // Emptied by erase, unlike null_set, which was never written; the union of the two must still be
  // empty.
  ProofLitSet empty_repr;
  empty_repr.insert(3);
  empty_repr.erase(3);
  empty_repr.insert(null_set);
  EXPECT_TRUE(empty_repr.empty());
  EXPECT_FALSE(empty_repr.shares_with(a));
}

} // namespace
