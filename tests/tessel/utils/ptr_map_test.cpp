// The flat pointer map against std::unordered_map under random insertions,
// replacements, removals, lookups and walks, over key pools small enough that runs
// of probed slots form and removals have to shift them back.
#include "tessel/core/utils/PtrMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

struct RandomCase {
  std::size_t pool;   // distinct keys
  std::size_t stride; // bytes between keys: 8 packs them, 4096 spreads them
  int operations;
};

// Random operations on a map with the given home against std::unordered_map.
template <class Home> void agree_under_random_operations(const std::vector<RandomCase>& cases) {
  static char arena[20000 * 4096 / 64];
  for (const RandomCase& c : cases) {
    std::mt19937 rng(static_cast<unsigned>(c.pool));
    std::vector<const void*> keys{nullptr};
    for (std::size_t k = 0; k + 1 < c.pool; ++k)
      keys.push_back(arena + (k * c.stride) % sizeof(arena));
    PtrMap<int, Home> map;
    std::unordered_map<const void*, int> expected;
    for (int op = 0; op < c.operations; ++op) {
      const void* key = keys[rng() % keys.size()];
      switch (rng() % 4) {
      case 0:
      case 1: {
        const int value = static_cast<int>(rng() % 1000);
        const bool added = expected.insert_or_assign(key, value).second;
        ASSERT_EQ(map.insert_or_assign(key, value), added) << "pool " << c.pool << " op " << op;
        break;
      }
      case 2:
        ASSERT_EQ(map.erase(key), expected.erase(key) == 1) << "pool " << c.pool << " op " << op;
        break;
      default: {
        const int* found = map.find(key);
        auto it = expected.find(key);
        ASSERT_EQ(found != nullptr, it != expected.end()) << "pool " << c.pool << " op " << op;
        if (found != nullptr) {
          ASSERT_EQ(*found, it->second);
        }
      }
      }
      ASSERT_EQ(map.size(), expected.size());
    }
    for (const void* key : keys) {
      const int* found = map.find(key);
      auto it = expected.find(key);
      ASSERT_EQ(found != nullptr, it != expected.end()) << "pool " << c.pool;
      if (found != nullptr) {
        EXPECT_EQ(*found, it->second);
      }
    }
    // The walk visits every entry once with its value.
    std::unordered_map<const void*, int> walked;
    map.for_each([&](const void* key, int value) {
      EXPECT_TRUE(walked.emplace(key, value).second) << "pool " << c.pool;
    });
    EXPECT_EQ(walked, expected) << "pool " << c.pool;
    map.clear();
    EXPECT_TRUE(map.empty());
    for (const void* key : keys)
      EXPECT_EQ(map.find(key), nullptr);
  }
}

TEST(PtrMap, AgreesWithAnUnorderedMapUnderRandomOperations) {
  agree_under_random_operations<PtrMapScatteredHome>(
      {{5, 8, 2000}, {100, 8, 20000}, {3000, 4096, 60000}, {20000, 16, 100000}});
}

// The home that keeps a page's keys together: node-sized keys fill runs of
// neighbouring slots, keys closer than a node share a home, keys a page
// apart each start a run of their own, and the runs of different pages
// meet and overlap as the array fills; removals shift those runs back.
TEST(PtrMap, NearHomeAgreesWithAnUnorderedMapUnderRandomOperations) {
  agree_under_random_operations<PtrMapNearHome>({{5, 32, 2000},
                                                 {300, 32, 30000},
                                                 {300, 8, 30000},
                                                 {3000, 4096, 60000},
                                                 {20000, 32, 100000},
                                                 {20000, 48, 100000},
                                                 {20000, 8, 100000}});
}

TEST(PtrMap, KeepsEveryEntryThroughGrowthAndReserve) {
  static long cells[50000];
  PtrMap<long> map;
  map.reserve(10);
  for (long i = 0; i < 50000; i += 2)
    EXPECT_TRUE(map.insert_or_assign(&cells[i], i));
  map.reserve(100000);
  for (long i = 1; i < 50000; i += 2)
    EXPECT_TRUE(map.insert_or_assign(&cells[i], i));
  ASSERT_EQ(map.size(), 50000U);
  for (long i = 0; i < 50000; ++i) {
    const long* v = map.find(&cells[i]);
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(*v, i);
  }
  for (long i = 0; i < 50000; i += 3)
    EXPECT_TRUE(map.erase(&cells[i]));
  for (long i = 0; i < 50000; ++i)
    EXPECT_EQ(map.find(&cells[i]) != nullptr, i % 3 != 0) << i;
}

