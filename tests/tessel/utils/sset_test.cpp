// The sorted set: the default order on the keys' low 32 bits, nearest-key
// searches, insertion and deletion results, iteration both ways, copies and
// a caller order.
#include "tessel/core/utils/Sset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Collects the keys in the set's own order; an empty set starts with an invalid iterator and gives
// an empty vector.
std::vector<std::uint64_t> keys(Sset_ptr s) {
  std::vector<std::uint64_t> out;
  for (Ssiter it = Sset_first(s); Ssiter_is_valid(it); it = Ssiter_next(it))
    out.push_back(Ssiter_key(it));
  return out;
}

// Distinct element addresses.
void* elem(int i) {
  // The array is static, so the addresses stay valid for the whole run; i must lie in 0 to 15.
  static int slots[16];
  return &slots[i];
}

TEST(Sset, DefaultOrderIsOnTheSignedLow32Bits) {
  Sset_ptr s = Sset_create();
  // As an unsigned 64-bit number this key is huge, but its low 32 bits read as signed are -5, so
  // it sorts before 3.
  const std::uint64_t minus5 = static_cast<std::uint64_t>(-5);
  EXPECT_TRUE(Sset_insert(s, 3, elem(0)));
  EXPECT_TRUE(Sset_insert(s, minus5, elem(1)));
  // the same key as 3 above its low 32 bits: not added, old element kept
  EXPECT_FALSE(Sset_insert(s, (std::uint64_t{1} << 40) | 3u, elem(2)));
  EXPECT_EQ(keys(s), (std::vector<std::uint64_t>{minus5, 3}));
  EXPECT_EQ(Ssiter_element(Sset_find(s, 3)), elem(0));
  EXPECT_EQ(Sset_get_size(s), 2u);
  Sset_destroy(s);
}

TEST(Sset, NearestKeySearches) {
  Sset_ptr s = Sset_create();
  for (std::uint64_t k : {20, 10, 30})
    Sset_insert(s, k, nullptr);
  // A key that is present is its own nearest key in both directions; 5 and 35 lie outside the
  // stored range and so miss on one side. -1 can mean none because the stored keys are positive.
  const struct {
    std::uint64_t key;
    long le, ge; // -1: none
  } cases[] = {{25, 20, 30}, {5, -1, 10}, {35, 30, -1}, {20, 20, 20}, {10, 10, 10}};
  for (const auto& c : cases) {
    Ssiter le = Sset_find_le(s, c.key), ge = Sset_find_ge(s, c.key);
    EXPECT_EQ(Ssiter_is_valid(le) ? static_cast<long>(Ssiter_key(le)) : -1, c.le) << c.key;
    EXPECT_EQ(Ssiter_is_valid(ge) ? static_cast<long>(Ssiter_key(ge)) : -1, c.ge) << c.key;
  }
  EXPECT_FALSE(Ssiter_is_valid(Sset_find(s, 15)));
  EXPECT_FALSE(Ssiter_is_valid(Ssiter_prev(Sset_first(s))));
  EXPECT_FALSE(Ssiter_is_valid(Ssiter_next(Sset_last(s))));
  EXPECT_EQ(Ssiter_key(Ssiter_prev(Sset_last(s))), 20u);
  Sset_destroy(s);
}

TEST(Sset, InsertionAndDeletion) {
  Sset_ptr s = Sset_create();
  EXPECT_TRUE(Sset_is_empty(s));
  EXPECT_FALSE(Ssiter_is_valid(Sset_first(s)));
  // Starts as true so that the failed deletion has to write false for the check to pass.
  bool found = true;
  EXPECT_EQ(Sset_delete(s, 7, &found), nullptr);
  EXPECT_FALSE(found);
  // A missing key is inserted with a null element and reported as not found; the caller then fills
  // the element in through the iterator. The second call returns that same entry.
  Ssiter it = Sset_find_insert(s, 7, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Ssiter_element(it), nullptr);
  Ssiter_set_element(it, elem(3));
  EXPECT_EQ(Ssiter_element(Sset_find_insert(s, 7, &found)), elem(3));
  EXPECT_TRUE(found);
  // three entries; deleting the middle (the root of a balanced tree)
  Sset_insert(s, 5, elem(4));
  Sset_insert(s, 9, elem(5));
  EXPECT_EQ(Sset_delete(s, 7, &found), elem(3));
  EXPECT_TRUE(found);
  EXPECT_EQ(keys(s), (std::vector<std::uint64_t>{5, 9}));
  EXPECT_EQ(Sset_get_size(s), 2u);
  Sset_delete_iter(s, Sset_first(s));
  EXPECT_EQ(keys(s), (std::vector<std::uint64_t>{9}));
  // Key 9 is still in the set and is not added twice, so the size ends at 1000 and not 1001.
  // Ascending keys would also turn an unbalanced tree into a list.
  for (std::uint64_t k = 1; k <= 1000; ++k)
    Sset_insert(s, k, nullptr);
  EXPECT_EQ(Sset_get_size(s), 1000u);
  std::vector<std::uint64_t> back;
  for (Ssiter r = Sset_last(s); Ssiter_is_valid(r); r = Ssiter_prev(r))
    back.push_back(Ssiter_key(r));
  ASSERT_EQ(back.size(), 1000u);
  EXPECT_EQ(back.front(), 1000u);
  EXPECT_EQ(back.back(), 1u);
  Sset_destroy(s);
}

// The pointer-sized arg carries the byte offset itself, so bump(elem(5), 1) is one byte past slot
// 5.
void* bump(void* e, void* arg) {
  return static_cast<char*>(e) + reinterpret_cast<std::intptr_t>(arg);
}

// Compares all 64 bits, unlike the default order, and puts the greater key first.
int descending(std::uint64_t a, std::uint64_t b) {
  return a < b ? 1 : (a > b ? -1 : 0);
}

TEST(Sset, CopiesAndACallerOrder) {
  Sset_ptr s = Sset_create_with_param(descending);
  // The keys double as slot indexes, so they must stay below 16.
  for (std::uint64_t k : {2, 8, 5})
    Sset_insert(s, k, elem(static_cast<int>(k)));
  EXPECT_EQ(keys(s), (std::vector<std::uint64_t>{8, 5, 2}));
  // in a descending order the "greatest key <= 6" is the next one down the order
  EXPECT_EQ(Ssiter_key(Sset_find_le(s, 6)), 8u);
  // Both copies are made before the deletion, so finding 5 in them shows that their entries are
  // independent of s. The second copy stores what bump returns for each element.
  Sset_ptr c = Sset_copy(s);
  Sset_ptr f = Sset_copy_func(s, bump, reinterpret_cast<void*>(std::intptr_t{1}));
  Sset_delete(s, 5, nullptr);
  EXPECT_EQ(keys(c), (std::vector<std::uint64_t>{8, 5, 2}));
  EXPECT_EQ(Ssiter_element(Sset_find(c, 5)), elem(5));
  EXPECT_EQ(Ssiter_element(Sset_find(f, 5)), static_cast<char*>(elem(5)) + 1);
  for (Sset_ptr x : {s, c, f})
    Sset_destroy(x);
}

} // namespace
