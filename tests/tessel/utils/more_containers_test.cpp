// Sorted set (nearest-key search, AVL shape after inserts and deletes), the
// doubly linked list, the bijective map's memory and the LRU cache's
// eviction order.
#include "tessel/core/utils/BiMap.h"
#include "tessel/core/utils/DLlist.h"
#include "tessel/core/utils/LRUCache.h"
#include "tessel/core/utils/Sset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

void* P(std::intptr_t v) {
  return reinterpret_cast<void*>(v);
}

// Checks parent links, key order and packed balances; returns the height.
int check_avl(const SsetNode* n, const SsetNode* parent, int* count) {
  if (n == nullptr) return 0;
  EXPECT_EQ(reinterpret_cast<const SsetNode*>(n->parent_balance & ~std::uintptr_t{3}), parent);
  ++*count;
  const int hl = check_avl(n->left, n, count);
  const int hr = check_avl(n->right, n, count);
  const int bal = hr - hl;
  EXPECT_LE(std::abs(bal), 1);
  const std::uintptr_t code = n->parent_balance & 3;
  EXPECT_EQ(code, bal == 0 ? 0u : (bal > 0 ? 1u : 3u));
  return 1 + std::max(hl, hr);
}

int check_set(const Sset* s) {
  int count = 0;
  const int h = check_avl(s->root, nullptr, &count);
  EXPECT_EQ(static_cast<std::uint64_t>(count), Sset_get_size(s));
  return h;
}

std::vector<Sset_key> keys(const Sset* s) {
  std::vector<Sset_key> v;
  for (Ssiter i = Sset_first(s); Ssiter_is_valid(i); i = Ssiter_next(i))
    v.push_back(Ssiter_key(i));
  return v;
}

TEST(Sset, NearestKeySearch) {
  Sset_ptr s = Sset_create();
  for (Sset_key k : {20, 10, 30})
    EXPECT_TRUE(Sset_insert(s, k, P(k)));
  struct Case {
    Sset_key key;
    long le, ge; // -1: none
  } cases[] = {{25, 20, 30}, {5, -1, 10}, {35, 30, -1}, {20, 20, 20}};
  for (const auto& c : cases) {
    Ssiter le = Sset_find_le(s, c.key);
    Ssiter ge = Sset_find_ge(s, c.key);
    EXPECT_EQ(le ? Ssiter_key(le) : -1, c.le) << c.key;
    EXPECT_EQ(ge ? Ssiter_key(ge) : -1, c.ge) << c.key;
  }
  EXPECT_FALSE(Sset_insert(s, 20, P(99)));
  EXPECT_EQ(Ssiter_element(Sset_find(s, 20)), P(20));
  Sset_destroy(s);
}

TEST(Sset, DefaultOrderUsesLow32BitsSigned) {
  Sset_ptr s = Sset_create();
  EXPECT_TRUE(Sset_insert(s, 3, P(1)));
  EXPECT_TRUE(Sset_insert(s, -5, P(2)));
  EXPECT_FALSE(Sset_insert(s, 3 + (Sset_key{1} << 32), P(3))); // same low word
  EXPECT_EQ(keys(s), (std::vector<Sset_key>{-5, 3}));
  bool found = true;
  EXPECT_EQ(Sset_delete(s, 7, &found), nullptr);
  EXPECT_FALSE(found);
  Sset_destroy(s);
}

