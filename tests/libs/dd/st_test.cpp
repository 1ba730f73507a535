// Tests of the chained hash table: growth points, chain order and
// move-to-front, the callback walk's answers, generators, copies, and a
// randomised comparison against std::unordered_map.
#include "libs/dd/st/st.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

void* P(std::intptr_t n) {
  return reinterpret_cast<void*>(n);
}
std::intptr_t N(void* p) {
  return reinterpret_cast<std::intptr_t>(p);
}

int hash_all_to_zero(const void*, int) {
  return 0;
}

int strcmp_keys(const void* a, const void* b) {
  return std::string(static_cast<const char*>(a)) != static_cast<const char*>(b);
}

// Keys of bucket 0 from its front.
std::vector<std::intptr_t> chain(const st_table* t, int bucket) {
  std::vector<std::intptr_t> keys;
  for (st_table_entry* e = t->bins[bucket]; e != nullptr; e = e->next)
    keys.push_back(N(e->key));
  return keys;
}

TEST(StTable, GrowsWhenDensityReachedBeforeAdding) {
  struct Case {
    int size, density;
    double factor;
    int inserts, bins_after;
  } cases[] = {
      {2, 2, 2.0, 4, 2},       {2, 2, 2.0, 5, 4}, {2, 2, 2.0, 9, 8}, {127, 5, 2.0, 635, 127},
      {127, 5, 2.0, 636, 254}, {3, 1, 1.5, 4, 4}, {1, 1, 1.0, 2, 2}, {5, 1, 0.5, 6, 6},
  };
  for (const Case& c : cases) {
    st_table* t = st_init_table_with_params(st_numcmp, st_numhash, c.size, c.density, c.factor, 0);
    for (int i = 1; i <= c.inserts; ++i)
      ASSERT_EQ(st_insert(t, P(i), P(i * 10)), 0);
    EXPECT_EQ(t->num_bins, c.bins_after) << c.size << "/" << c.density << " after " << c.inserts;
    EXPECT_EQ(st_count(t), c.inserts);
    for (int i = 1; i <= c.inserts; ++i) {
      void* v = nullptr;
      ASSERT_EQ(st_lookup(t, P(i), &v), 1);
      EXPECT_EQ(N(v), i * 10);
    }
    st_free_table(t);
  }
}

TEST(StTable, ReplacingNeverGrowsAndKeepsTheStoredKey) {
  st_table* t = st_init_table_with_params(strcmp_keys, st_strhash, 1, 1, 2.0, 0);
  char a1[] = "a", a2[] = "a";
  EXPECT_EQ(st_insert(t, a1, P(1)), 0);
  EXPECT_EQ(st_insert(t, a2, P(2)), 1);
  EXPECT_EQ(t->num_bins, 1);
  EXPECT_EQ(st_count(t), 1);
  void* key = a2;
  void* value = nullptr;
  ASSERT_EQ(st_delete(t, &key, &value), 1);
  EXPECT_EQ(key, static_cast<void*>(a1));
  EXPECT_EQ(N(value), 2);
  EXPECT_EQ(st_delete(t, &key, &value), 0);
  st_free_table(t);
}

TEST(StTable, NewEntriesGoToChainFrontAndReorderMovesFoundOnes) {
  for (int reorder : {0, 1}) {
    st_table* t = st_init_table_with_params(st_ptrcmp, hash_all_to_zero, 1, 100, 2.0, reorder);
    for (int k : {1, 2, 3})
      st_insert(t, P(k), P(k));
    EXPECT_EQ(chain(t, 0), (std::vector<std::intptr_t>{3, 2, 1}));
    EXPECT_EQ(st_lookup(t, P(1), nullptr), 1);
    using Keys = std::vector<std::intptr_t>;
    EXPECT_EQ(chain(t, 0), reorder ? Keys({1, 3, 2}) : Keys({3, 2, 1}));
    void** slot = nullptr;
    EXPECT_EQ(st_find(t, P(2), &slot), 1);
    EXPECT_EQ(chain(t, 0), reorder ? Keys({2, 1, 3}) : Keys({3, 2, 1}));
    st_free_table(t);
  }
}