// A dense reservation holds its count without moving an entry (a value's
// address stays put), then the map grows past it and keeps every entry;
// counts around the loads that decide the array: 3/4 and 4/5 of 2^17.
TEST(PtrMap, DenseReservationHoldsItsCountThenGrows) {
  static long cells[140000];
  for (std::size_t n : {std::size_t{1}, std::size_t{13}, std::size_t{98305}, std::size_t{104857},
                        std::size_t{104858}}) {
    PtrMap<long> map;
    map.insert_or_assign(&cells[0], 0);
    map.reserve_dense(n);
    const long* first = map.find(&cells[0]);
    for (std::size_t i = 1; i < n; ++i)
      ASSERT_TRUE(map.insert_or_assign(&cells[i], long(i))) << n;
    EXPECT_EQ(map.find(&cells[0]), first) << n;
    // A plain reservation within the dense one changes nothing either.
    map.reserve(n);
    EXPECT_EQ(map.find(&cells[0]), first) << n;
    const std::size_t total = std::min(n + n / 2 + 20, std::size(cells));
    for (std::size_t i = n; i < total; ++i)
      ASSERT_TRUE(map.insert_or_assign(&cells[i], long(i))) << n;
    ASSERT_EQ(map.size(), total) << n;
    for (std::size_t i = 0; i < total; i += 2)
      ASSERT_TRUE(map.erase(&cells[i])) << n;
    for (std::size_t i = 0; i < total; ++i) {
      const long* v = map.find(&cells[i]);
      ASSERT_EQ(v != nullptr, i % 2 == 1) << n << " " << i;
      if (v != nullptr) {
        EXPECT_EQ(*v, long(i));
      }
    }
    map.clear();
    map.reserve_dense(n);
    EXPECT_TRUE(map.insert_or_assign(&cells[1], 1)) << n;
    EXPECT_EQ(map.size(), 1U);
  }
}

// A map moved from (by construction or assignment) is empty and takes new
// entries; the one moved to keeps the entries and the dense room.
TEST(PtrMap, MovedFromMapIsEmptyAndUsable) {
  static long cells[64];
  PtrMap<long> from;
  from.reserve_dense(40);
  for (long i = 0; i < 30; ++i)
    from.insert_or_assign(&cells[i], i);
  from.insert_or_assign(nullptr, -1);
  for (bool assign : {false, true}) {
    PtrMap<long> to;
    if (assign)
      to = std::move(from);
    else
      to = PtrMap<long>(std::move(from));
    EXPECT_TRUE(from.empty()) << assign;
    EXPECT_EQ(from.find(&cells[0]), nullptr) << assign;
    EXPECT_EQ(from.find(nullptr), nullptr) << assign;
    for (long i = 0; i < 30; ++i)
      EXPECT_TRUE(from.insert_or_assign(&cells[i], i)) << assign;
    from.insert_or_assign(nullptr, -1);
    ASSERT_EQ(to.size(), 31U) << assign;
    const long* first = to.find(&cells[0]);
    for (long i = 30; i < 40; ++i)
      EXPECT_TRUE(to.insert_or_assign(&cells[i], i)) << assign;
    EXPECT_EQ(to.find(&cells[0]), first) << assign;
    for (long i = 0; i < 40; ++i) {
      const long* v = to.find(&cells[i]);
      ASSERT_NE(v, nullptr) << assign << " " << i;
      EXPECT_EQ(*v, i);
    }
  }
}

// With the empty member value the map is a set (one word a slot): the same
// answers as std::unordered_set through growth, removals and lookups.
TEST(PtrMap, AsASetAgreesWithAnUnorderedSet) {
  static char arena[30000 * 16];
  std::mt19937 rng(7);
  PtrMap<PtrMapMember> set;
  std::unordered_set<const void*> expected;
  for (int op = 0; op < 200000; ++op) {
    const void* key = op % 97 == 0 ? nullptr : arena + 16 * (rng() % 30000);
    switch (rng() % 3) {
    case 0:
      ASSERT_EQ(set.insert_or_assign(key, {}), expected.insert(key).second) << op;
      break;
    case 1:
      ASSERT_EQ(set.erase(key), expected.erase(key) == 1) << op;
      break;
    default:
      ASSERT_EQ(set.find(key) != nullptr, expected.count(key) == 1) << op;
    }
    ASSERT_EQ(set.size(), expected.size());
  }
  std::size_t walked = 0;
  set.for_each([&](const void* key, PtrMapMember) {
    EXPECT_EQ(expected.count(key), 1U);
    ++walked;
  });
  EXPECT_EQ(walked, expected.size());
}

} // namespace