TEST(Sset, StaysBalancedAgainstAReferenceSet) {
  Sset_ptr s = Sset_create();
  for (Sset_key k = 1; k <= 1000; ++k)
    Sset_insert(s, k, P(k));
  EXPECT_LE(check_set(s), static_cast<int>(1.44 * std::log2(1000.0) + 1));

  // random inserts and deletes, checked against std::set after each step
  std::mt19937 rng(7);
  const std::vector<Sset_key> start = keys(s);
  std::set<Sset_key> ref(start.begin(), start.end());
  for (int step = 0; step < 4000; ++step) {
    const Sset_key k = static_cast<Sset_key>(rng() % 1500);
    if (rng() % 2 == 0) {
      EXPECT_EQ(Sset_insert(s, k, P(k)), ref.insert(k).second);
    } else {
      bool found = false;
      void* e = Sset_delete(s, k, &found);
      EXPECT_EQ(found, ref.erase(k) == 1);
      if (found) {
        EXPECT_EQ(e, P(k));
      }
    }
    if (step % 97 == 0) check_set(s);
  }
  check_set(s);
  EXPECT_EQ(keys(s), std::vector<Sset_key>(ref.begin(), ref.end()));

  Sset_ptr c = Sset_copy(s);
  check_set(c);
  EXPECT_EQ(keys(c), keys(s));
  // backward iteration from the last
  std::vector<Sset_key> back;
  for (Ssiter i = Sset_last(c); Ssiter_is_valid(i); i = Ssiter_prev(i))
    back.push_back(Ssiter_key(i));
  EXPECT_EQ(back, std::vector<Sset_key>(ref.rbegin(), ref.rend()));
  Sset_destroy(c);
  Sset_destroy(s);
}

TEST(Sset, DeletingTheRootKeepsOtherIterators) {
  Sset_ptr s = Sset_create();
  for (Sset_key k : {2, 1, 3})
    Sset_insert(s, k, P(k));
  Ssiter one = Sset_find(s, 1);
  Ssiter three = Sset_find(s, 3);
  Sset_delete_iter(s, Sset_find(s, 2));
  check_set(s);
  EXPECT_EQ(Sset_get_size(s), 2u);
  EXPECT_EQ(Ssiter_next(one), three);
  bool found = true;
  Ssiter n = Sset_find_insert(s, 5, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Ssiter_element(n), nullptr);
  Sset_destroy(s);
}

std::vector<std::intptr_t> elems(DLlist_ptr l) {
  std::vector<std::intptr_t> v;
  for (DLiter i = DLlist_first(l); !DLiter_is_end(i); i = DLiter_next(i))
    v.push_back(reinterpret_cast<std::intptr_t>(DLiter_element(i)));
  return v;
}

TEST(DLlist, EndPositionAndEdits) {
  DLlist_ptr l = DLlist_create();
  EXPECT_FALSE(DLiter_is_first(DLlist_end(l)));
  DLiter one = DLlist_insert_before(l, DLlist_end(l), P(1));
  EXPECT_EQ(DLlist_first(l), one);
  EXPECT_EQ(DLiter_prev(DLlist_end(l)), one);
  EXPECT_TRUE(DLiter_is_first(one));
  DLlist_append(l, P(3));
  DLlist_insert_after(l, one, P(2));
  EXPECT_EQ(elems(l), (std::vector<std::intptr_t>{1, 2, 3}));

  DLlist_ptr r = DLlist_copy_reversed(l);
  EXPECT_EQ(elems(r), (std::vector<std::intptr_t>{3, 2, 1}));
  DLlist_reverse(r);
  EXPECT_EQ(elems(r), (std::vector<std::intptr_t>{1, 2, 3}));
  EXPECT_EQ(DLlist_delete_last(r), P(3));
  EXPECT_EQ(DLlist_delete_first(r), P(1));
  EXPECT_EQ(DLlist_get_size(r), 1u);
  DLlist_destroy(r);

  void* e = nullptr;
  DLiter last = DLiter_prev(DLlist_end(l));
  EXPECT_EQ(DLlist_delete(l, last, &e), DLlist_end(l));
  EXPECT_EQ(e, P(3));
  EXPECT_EQ(elems(l), (std::vector<std::intptr_t>{1, 2}));
  DLlist_destroy(l);
}

node_ptr N(std::intptr_t v) {
  return reinterpret_cast<node_ptr>(v);
}