TEST(StTable, FindOrAddGivesTheValueSlot) {
  st_table* t = st_init_table(st_ptrcmp, st_ptrhash);
  void** slot = nullptr;
  EXPECT_EQ(st_find_or_add(t, P(8), &slot), 0);
  EXPECT_EQ(*slot, nullptr);
  *slot = P(42);
  EXPECT_EQ(st_find_or_add(t, P(8), &slot), 1);
  EXPECT_EQ(N(*slot), 42);
  EXPECT_EQ(st_find(t, P(16), &slot), 0);
  int iv = 0;
  EXPECT_EQ(st_lookup_int(t, P(8), &iv), 1);
  EXPECT_EQ(iv, 42);
  void* key = P(8);
  EXPECT_EQ(st_delete_int(t, &key, &iv), 1);
  EXPECT_EQ(st_count(t), 0);
  st_free_table(t);
}

TEST(StTable, AddDirectDoesNotLookForTheKey) {
  st_table* t = st_init_table(st_numcmp, st_numhash);
  EXPECT_EQ(st_add_direct(t, P(5), P(1)), 1);
  EXPECT_EQ(st_add_direct(t, P(5), P(2)), 1);
  EXPECT_EQ(st_count(t), 2);
  st_free_table(t);
}

enum st_retval delete_even_stop_at_7(void* key, void* value, void* arg) {
  ++*static_cast<int*>(arg);
  if (N(key) == 7) return ST_STOP;
  return N(value) % 2 == 0 ? ST_DELETE : ST_CONTINUE;
}

TEST(StTable, ForeachDeletesAndStops) {
  st_table* t = st_init_table_with_params(st_numcmp, st_numhash, 16, 5, 2.0, 0);
  for (int i = 0; i < 7; ++i)
    st_insert(t, P(i), P(i));
  int calls = 0;
  EXPECT_EQ(st_foreach(t, delete_even_stop_at_7, &calls), 1);
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(st_count(t), 3);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(st_lookup(t, P(i), nullptr), i % 2) << i;
  st_insert(t, P(7), P(7));
  st_insert(t, P(8), P(8));
  calls = 0;
  EXPECT_EQ(st_foreach(t, delete_even_stop_at_7, &calls), 0);
  EXPECT_EQ(calls, 4); // 1, 3, 5, then 7 stops before 8
  EXPECT_EQ(st_count(t), 5);
  st_free_table(t);
}

TEST(StTable, GeneratorsVisitBucketsInOrderAndCopiesKeepChains) {
  st_table* t = st_init_table_with_params(st_numcmp, st_numhash, 3, 5, 2.0, 0);
  for (int i : {1, 4, 2, 7, 3})
    st_insert(t, P(i), P(-i));
  std::vector<std::intptr_t> seen;
  st_generator* gen;
  void *k, *v;
  st_foreach_item(t, gen, &k, &v) {
    EXPECT_EQ(N(v), -N(k));
    seen.push_back(N(k));
  }
  EXPECT_EQ(seen, (std::vector<std::intptr_t>{3, 7, 4, 1, 2}));
  seen.clear();
  int iv;
  st_foreach_item_int(t, gen, &k, &iv) seen.push_back(iv);
  EXPECT_EQ(seen, (std::vector<std::intptr_t>{-3, -7, -4, -1, -2}));

  st_table* c = st_copy(t);
  for (int b = 0; b < 3; ++b)
    EXPECT_EQ(chain(c, b), chain(t, b));
  st_insert(c, P(9), P(9));
  EXPECT_EQ(st_count(t), 5);
  EXPECT_EQ(st_lookup(t, P(9), nullptr), 0);
  st_free_table(c);

  gen = st_init_gen(t);
  EXPECT_EQ(st_gen(gen, nullptr, nullptr), 1);
  st_free_gen(gen);
  st_free_table(t);
}

TEST(StTable, StandardHashesStayInRange) {
  char text[] = "some text";
  for (int m : {1, 2, 7, 127, 65537}) {
    for (std::intptr_t k : {std::intptr_t{0}, std::intptr_t{-1}, std::intptr_t{123456789}}) {
      EXPECT_LT(st_ptrhash(P(k), m), m);
      EXPECT_GE(st_ptrhash(P(k), m), 0);
      EXPECT_LT(st_numhash(P(k), m), m);
      EXPECT_GE(st_numhash(P(k), m), 0);
    }
    EXPECT_LT(st_strhash(text, m), m);
    EXPECT_GE(st_strhash(text, m), 0);
  }
  EXPECT_EQ(st_numhash(P(10), 7), 3);
  EXPECT_EQ(st_ptrcmp(P(1), P(1)), 0);
  EXPECT_NE(st_numcmp(P(1), P(2)), 0);
}

