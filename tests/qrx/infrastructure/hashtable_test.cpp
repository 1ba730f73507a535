// Tests of the solver's hash containers: growth points and bucket counts,
// the specified iteration order (newest first per bucket, re-linked by a
// growth), copies, erasure, node reuse, hash functors, and a randomised
// comparison of contents against std::unordered_map.
#include "qrx/infrastructure/Hashtable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using qrx::hsh::HashMap;
using qrx::hsh::HashSet;

// Counts hash calls, so that tests can see when a table hashes.
struct CountingHash {
  static inline int calls = 0;
  std::uint64_t operator()(std::uint64_t v) const {
    ++calls;
    return v;
  }
};

template <class Table> std::vector<std::uint64_t> keys(const Table& t) {
  std::vector<std::uint64_t> out;
  for (const auto& v : t)
    out.push_back(v);
  return out;
}

TEST(HashTable, GrowthPointsAndResizeRequests) {
  HashSet<std::uint64_t> s;
  EXPECT_EQ(s.bucket_count(), 31u);
  for (std::uint64_t k = 0; k < 22; ++k)
    s.insert(k);
  EXPECT_EQ(s.bucket_count(), 31u);
  s.insert(5); // present, but the load check runs first
  EXPECT_EQ(s.bucket_count(), 73u);
  for (std::uint64_t k = 22; k < 52; ++k)
    s.insert(k);
  EXPECT_EQ(s.bucket_count(), 73u);
  s.insert(1000);
  EXPECT_EQ(s.bucket_count(), 151u);

  HashSet<std::uint64_t> r;
  r.resize(31);
  r.resize(10);
  EXPECT_EQ(r.bucket_count(), 31u);
  r.resize(32);
  EXPECT_EQ(r.bucket_count(), 73u);
}

TEST(HashTable, IterationOrderIsNewestFirstAndReversedByGrowth) {
  HashSet<std::uint64_t> s;
  s.insert(5);      // bucket 5
  s.insert(5 + 31); // bucket 5, newer
  s.insert(2);
  EXPECT_EQ(keys(s), (std::vector<std::uint64_t>{2, 36, 5}));
  // 5 + 31 * 73 and 5 share a bucket at 31 and at 73 buckets.
  HashSet<std::uint64_t> t;
  const std::uint64_t a = 5, b = 5 + 31 * 73;
  t.insert(a);
  t.insert(b);
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{b, a}));
  t.resize(32);
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{a, b}));

  // After growth, the order is exactly the re-linking described: old
  // buckets in order, each chain from its head, pushed at the new heads.
  HashSet<std::uint64_t> g;
  std::vector<std::uint64_t> inserted;
  for (std::uint64_t k = 0; k < 22; ++k) {
    g.insert(k * 7919);
    inserted.push_back(k * 7919);
  }
  std::vector<std::vector<std::uint64_t>> chains(73);
  for (std::uint64_t k : keys(g))
    chains[k % 73].insert(chains[k % 73].begin(), k);
  g.insert(999983);
  chains[999983 % 73].insert(chains[999983 % 73].begin(), 999983);
  std::vector<std::uint64_t> expected;
  for (const auto& c : chains)
    expected.insert(expected.end(), c.begin(), c.end());
  EXPECT_EQ(keys(g), expected);
}

TEST(HashTable, FindOnAnEmptyTableDoesNotHash) {
  HashSet<std::uint64_t, CountingHash> s;
  CountingHash::calls = 0;
  EXPECT_TRUE(s.find(3) == s.end());
  EXPECT_EQ(CountingHash::calls, 0);
}

TEST(HashTable, CopiesAssignmentEraseAndClear) {
  HashMap<std::string, std::vector<int>> m;
  for (int i = 0; i < 100; ++i)
    m[std::to_string(i)].push_back(i);
  HashMap<std::string, std::vector<int>> copy(m);
  std::vector<std::string> order, copy_order;
  for (const auto& [k, v] : m)
    order.push_back(k);
  for (const auto& [k, v] : copy)
    copy_order.push_back(k);
  EXPECT_EQ(order, copy_order);
  EXPECT_EQ(copy.erase("7"), 1u);
  EXPECT_EQ(copy.erase("7"), 0u);
  EXPECT_EQ(m.size(), 100u);
  EXPECT_EQ(copy.size(), 99u);

  // Assignment into a non-empty table replaces its values (the old ones are
  // destroyed; the sanitizer build sees a leak otherwise).
  HashMap<std::string, std::vector<int>> small;
  small["x"] = {1, 2, 3};
  small = copy;
  EXPECT_EQ(small.size(), 99u);
  EXPECT_TRUE(small.find("x") == small.end());
  EXPECT_EQ(small["42"], std::vector<int>{42});

  // erase at a position answers the next position in iteration order.
  auto it = m.begin();
  const std::string second = std::next(it)->first;
  it = m.erase(HashMap<std::string, std::vector<int>>::const_iterator(it));
  EXPECT_EQ(it->first, second);

  const auto buckets = m.bucket_count();
  m.clear();
  EXPECT_EQ(m.size(), 0u);
  EXPECT_EQ(m.bucket_count(), buckets);
  EXPECT_TRUE(m.begin() == m.end());
  m["a"].push_back(1);
  EXPECT_EQ(m.size(), 1u);
}

TEST(HashTable, ClearedNodesAreReusedNewestFirst) {
  HashSet<std::uint64_t> s;
  s.insert(1);
  s.insert(2);
  const std::uint64_t* two = &*s.find(2);
  s.erase(2);
  s.insert(3);
  EXPECT_EQ(&*s.find(3), two); // the most recently freed node
}

TEST(HashTable, HashFunctors) {
  EXPECT_EQ(qrx::hsh::hash<int>()(-1), ~std::uint64_t{0});
  EXPECT_EQ(qrx::hsh::hash<std::string>()("ab"), 583u);
  EXPECT_EQ(qrx::hsh::hash<std::uint64_t>()(77), 77u);
}

TEST(HashTable, RandomOperationsAgreeWithUnorderedMap) {
  std::mt19937_64 rng(29);
  HashMap<std::uint64_t, std::uint64_t> ours;
  std::unordered_map<std::uint64_t, std::uint64_t> ref;
  for (int step = 0; step < 200000; ++step) {
    const std::uint64_t k = rng() % 5000;
    switch (rng() % 3) {
    case 0:
      ours[k] = step, ref[k] = step;
      break;
    case 1:
      EXPECT_EQ(ours.erase(k), ref.erase(k));
      break;
    default: {
      auto [it, fresh] = ours.insert({k, 1});
      auto [rit, rfresh] = ref.insert({k, 1});
      EXPECT_EQ(fresh, rfresh);
      EXPECT_EQ(it->second, rit->second);
    }
    }
  }
  EXPECT_EQ(ours.size(), ref.size());
  std::uint64_t count = 0;
  for (const auto& [k, v] : ours) {
    ASSERT_EQ(ref.at(k), v);
    ++count;
  }
  EXPECT_EQ(count, ref.size());
}

} // namespace