TEST(BiMap, BothDirectionsOrderAndMemory) {
  BiMap_ptr m = BiMap_create();
  EXPECT_EQ(BiMap_get(m, N(8)), Nil);
  EXPECT_FALSE(BiMap_domain_contains(m, N(8))); // answered from the memory
  BiMap_put(m, N(8), N(80));
  BiMap_put(m, N(4), N(40));
  EXPECT_EQ(BiMap_inverse_get(m, N(80)), N(8));
  EXPECT_EQ(BiMap_get(m, N(4)), N(40));
  EXPECT_TRUE(BiMap_codomain_contains(m, N(40)));
  EXPECT_EQ(BiMap_size(m), 2u);
  std::vector<std::pair<node_ptr, node_ptr>> seen;
  BiMapIter it;
  for (BiMap_gen_iter(m, &it); !BiMap_iter_is_end(m, &it); BiMap_iter_next(m, &it))
    seen.emplace_back(BiMap_iter_get_domain_element(m, &it),
                      BiMap_iter_get_codomain_element(m, &it));
  EXPECT_EQ(seen, (std::vector<std::pair<node_ptr, node_ptr>>{{N(8), N(80)}, {N(4), N(40)}}));
  BiMap_clear(m);
  EXPECT_TRUE(BiMap_is_empty(m));
  EXPECT_EQ(BiMap_get(m, N(4)), Nil); // the memory was forgotten
  BiMap_destroy(m);
}

struct Freed {
  std::vector<std::string> log;
};

void record_free(void* key, void* value, void* data) {
  static_cast<Freed*>(data)->log.push_back(std::to_string(reinterpret_cast<std::intptr_t>(key)) +
                                           ":" +
                                           std::to_string(reinterpret_cast<std::intptr_t>(value)));
}

TEST(LRUCache, EvictsTheLeastRecentlyUsed) {
  Freed freed;
  LRUCache_ptr c =
      LRUCache_create(2, OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, record_free, &freed);
  EXPECT_FALSE(LRUCache_insert(c, P(1), P(10)));
  EXPECT_FALSE(LRUCache_insert(c, P(2), P(20)));
  EXPECT_EQ(LRUCache_lookup(c, P(1)), P(10));
  EXPECT_FALSE(LRUCache_insert(c, P(3), P(30)));
  EXPECT_EQ(freed.log, (std::vector<std::string>{"2:20"}));
  EXPECT_EQ(LRUCache_lookup(c, P(2)), nullptr);
  EXPECT_EQ(LRUCache_lookup(c, P(3)), P(30));
  EXPECT_EQ(LRUCache_lookup(c, P(1)), P(10)); // now 1 is the most recent
  EXPECT_TRUE(LRUCache_insert(c, P(1), P(11)));
  EXPECT_EQ(freed.log.back(), "1:10");
  EXPECT_FALSE(LRUCache_insert(c, P(4), P(40))); // evicts 3
  EXPECT_EQ(freed.log.back(), "3:30");
  EXPECT_TRUE(LRUCache_remove(c, P(1)));
  EXPECT_FALSE(LRUCache_remove(c, P(1)));
  EXPECT_EQ(freed.log.back(), "1:11");
  LRUCache_clear(c);
  EXPECT_EQ(freed.log.back(), "4:40");
  EXPECT_FALSE(LRUCache_insert(c, P(5), P(50)));
  const void* k = nullptr;
  void* v = nullptr;
  for (OAHashIter i = OAHash_get_first_iter(&c->hash); !OAHash_iter_is_end(&c->hash, i);
       i = OAHash_iter_next(&c->hash, i))
    LRUCache_iter_values(c, i, &k, &v);
  EXPECT_EQ(k, P(5));
  EXPECT_EQ(v, P(50));
  LRUCache_destroy(c);
  EXPECT_EQ(freed.log.back(), "5:50");
}

} // namespace

#include "../node/node_fixture.h"
#include "tessel/core/utils/StreamMgr.h"

namespace {
TEST_F(NodeEnvTest, DLlistSelfTestReportsOnTheOutputStream) {
  auto* streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE* f = std::tmpfile();
  StreamMgr_set_output_stream(streams, f);
  dl_list_testing_function(env);
  StreamMgr_reset_output_stream(streams);
  std::rewind(f);
  char buf[256] = {0};
  const std::size_t k = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, k),
            "TESTING DLlist class : in process ....\nTESTING DLlist class : DONE\n");
}
} // namespace