TEST(StTable, RandomOperationsAgreeWithUnorderedMap) {
  std::mt19937 rng(12345);
  for (int reorder : {0, 1}) {
    st_table* t = st_init_table_with_params(st_numcmp, st_numhash, 1, 2, 1.7, reorder);
    std::unordered_map<std::intptr_t, std::intptr_t> ref;
    for (int step = 0; step < 20000; ++step) {
      std::intptr_t k = rng() % 500;
      switch (rng() % 3) {
      case 0:
        EXPECT_EQ(st_insert(t, P(k), P(step)), ref.count(k) ? 1 : 0);
        ref[k] = step;
        break;
      case 1: {
        void* key = P(k);
        void* v = nullptr;
        int found = st_delete(t, &key, &v);
        ASSERT_EQ(found, static_cast<int>(ref.count(k)));
        if (found) {
          EXPECT_EQ(N(v), ref[k]);
        }
        ref.erase(k);
        break;
      }
      default: {
        void* v = nullptr;
        ASSERT_EQ(st_lookup(t, P(k), &v), static_cast<int>(ref.count(k)));
        if (ref.count(k)) {
          EXPECT_EQ(N(v), ref[k]);
        }
      }
      }
      ASSERT_EQ(st_count(t), static_cast<int>(ref.size()));
    }
    int total = 0;
    for (int b = 0; b < t->num_bins; ++b)
      for (st_table_entry* e = t->bins[b]; e != nullptr; e = e->next, ++total)
        EXPECT_EQ(st_numhash(e->key, t->num_bins), b);
    EXPECT_EQ(total, static_cast<int>(ref.size()));
    EXPECT_LE(st_count(t) / t->num_bins, 2);
    st_free_table(t);
  }
}

// Entries live in blocks the table owns: past many blocks, after removals
// whose entries are reused and in a copy, every key keeps its value and the
// copy walks the same chains.
TEST(StTable, ManyEntriesKeepTheirValuesThroughGrowthRemovalAndReuse) {
  st_table* t = st_init_table(st_numcmp, st_numhash);
  const std::intptr_t n = 100000;
  for (std::intptr_t k = 1; k <= n; ++k)
    ASSERT_EQ(st_insert(t, P(k), P(-k)), 0);
  auto drop_even = [](void* key, void*, void*) {
    return N(key) % 2 == 0 ? ST_DELETE : ST_CONTINUE;
  };
  EXPECT_EQ(st_foreach(t, drop_even, nullptr), 1);
  for (std::intptr_t k = 2; k <= n; k += 4) {
    void* key = P(k + 1);
    ASSERT_EQ(st_delete(t, &key, nullptr), 1);
  }
  for (std::intptr_t k = n + 1; k <= n + n / 2; ++k)
    ASSERT_EQ(st_add_direct(t, P(k), P(-k)), 1);
  auto present = [n](std::intptr_t k) { return k > n || (k % 2 == 1 && (k - 3) % 4 != 0); };
  for (std::intptr_t k = 1; k <= n + n / 2; ++k) {
    void* v = nullptr;
    ASSERT_EQ(st_lookup(t, P(k), &v), present(k) ? 1 : 0) << k;
    if (present(k)) {
      ASSERT_EQ(N(v), -k);
    }
  }
  st_table* c = st_copy(t);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(st_count(c), st_count(t));
  st_generator* a = st_init_gen(t);
  st_generator* b = st_init_gen(c);
  void *ka, *va, *kb, *vb;
  while (st_gen(a, &ka, &va)) {
    ASSERT_EQ(st_gen(b, &kb, &vb), 1);
    ASSERT_EQ(ka, kb);
    ASSERT_EQ(va, vb);
  }
  EXPECT_EQ(st_gen(b, &kb, &vb), 0);
  st_free_gen(a);
  st_free_gen(b);
  st_free_table(c);
  st_free_table(t);
}

} // namespace
